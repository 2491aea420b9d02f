// The channel table and the channel file "\NAND Flash\dmb.chi".
#include <array>
#include <cstring>
#include <memory>

#include "BrodixShared.h"
#include "DMBContext.h"

namespace {

constexpr const WCHAR* kChannelFile = u"\\NAND Flash\\dmb.chi";
// A load or save of the other process holds the file for the time of one copy; a sharing
// violation is retried this long before the file counts as unreadable.
constexpr DWORD kShareRetryMs = 1000;
constexpr DWORD kShareRetryStepMs = 20;

constexpr const WCHAR* kChannelFileNew = u"\\NAND Flash\\dmb.chi.new";

using ChannelBytes = std::array<std::byte, brodix::kChannelFileBytes>;

// Opens a file without sharing, retrying while the other process holds it.
HANDLE OpenUnshared(const WCHAR* path, DWORD access, DWORD disposition)
{
    for (DWORD waited = 0;; waited += kShareRetryStepMs) {
        const HANDLE file = CreateFile(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || waited >= kShareRetryMs)
            return file;
        Sleep(kShareRetryStepMs);
    }
}

// The channel file as the file's first 65536 bytes; a shorter file reads as if zeros followed it
// (a bad table, not a reason to change the file). False when it does not open or read.
bool ReadChannelBytes(ChannelBytes& bytes)
{
    bytes.fill(std::byte{0});
    const HANDLE file = OpenUnshared(kChannelFile, GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    for (DWORD total = 0; ok && total < bytes.size();) {
        DWORD read = 0;
        ok = ReadFile(file, bytes.data() + total, static_cast<DWORD>(bytes.size() - total), &read, nullptr) != FALSE;
        if (read == 0) break;
        total += read;
    }
    CloseHandle(file);
    return ok;
}

// The whole new contents go to a file of their own, which then replaces the channel file in one
// step: the old file stays whole until the new one is, and a full flash fails the save with an
// error rather than a fault on a page that has no room.
bool ReplaceChannelFile(const ChannelBytes& bytes)
{
    const HANDLE file = OpenUnshared(kChannelFileNew, GENERIC_WRITE, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size() && FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    for (DWORD waited = 0; ok;) {
        if (CopyFile(kChannelFileNew, kChannelFile, FALSE)) break;
        if (GetLastError() != ERROR_SHARING_VIOLATION || waited >= kShareRetryMs) ok = false;
        Sleep(kShareRetryStepMs);
        waited += kShareRetryStepMs;
    }
    DeleteFile(kChannelFileNew);
    return ok;
}

std::span<brodix::EnsembleRecord, brodix::kUsedEnsembles> UsedEnsembles(DmbSharedData& shared)
{
    return std::span<brodix::EnsembleRecord, brodix::kUsedEnsembles>(shared.ensembles, brodix::kUsedEnsembles);
}

CString LabelText(const char* field, size_t fieldBytes)
{
    WCHAR text[128] = {};
    const int length = static_cast<int>(brodix::LabelLength(field, fieldBytes));
    const int units = length ? MultiByteToWideChar(CP_ACP, 0, field, length, text, 127) : 0;
    CString label(text, units > 0 ? units : 0);
    label.Trim();
    return label;
}

}  // namespace

int CBrodix::ParseChannelInfo()
{
    DmbSharedData& shared = Shared();
    TableLock lock;
    auto list = std::make_unique<brodix::ChannelList>();
    const int result = brodix::ParseChannelInfo(UsedEnsembles(shared), *list);
    m_pContext->m_bTpegZip = list->bTpegZip;
    std::memcpy(shared.channels, list->entries, sizeof(shared.channels));
    SharedStore(shared.nVideoCount, list->nVideoCount);
    SharedStore(shared.nAudioCount, list->nAudioCount);
    SharedStore(shared.nChannelCount, list->nCount);
    return result;
}

int CBrodix::SaveChannelList()
{
    // The bytes the table does not cover are kept as the file holds them; the file is never
    // made here.
    // The table lock makes one save at a time in the unit: the new file has one name for all.
    TableLock lock;
    auto bytes = std::make_unique<ChannelBytes>();
    if (!ReadChannelBytes(*bytes)) return 0;
    DmbSharedData& shared = Shared();
    brodix::WriteCopy(*bytes, brodix::kPrimaryOffset, shared.crcTable, UsedEnsembles(shared));
    brodix::WriteCopy(*bytes, brodix::kBackupOffset, shared.crcTable, UsedEnsembles(shared));
    return ReplaceChannelFile(*bytes) ? 1 : 0;
}

int CBrodix::LoadChannelList()
{
    auto bytes = std::make_unique<ChannelBytes>();
    if (!ReadChannelBytes(*bytes)) return 0;
    DmbSharedData& shared = Shared();
    // Checked before it reaches the shared table: a file with both copies damaged leaves the
    // table as it was rather than handing garbage to the channel list.
    auto table = std::make_unique<brodix::EnsembleRecord[]>(brodix::kUsedEnsembles);
    std::span<brodix::EnsembleRecord, brodix::kUsedEnsembles> loaded(table.get(), brodix::kUsedEnsembles);
    if (!brodix::ReadChannelFile(*bytes, shared.crcTable, loaded)) return 0;
    TableLock lock;
    std::memcpy(shared.ensembles, table.get(), brodix::kTableBytes);
    return 1;
}

int CBrodix::GetCount()
{
    DmbSharedData& shared = Shared();
    return SharedLoad(shared.nVideoCount) + SharedLoad(shared.nAudioCount);
}

int CBrodix::GetDMBCount() { return SharedLoad(Shared().nVideoCount); }

CString CBrodix::GetLabel(int index)
{
    brodix::ChannelEntry entry;
    if (!LookupChannel(index, entry)) return CString();
    return LabelText(entry.szLabel, sizeof(entry.szLabel));
}

CString CBrodix::GetEnsemble(int index)
{
    brodix::ChannelEntry entry;
    if (!LookupChannel(index, entry)) return CString();
    return LabelText(entry.szEnsemble, sizeof(entry.szEnsemble));
}

bool CBrodix::GetTpegChannel(int index)
{
    brodix::ChannelEntry entry;
    return LookupChannel(index, entry) && entry.bTpeg;
}
