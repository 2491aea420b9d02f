#include "section_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "host_errors.h"
#include "oz/base/types.h"

namespace oz::kernel::sync {

namespace {

constexpr off_t kGateByte = 0;
constexpr off_t kHolderByte = 1;

bool LockByte(int fd, off_t byte, short type, bool wait)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Holds the gate from construction to destruction.
class Gate {
public:
    explicit Gate(int fd) : m_fd(fd), m_held(LockByte(fd, kGateByte, F_WRLCK, true)) {}
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    ~Gate()
    {
        if (m_held) LockByte(m_fd, kGateByte, F_UNLCK, false);
    }
    bool Held() const { return m_held; }

private:
    int m_fd;
    bool m_held;
};

SharedBlock::Joined Fail(DWORD error)
{
    SetLastError(error);
    return {};
}

}  // namespace

SharedBlock::SharedBlock(Key, UniqueFd fd, void* base, std::size_t size)
    : m_fd(std::move(fd)), m_base(base), m_size(size)
{}

SharedBlock::~SharedBlock() { ::munmap(m_base, m_size); }

SharedBlock::Joined SharedBlock::Join(const std::filesystem::path& path, std::size_t size,
                                      const Initialiser& initialise)
{
    if (size == 0) return Fail(ERROR_INVALID_PARAMETER);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd.Valid()) return Fail(ErrorFromErrno(errno));

    Gate gate(fd.Get());
    if (!gate.Held()) return Fail(ErrorFromErrno(errno));

    const bool alone = LockByte(fd.Get(), kHolderByte, F_WRLCK, false);
    if (!alone && errno != EAGAIN && errno != EACCES) return Fail(ErrorFromErrno(errno));

    // The file's blocks are taken before the block is touched: a page the medium has no room
    // for would otherwise fault when it is first written. The blocks a former holder had are
    // kept, so an object once made is had again on a full medium.
    std::size_t mapped = size;
    if (!alone) {
        struct stat st = {};
        if (::fstat(fd.Get(), &st) != 0) return Fail(ErrorFromErrno(errno));
        if (st.st_size <= 0) return Fail(ERROR_INVALID_DATA);
        mapped = static_cast<std::size_t>(st.st_size);
    }
    if (const int failed = ::posix_fallocate(fd.Get(), 0, static_cast<off_t>(mapped)); failed != 0)
        return Fail(ErrorFromErrno(failed));
    if (alone && ::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) return Fail(ErrorFromErrno(errno));

    void* base = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (base == MAP_FAILED) return Fail(ErrorFromErrno(errno));
    auto block = std::make_unique<SharedBlock>(Key(), std::move(fd), base, mapped);
    if (alone) {
        // Whatever a former holder left is garbage now: start from zeros.
        std::ranges::fill(block->Bytes(), std::byte{0});
        if (initialise) initialise(block->Bytes());
    }

    // From here on this descriptor is a holder: a shared claim (replacing the exclusive one of a
    // first holder) that the kernel gives back when the descriptor closes.
    if (!LockByte(block->Fd(), kHolderByte, F_RDLCK, false)) return Fail(ErrorFromErrno(errno));
    return {std::move(block), !alone};
}

}  // namespace oz::kernel::sync
