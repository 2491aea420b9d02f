// An owned host descriptor of the synchronisation, memory and process objects.
#pragma once

#include <unistd.h>

#include <utility>

namespace oz::kernel::sync {

// Move-only owner of one descriptor, closed on destruction; -1, or any negative value, means none.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // A self-move leaves it as it is; otherwise the held descriptor is closed, other's is
        // taken, and other is left at -1.
        if (this != &other) Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // Closes the descriptor held now, if any, before taking fd.
    void Reset(int fd = -1)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

}  // namespace oz::kernel::sync
