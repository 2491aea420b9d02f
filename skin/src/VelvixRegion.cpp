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

bool CVelvix::LoadPaperRegion()
{
    m_rgnPaper.DeleteObject();
    const bool hasHost = m_pHost && m_pHost->GetSafeHwnd();
    std::optional<std::vector<BYTE>> block;
    if (m_bRegion) {
        if (const auto file = ReadWholeFile(MergePath(m_strFolder, m_strBackName) + u".rgn"))
            block = ReadSkinRegion(*file);
    }
    if (block && m_rgnPaper.CreateFromData(nullptr, static_cast<int>(block->size()),
                                           static_cast<const RGNDATA*>(static_cast<const void*>(block->data())))) {
        if (hasHost) {
            // The window owns the region it is given; the paper keeps its own.
            CRgn copy;
            copy.CreateRectRgn(0, 0, 0, 0);
            copy.CombineRgn(&m_rgnPaper, nullptr, RGN_COPY);
            m_pHost->SetWindowRgn(static_cast<HRGN>(copy.Detach()), FALSE);
        }
        return true;
    }
    // A missing or refused region file: a rectangular window rather than an invisible one.
    if (hasHost) m_pHost->SetWindowRgn(nullptr, FALSE);
    return false;
}
