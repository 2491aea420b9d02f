// The channel table and the channel file "\NAND Flash\dmb.chi".
#include <cstring>

#include "BrodixShared.h"
#include "DMBContext.h"

namespace {

constexpr const WCHAR* kChannelFile = u"\\NAND Flash\\dmb.chi";
// A load or save of the other process holds the file for the time of one copy; a sharing
// violation is retried this long before the file counts as unreadable.
constexpr DWORD kShareRetryMs = 1000;
constexpr DWORD kShareRetryStepMs = 20;

// The file mapped whole for reading and writing (a shorter file grows to 65536 bytes).
class MappedChannelFile {
public:
    MappedChannelFile()
    {
        for (DWORD waited = 0;; waited += kShareRetryStepMs) {
            m_file = CreateFileForMapping(kChannelFile, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || waited >= kShareRetryMs) break;
            Sleep(kShareRetryStepMs);
        }
        if (m_file == INVALID_HANDLE_VALUE) return;
        m_mapping = CreateFileMapping(m_file, nullptr, PAGE_READWRITE, 0, brodix::kChannelFileBytes, nullptr);
        if (m_mapping) m_view = static_cast<std::byte*>(MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, brodix::kChannelFileBytes));
    }
    ~MappedChannelFile()
    {
        if (m_view) UnmapViewOfFile(m_view);
        if (m_mapping) CloseHandle(m_mapping);
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
    }
    MappedChannelFile(const MappedChannelFile&) = delete;
    MappedChannelFile& operator=(const MappedChannelFile&) = delete;

    std::byte* View() const { return m_view; }
    std::span<std::byte, brodix::kChannelFileBytes> Bytes() const
    {
        return std::span<std::byte, brodix::kChannelFileBytes>(m_view, brodix::kChannelFileBytes);
    }

private:
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_mapping = nullptr;
    std::byte* m_view = nullptr;
};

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
    MappedChannelFile file;
    if (!file.View()) return 0;
    DmbSharedData& shared = Shared();
    auto bytes = file.Bytes();
    {
        TableLock lock;
        brodix::WriteCopy(bytes, brodix::kPrimaryOffset, shared.crcTable, UsedEnsembles(shared));
    }
    // The first copy reaches the flash before the backup is touched: one of them always holds
    // a whole table, whenever the writer stops.
    FlushViewOfFile(file.View() + brodix::kPrimaryOffset, 4 + brodix::kTableBytes);
    {
        TableLock lock;
        brodix::WriteCopy(bytes, brodix::kBackupOffset, shared.crcTable, UsedEnsembles(shared));
    }
    FlushViewOfFile(file.View() + brodix::kBackupOffset, 4 + brodix::kTableBytes);
    return 1;
}

int CBrodix::LoadChannelList()
{
    MappedChannelFile file;
    if (!file.View()) return 0;
    DmbSharedData& shared = Shared();
    // Checked before it reaches the shared table: a file with both copies damaged leaves the
    // table as it was rather than handing garbage to the channel list.
    auto table = std::make_unique<brodix::EnsembleRecord[]>(brodix::kUsedEnsembles);
    std::span<brodix::EnsembleRecord, brodix::kUsedEnsembles> loaded(table.get(), brodix::kUsedEnsembles);
    if (!brodix::ReadChannelFile(file.Bytes(), shared.crcTable, loaded)) return 0;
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
