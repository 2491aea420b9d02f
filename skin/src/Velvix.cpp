#include "Velvix.h"

CVelvix::CVelvix(CWnd* host) : m_pHost(host) {}

CVelvix::~CVelvix() = default;

CString CVelvix::MergePath(const CString& folder, const CString& name)
{
    CString path = folder;
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'\\' && !name.IsEmpty() &&
        name.GetAt(0) != u'\\')
        path += u'\\';
    path += name;
    return path;
}

bool CVelvix::Load(LPCWSTR path)
{
    m_strPath = path;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
        OutputDebugString(u"[VELVIX]Load file exception\r\n");
        return false;
    }
    try {
        CArchive archive(&file, CArchive::load, 4096);
        CString line;
        while (archive.ReadString(line)) {
            if (FromString(line)) {
                if (m_pHost && m_pHost->GetSafeHwnd())
                    m_pHost->SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE);
                continue;
            }
            if (!LoadButton(line) && !LoadList(line) && !LoadSlider(line)) LoadCustom(line);
        }
        archive.Close();
    } catch (CFileException* e) {
        e->Delete();
        OutputDebugString(u"[VELVIX]Load file exception\r\n");
        return false;
    } catch (CArchiveException* e) {
        // Only a text read that the archive itself refuses lands here: the skin is not usable.
        e->Delete();
        OutputDebugString(u"[VELVIX]Load archive exception\r\n");
        return false;
    }
    file.Close();
    return true;
}

CString CVelvix::GetHeaderFromString(CString& line)
{
    return SplitSkinHead(line);
}

int CVelvix::FromString(const CString& line)
{
    const std::optional<PaperLine> paper = ParsePaperLine(line);
    if (!paper) return 0;
    m_nWidth = static_cast<int>(paper->nWidth);
    m_nHeight = static_cast<int>(paper->nHeight);
    m_rcPaper = CRect(0, 0, m_nWidth, m_nHeight);
    m_nBackRed = paper->nRed;
    m_nBackGreen = paper->nGreen;
    m_nBackBlue = paper->nBlue;
    m_strBackName = paper->strBackName;
    m_bRegion = paper->bRegion;
    m_strFolder = paper->strFolder;
    m_strPressedName = paper->strPressedName;
    return 1;
}

int CVelvix::LoadButton(CString& line)
{
    std::optional<ButtonLine> button = ParseButtonLine(line);
    if (!button) return 0;
    m_arrControlLines.emplace_back(std::move(*button));
    return 1;
}

int CVelvix::LoadList(CString& line)
{
    std::optional<ListBoxLine> list = ParseListBoxLine(line);
    if (!list) return 0;
    m_arrControlLines.emplace_back(std::move(*list));
    return 1;
}

int CVelvix::LoadSlider(CString& line)
{
    std::optional<SliderLine> slider = ParseSliderLine(line);
    if (!slider) return 0;
    m_arrControlLines.emplace_back(std::move(*slider));
    return 1;
}

int CVelvix::LoadCustom(CString& line)
{
    std::optional<CustomLine> custom = ParseCustomLine(line);
    if (!custom) return 0;
    m_arrControlLines.emplace_back(std::move(*custom));
    return 1;
}

int CVelvix::GetButtonFromString(CString& line, double& left, double& top, double& right, double& bottom,
                                 CString& title, CString& text2, int& reserved, unsigned long& id,
                                 unsigned long& red, unsigned long& green, unsigned long& blue, CString& normal,
                                 CString& pushed, CString& disabled, unsigned long& lucid, CString& move)
{
    const std::optional<ButtonLine> b = ParseButtonLine(line);
    if (!b) return 0;
    left = b->left;
    top = b->top;
    right = b->right;
    bottom = b->bottom;
    title = b->strTitle;
    text2 = b->strText2;
    reserved = b->nReserved;
    id = b->nID;
    red = b->nRed;
    green = b->nGreen;
    blue = b->nBlue;
    normal = b->strNormal;
    pushed = b->strPushed;
    disabled = b->strDisabled;
    lucid = b->nLucid;
    move = b->strMove;
    return 1;
}

std::optional<CRect> CVelvix::CurrentButtonRect(unsigned long id) const
{
    for (const SkinControlLine& control : m_arrControlLines) {
        const auto* button = std::get_if<ButtonLine>(&control);
        if (button && button->nID == id) return button->Rect();
    }
    CString message;
    message.Format(u"[VELVIX]GetButton(%d) returns NULL\r\n", static_cast<int>(static_cast<DWORD>(id)));
    OutputDebugString(message);
    return std::nullopt;
}
