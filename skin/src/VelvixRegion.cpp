#include <vector>

#include "SkinFileRead.h"
#include "Velvix.h"

CVelvix::RegionFile CVelvix::LoadRegionFile(const CString& path, CRgn& region)
{
    region.DeleteObject();
    const auto file = velvix::ReadWholeFile(path, CFile::shareDenyWrite);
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
