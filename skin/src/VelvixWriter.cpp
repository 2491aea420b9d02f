#include "Velvix.h"

void CVelvix::SaveButtonPosition(const CString& path)
{
    if (!m_bModified) return;
    const CString tmpPath = path + u".tmp";
    try {
        CFile in(path, CFile::modeRead | CFile::shareDenyWrite);
        CFile out(tmpPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        CArchive reader(&in, CArchive::load, 4096);
        CArchive writer(&out, CArchive::store, 4096);

        // The first line goes out as it came in: a byte-order mark stays where it was.
        CString line;
        reader.ReadString(line);
        writer.WriteString(line + u"\r\n");
        const SkinButtonRectLookup lookup = [this](unsigned long id) { return CurrentButtonRect(id); };
        while (reader.ReadString(line)) writer.WriteString(RewriteSkinLine(line, lookup) + u"\r\n");

        writer.Close();
        reader.Close();
        out.Close();
        in.Close();
    } catch (CFileException* e) {
        // The template is untouched and the flag stays set, so a later call writes again.
        e->Delete();
        return;
    } catch (CArchiveException* e) {
        e->Delete();
        return;
    }
    // The copy replaces the template whole or not at all; the flag stays set when it did not, so
    // the dragged positions are not forgotten.
    if (!CopyFile(tmpPath, path, FALSE)) return;
    m_bModified = false;
    Sleep(1000);
}
