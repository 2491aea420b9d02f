#include <vector>

#include "Velvix.h"

namespace {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<BYTE>> ReadWholeFile(const CString& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return std::nullopt;
    try {
        std::vector<BYTE> bytes(file.GetLength());
        UINT done = 0;
        while (done < bytes.size()) {
            const UINT got = file.Read(bytes.data() + done, static_cast<UINT>(bytes.size() - done));
            if (got == 0) break;
            done += got;
        }
        bytes.resize(done);
        file.Close();
        return bytes;
    } catch (CFileException* e) {
        e->Delete();
        return std::nullopt;
    }
}

}  // namespace

CVelvix::RegionFile CVelvix::LoadRegionFile(const CString& path, CRgn& region)
{
    region.DeleteObject();
    const auto file = ReadWholeFile(path);
    if (!file) return RegionFile::Missing;
    const std::optional<std::vector<BYTE>> block = ReadSkinRegion(*file);
    if (block && region.CreateFromData(nullptr, static_cast<int>(block->size()),
                                       static_cast<const RGNDATA*>(static_cast<const void*>(block->data()))))
        return RegionFile::Loaded;
    return RegionFile::Refused;
}

bool CVelvix::LoadPaperRegion()
{
    m_rgnPaper.DeleteObject();
    const bool shaped =
        m_bRegion && LoadRegionFile(MergePath(m_strFolder, m_strBackName) + u".rgn", m_rgnPaper) == RegionFile::Loaded;
    if (HasHostWindow()) {
        if (shaped) {
            // The window owns the region it is given; the paper keeps its own.
            CRgn copy;
            copy.CreateRectRgn(0, 0, 0, 0);
            copy.CombineRgn(&m_rgnPaper, nullptr, RGN_COPY);
            m_pHost->SetWindowRgn(static_cast<HRGN>(copy.Detach()), FALSE);
        } else {
            // A missing or refused region file: a rectangular window rather than an invisible one.
            m_pHost->SetWindowRgn(nullptr, FALSE);
        }
    }
    return shaped;
}
