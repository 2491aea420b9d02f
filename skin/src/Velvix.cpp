/*
 * Runs a skin on a host window. Load reads a template file line by line: the paper line sizes the
 * host and loads its background, and each control line becomes a button, list box, slider or
 * custom control kept in m_arrControls in file order. After reading, the hidden timer window and
 * the list and slider windows are created as children of the host. Lookups by id search that
 * array. The destructor hands the controls to a keeper tied to the host's lifetime, or frees them
 * when nothing holds them there.
 */
#include <climits>
#include <vector>

#include "Velvix.h"

#include "SkinControlKeeper.h"

namespace {

// The control at that place as the kind, or null when it is of another kind.
template <class Control>
Control* As(CObject* control)
{
    return dynamic_cast<Control*>(control);
}

// A paper side from the template: a value that does not fit an int (a "-1" read as unsigned)
// makes an empty paper rather than a negative one that every drawing call would refuse.
int PaperSide(UINT value) { return value > static_cast<UINT>(INT_MAX) ? 0 : static_cast<int>(value); }

// The first control of the kind with that id, in z-order; a miss is logged under the lookup's name.
template <class Control>
Control* Find(const CArray<CObject*, CObject*>& controls, UINT id, const char16_t* lookup)
{
    for (int i = 0; i < controls.GetSize(); ++i)
        if (Control* control = As<Control>(controls[i]); control && control->GetID() == id) return control;
    CString message;
    message.Format(u"[VELVIX]%s(%d) returns NULL\r\n", lookup, static_cast<int>(id));
    OutputDebugString(message);
    return nullptr;
}

}  // namespace

CVelvix::CVelvix(CWnd* host) : m_pHost(host), m_pTimerWnd(new CSkinTimerWnd(this))
{
    // Holding the shared settings from the start keeps them for this process's lifetime, as a
    // library's data section is held while the library is loaded.
    SkinShared();
}

CVelvix::~CVelvix()
{
    *m_pAlive = false;
    // Every control loses its link back to this object before it is collected for whatever
    // outlives the skin.
    std::vector<CObject*> controls;
    for (int i = 0; i < m_arrControls.GetSize(); ++i) {
        CObject* control = m_arrControls[i];
        ForgetSkin(control);
        controls.push_back(control);
    }
    m_arrControls.RemoveAll();
    // The program may still hold the controls it looked up: they live on with the host window,
    // which takes them with the hidden window (its child) when it is destroyed.
    if (const HWND hidden = m_pTimerWnd->GetSafeHwnd(); hidden && !controls.empty()) {
        for (const UINT_PTR timer : {SKIN_TIMER_REPEAT_DELAY, SKIN_TIMER_REPEAT, SKIN_TIMER_LONG_PRESS})
            m_pTimerWnd->KillTimer(timer);
        // The timers are stopped and the window detached, so deleting the wrapper below leaves the
        // window alive for the keeper.
        m_pTimerWnd->Detach();
        velvix::KeepUntilDestroyed(hidden, std::move(controls));
    } else {
        // With no hidden window, or no controls, nothing ties them to the host and they are freed
        // now.
        velvix::FreeSkinControls(controls);
    }
    delete m_pTimerWnd;
}

// Breaks a control's link back to this object; a button also drops any drag or press in progress.
void CVelvix::ForgetSkin(CObject* control)
{
    if (CSkinButton* button = As<CSkinButton>(control)) {
        button->m_pManager = nullptr;
        button->m_nDragMode = 0;
        button->m_bPressed = false;
    } else if (CSkinListBox* list = As<CSkinListBox>(control)) {
        list->m_pManager = nullptr;
    } else if (CSkinSlider* slider = As<CSkinSlider>(control)) {
        slider->m_pManager = nullptr;
    } else if (CSkinCustom* custom = As<CSkinCustom>(control)) {
        custom->m_pManager = nullptr;
    }
}

// Each control made by a Load function enters the array here, and the shared control count goes up
// with it.
void CVelvix::Adopt(CObject* control)
{
    m_arrControls.Add(control);
    velvix::CountSkinControl();
}

// A backslash is added only when both parts are non-empty and neither supplies one: "skin" and
// "back.bmp" give "skin\back.bmp", "skin\" and "back.bmp" give "skin\back.bmp", and "" and "x"
// give "x".
CString CVelvix::MergePath(const CString& folder, const CString& name)
{
    CString path = folder;
    if (!folder.IsEmpty() && folder.GetAt(folder.GetLength() - 1) != u'\\' && !name.IsEmpty() && name.GetAt(0) != u'\\')
        path += u'\\';
    path += name;
    return path;
}

// m_strPath is set even when the file cannot be opened. A failed open returns before the hidden
// window is made, while a read that throws part-way still gets it for the controls made so far.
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
                // Each paper line resizes the host, keeping its position, and reloads the
                // background at once, so a template with two paper lines ends with the second.
                if (HasHostWindow()) m_pHost->SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE);
                LoadBackBmp();
                continue;
            }
            // The Load functions answer 1 for any line of their kind, even when no control could
            // be made, so a matched line is never offered to the next kind.
            if (!LoadButton(line) && !LoadList(line) && !LoadSlider(line)) LoadCustom(line);
        }
        archive.Close();
    } catch (CFileException* e) {
        e->Delete();
        OutputDebugString(u"[VELVIX]Load file exception\r\n");
        CreateHiddenWindow();
        return false;
    } catch (CArchiveException* e) {
        // Only a text read that the archive itself refuses lands here: the skin has no list and
        // slider windows, so it is not reported as usable.
        e->Delete();
        OutputDebugString(u"[VELVIX]Load archive exception\r\n");
        CreateHiddenWindow();
        return false;
    }
    CreateHiddenWindow();
    CreateControls();
    file.Close();
    return true;
}

CString CVelvix::GetHeaderFromString(CString& line) { return SplitSkinHead(line); }

// Copies the paper line into the skin and answers 1; any other line answers 0 and changes nothing.
int CVelvix::FromString(const CString& line)
{
    const std::optional<PaperLine> paper = ParsePaperLine(line);
    if (!paper) return 0;
    m_nWidth = PaperSide(paper->nWidth);
    m_nHeight = PaperSide(paper->nHeight);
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

// Answers 0 only when the line is no button line; a factory that gives null skips the control but
// still answers 1.
int CVelvix::LoadButton(CString& line)
{
    std::optional<ButtonLine> b = ParseButtonLine(line);
    if (!b) return 0;
    CSkinButton* button = CreateButton();
    if (!button) return 1;
    // Rect clamps the template's doubles into the int range before they reach the button.
    CRect rect = b->Rect();
    button->Init(this, m_strFolder, b->strTitle, rect, b->strNormal, b->strPushed, b->strDisabled,
                 static_cast<int>(b->nLucid), static_cast<unsigned int>(b->nID), b->strMove,
                 static_cast<unsigned int>(b->nRed), static_cast<unsigned int>(b->nGreen),
                 static_cast<unsigned int>(b->nBlue));
    Adopt(button);
    return 1;
}

int CVelvix::LoadList(CString& line)
{
    std::optional<ListBoxLine> l = ParseListBoxLine(line);
    if (!l) return 0;
    CSkinListBox* list = CreateList();
    if (!list) return 1;
    // SkinColour masks each channel to a byte, so out-of-range template values wrap rather than
    // fail the list.
    const auto colour = [](int red, int green, int blue) {
        return SkinColour(static_cast<unsigned long>(red), static_cast<unsigned long>(green),
                          static_cast<unsigned long>(blue));
    };
    CRect rect = l->Rect();
    list->Init(this, m_strFolder, l->strTitle, rect, l->strNormal, l->strSelected, l->strFontFace, l->nFontHeight,
               colour(l->nTextRed, l->nTextGreen, l->nTextBlue), colour(l->nBackRed, l->nBackGreen, l->nBackBlue),
               colour(l->nSelTextRed, l->nSelTextGreen, l->nSelTextBlue),
               colour(l->nSelBackRed, l->nSelBackGreen, l->nSelBackBlue), static_cast<unsigned int>(l->nID));
    Adopt(list);
    return 1;
}

int CVelvix::LoadSlider(CString& line)
{
    std::optional<SliderLine> s = ParseSliderLine(line);
    if (!s) return 0;
    CSkinSlider* slider = CreateSlider();
    if (!slider) return 1;
    CRect rect = s->Rect();
    slider->Init(this, m_strFolder, s->strTitle, rect, s->strTrack, s->strThumb, s->bVertical, s->nThumb,
                 static_cast<unsigned int>(s->nID));
    Adopt(slider);
    return 1;
}

int CVelvix::LoadCustom(CString& line)
{
    std::optional<CustomLine> c = ParseCustomLine(line);
    if (!c) return 0;
    // The type goes to the factory; the one here ignores it and always makes the base class.
    CSkinCustom* custom = CreateCustom(static_cast<UINT>(c->nType));
    if (!custom) return 1;
    CRect rect = c->Rect();
    custom->Init(this, m_pHost, static_cast<unsigned int>(c->nID), rect);
    Adopt(custom);
    return 1;
}

// Unpacks a button line into the caller's variables; any other line answers 0 and leaves them
// untouched.
int CVelvix::GetButtonFromString(CString& line, double& left, double& top, double& right, double& bottom,
                                 CString& title, CString& text2, int& reserved, unsigned long& id, unsigned long& red,
                                 unsigned long& green, unsigned long& blue, CString& normal, CString& pushed,
                                 CString& disabled, unsigned long& lucid, CString& move)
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

void CVelvix::CreateHiddenWindow()
{
    // A second template loaded into the same skin keeps the one hidden window. A read that failed
    // half-way gets it too, for the controls it made: they outlive the skin by it.
    if (HasHostWindow() && !m_pTimerWnd->GetSafeHwnd())
        m_pTimerWnd->Create(nullptr, u"VelvixWindow", WS_CHILD, CRect(0, 0, 0, 0), m_pHost, 0);
}

// Gives list and slider windows to controls that have none yet, as children of the host; buttons
// and custom controls get no window here. An id of 0 takes the next number from SKIN_AUTO_ID_BASE
// in array order, even for a control whose window already exists: a slider with id 0, a list with
// id 5 and another slider with id 0 get BASE, 5 and BASE+1.
void CVelvix::CreateControls()
{
    if (!HasHostWindow()) return;
    UINT next = SKIN_AUTO_ID_BASE;
    for (int i = 0; i < m_arrControls.GetSize(); ++i) {
        CObject* control = m_arrControls[i];
        if (CSkinSlider* slider = As<CSkinSlider>(control)) {
            const UINT id = slider->GetID() ? slider->GetID() : next++;
            if (!slider->GetSafeHwnd())
                slider->Create(slider->GetTitle(), WS_CHILD | WS_VISIBLE, slider->GetRect(), m_pHost, id);
        } else if (CSkinListBox* list = As<CSkinListBox>(control)) {
            const UINT id = list->GetID() ? list->GetID() : next++;
            if (!list->GetSafeHwnd()) list->Create(SKIN_LIST_STYLE, list->GetRect(), m_pHost, id);
        }
    }
}

CSkinButton* CVelvix::CreateButton() { return new CSkinButton; }
CSkinListBox* CVelvix::CreateList() { return new CSkinListBox; }
CSkinSlider* CVelvix::CreateSlider() { return new CSkinSlider; }
CSkinCustom* CVelvix::CreateCustom(UINT) { return new CSkinCustom; }

// Each lookup takes the first control of its kind with that id and logs a miss under its own name.
CSkinButton* CVelvix::GetButton(UINT id) { return Find<CSkinButton>(m_arrControls, id, u"GetButton"); }
CSkinListBox* CVelvix::GetList(UINT id) { return Find<CSkinListBox>(m_arrControls, id, u"GetList"); }
CSkinSlider* CVelvix::GetSlider(UINT id) { return Find<CSkinSlider>(m_arrControls, id, u"GetSlider"); }
CSkinCustom* CVelvix::GetCustom(UINT id) { return Find<CSkinCustom>(m_arrControls, id, u"GetCustom"); }

// Shows or hides only buttons; list, slider and custom controls are left as they are.
void CVelvix::ShowAllButton()
{
    for (int i = 0; i < m_arrControls.GetSize(); ++i)
        if (CSkinButton* button = As<CSkinButton>(m_arrControls[i])) button->ShowWindow(SW_SHOW);
}

void CVelvix::HideAllButton()
{
    for (int i = 0; i < m_arrControls.GetSize(); ++i)
        if (CSkinButton* button = As<CSkinButton>(m_arrControls[i])) button->ShowWindow(SW_HIDE);
}

// The id from the owner-draw message picks the list; an id that is no list is logged by the lookup
// and ignored.
void CVelvix::MeasureItem(int id, MEASUREITEMSTRUCT* item)
{
    if (CSkinListBox* list = GetList(static_cast<UINT>(id)); list && item) list->MeasureItem(item);
}

void CVelvix::ScreenToClient(CRect* rect)
{
    if (rect && HasHostWindow()) m_pHost->ScreenToClient(rect);
}

void CVelvix::ClientToScreen(CRect* rect)
{
    if (rect && HasHostWindow()) m_pHost->ClientToScreen(rect);
}

// Answers where a button sits now, in the form RewriteSkinLine takes as its lookup, or nothing
// when no button has that id.
std::optional<CRect> CVelvix::CurrentButtonRect(unsigned long id)
{
    // Ids beyond 32 bits cannot name a button; the lookup still logs the miss.
    CSkinButton* button = GetButton(static_cast<UINT>(id));
    if (!button || button->GetID() != id) return std::nullopt;
    return button->GetRect();
}
