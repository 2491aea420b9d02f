// OzPhoto's thumbnail page: the first load, the scan, the pages, the keys, the storage keys and
// every message to the shell.
#include <atomic>
#include <string>
#include <thread>

#include "AppVocabulary.h"
#include "ChooserRules.h"
#include "DirSelectDlg.h"
#include "FileFinder.h"
#include "OzUtil.h"
#include "PhotoDialogs.h"
#include "PhotoState.h"
#include "RegisteredMessages.h"
#include "common.h"

namespace {

// The caption is the program's window name, which the shell and a second start use to find this
// window.
const AfxDialogTemplates g_photoTemplates{
    {IDD_OZPHOTO_DIALOG, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, AppWindowNames[APP_PHOTO], nullptr, 0, {}},
};

constexpr LPCTSTR kSkinPath = u"\\NAND Flash\\skin\\OzPhoto\\OzPhoto.TPL";
constexpr LPCTSTR kStartBackground = u"\\NAND Flash\\skin\\OzPhoto\\photo_N_bg.jpg";
// This folder is written to the setting when none is stored yet.
constexpr LPCTSTR kDefaultFolder = u"\\SDMMC Card\\PHOTO\\*.*";
// The array is indexed by the result of photo::FileTypeIndex in DrawIcon, so its order must follow
// that numbering.
constexpr LPCTSTR kTypeIcons[5] = {u"ico_bmp.bmp", u"ico_jpg.bmp", u"ico_gif.bmp", u"ico_ico.bmp", u"ico_png.bmp"};

// Fires 1 ms after OnInitDialog, so the slow first load runs only after the dialog is up.
constexpr UINT_PTR TIMER_FIRST_LOAD = 1;
constexpr UINT_PTR TIMER_CLOSE_BOX = 100;
constexpr UINT_PTR TIMER_STORAGE = 101;
constexpr UINT_PTR TIMER_AUDIO_BACK = 102;
// Storage events that are put off through ScheduleStorage wait this long before StorageHandling
// runs.
constexpr UINT kStorageSettleMs = 1500;
constexpr UINT kAfterSlideMs = 1000;
// The loader posts WM_PHOTO_THUMBNAIL to the window with a generation and a slot. WM_PHOTO_SCANNED
// is posted to the thread, only to wake Rescan's wait.
constexpr UINT WM_PHOTO_THUMBNAIL = WM_APP + 20;
constexpr UINT WM_PHOTO_SCANNED = WM_APP + 21;

// The constructor sets this pointer; the destructor clears it only if it still points to that
// dialog.
OzPhotoDlg* g_pMainDlg = nullptr;

std::u16string Text(const CString& text)
{
    // Copies by length, so the result never depends on a terminating zero.
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// True when FindFirstFile matches at least one entry. Rescan passes it to NearestExistingFolder to
// test folders.
bool HasEntry(std::u16string_view pattern)
{
    WIN32_FIND_DATAW data{};
    const HANDLE search = ::FindFirstFile(CString(pattern.data(), static_cast<int>(pattern.size())), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
}

std::vector<photo::FolderEntry> ListFolder(const std::u16string& folder)
{
    std::vector<photo::FolderEntry> entries;
    CFileFinder finder;
    CString pattern(folder.c_str());
    // A backslash is added unless the folder is empty or already ends in one, so "A" and "A\\"
    // both search "A\\*.*".
    if (!pattern.IsEmpty() && pattern.Right(1) != u"\\") pattern += u"\\";
    BOOL more = finder.FindFile(pattern + u"*.*");
    while (more) {
        // CFileFinder is advanced before each entry is read, and the loop ends after the entry
        // that returned FALSE.
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        uint32_t attributes = 0;
        if (finder.IsDirectory()) attributes |= FILE_ATTRIBUTE_DIRECTORY;
        // A temporary entry gets only the temporary flag, which replaces any directory flag.
        if (finder.IsTemporary()) attributes = FILE_ATTRIBUTE_TEMPORARY;
        const CString name = finder.GetFileName();
        entries.push_back({Text(name), attributes});
    }
    finder.Close();
    return entries;
}

// The folder part of a stored photo folder: the text before its first "\*.*" (none: empty).
CString StoredFolderPart(const CString& value)
{
    // For example, "\\SDMMC Card\\PHOTO\\*.*" gives "\\SDMMC Card\\PHOTO", and a value without
    // "\\*.*" gives empty.
    const int mask = value.Find(u"\\*.*");
    return mask < 0 ? CString() : value.Left(mask);
}

}  // namespace

std::vector<CString> g_FileList;
// g_nCurrentPosition is the list index of the current picture. g_nPageStart is the list index
// shown in slot 0.
int g_nCurrentPosition = 0;
int g_FileListPosition = 0;
int g_nCurrentPage = 0;
int g_nPageStart = 0;
CString g_strPhotoFolder = u"\\SDMMC Card\\*.*";
CString g_FileMgSelFile;
// Counts boxes this program has open. OnOzKeyDown answers a message box only while this is above
// zero.
int g_nOwnBoxes = 0;

OzPhotoDlg* MainDialog() { return g_pMainDlg; }

// Posts without waiting for an answer, and does nothing when the shell window is not found.
void PostToShell(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const HWND shell = ::FindWindow(nullptr, AppWindowNames[APP_MAIN]))
        ::PostMessage(shell, message, wParam, lParam);
}

BEGIN_MESSAGE_MAP(OzPhotoDlg, CAppDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_REGISTERED_MESSAGE(WM_OZ_KEYDOWN, OnOzKeyDown)
    ON_REGISTERED_MESSAGE(WM_OZ_PAUSE, OnPause)
    ON_REGISTERED_MESSAGE(WM_OZ_OPTIONUPDATE, OnOptionUpdate)
    ON_REGISTERED_MESSAGE(WM_OZ_AUDIOUPDATE, OnAudioUpdate)
    ON_MESSAGE(WM_PHOTO_THUMBNAIL, OnThumbnailReady)
    ON_COMMAND(1000, OnBtnClose)
    ON_COMMAND(1008, OnBtnFolder)
    ON_COMMAND(1009, OnSlideShow)
    ON_COMMAND(1012, OnBtnPrevPage)
    ON_CONTROL(0, 1013, OnChangePos)
    ON_COMMAND(1014, OnBtnNextPage)
    ON_COMMAND(1041, OnBtnWallpaper)
    ON_COMMAND(1044, OnBtnMode)
END_MESSAGE_MAP()

OzPhotoDlg::OzPhotoDlg() : CAppDialog(IDD_OZPHOTO_DIALOG) { g_pMainDlg = this; }

OzPhotoDlg::~OzPhotoDlg()
{
    // The loader is released before the pointer is cleared.
    m_pLoader.reset();
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

BOOL OzPhotoDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(AppWindowNames[APP_PHOTO]);
    MoveWindow(0, 0, 800, 480, TRUE);
    SendToShell(WM_OZ_APP_EXECUTE, APP_PHOTO, 0);
    // The loader posts WM_PHOTO_THUMBNAIL back to this window for each finished slot.
    m_pLoader = std::make_unique<CPageLoader>(m_hWnd, WM_PHOTO_THUMBNAIL);
    SetTimer(TIMER_FIRST_LOAD, 1, nullptr);
    return TRUE;
}

// Scans from the nearest existing folder while this thread keeps pumping messages. The requested
// folder is kept in m_strAskedFolder, so storage events judge its medium and scan it again.
// g_FileList is replaced only when the scan was not stopped.
void OzPhotoDlg::Rescan(const CString& folder)
{
    m_strAskedFolder = folder;
    const std::u16string start = chooser::NearestExistingFolder(Text(folder), u"", HasEntry);
    g_strPhotoFolder = CString(start.c_str());
    m_bScanning = TRUE;
    std::atomic<bool> done{false};
    photo::ScanResult result;
    // The thread, not the window, is woken: the window may be gone by then.
    const DWORD self = ::GetCurrentThreadId();
    // The worker holds done and result by reference. The join below keeps both alive until it
    // ends.
    std::thread worker([&] {
        HoldWhileAsked("OZ_PHOTO_HOLD_SCAN", &m_bStopScan);
        // Once the window is gone, the folders still to list are not listed.
        result = photo::ScanPictures(start, [this](const std::u16string& listed) {
            // When m_bStopScan is set, listing a folder returns nothing, so the scan runs out
            // quickly.
            return m_bStopScan ? std::vector<photo::FolderEntry>{} : ListFolder(listed);
        });
        // done is set before the post, so the loop sees it once the thread message wakes
        // WaitMessage.
        done = true;
        ::PostThreadMessage(self, WM_PHOTO_SCANNED, 0, 0);
    });
    // This thread goes on answering: sent messages, paints and keys.
    while (!done) {
        ::WaitMessage();
        MSG message;
        while (::PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            // On WM_QUIT, the scan is stopped and the quit is posted again so the outer loop still
            // ends the program. The loop keeps waiting until the worker is done.
            if (message.message == WM_QUIT) {
                m_bStopScan = true;
                ::PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            ::TranslateMessage(&message);
            ::DispatchMessage(&message);
        }
    }
    // The worker must be joined before done and result go out of scope.
    worker.join();
    m_bScanning = FALSE;
    // A stopped scan leaves g_FileList untouched.
    if (m_bStopScan) return;
    if (result.cut)
        CCommon::Trace(u"[OzPhoto] scan of %s stopped early: %d pictures kept\r\n", g_strPhotoFolder.GetString(),
                       static_cast<int>(result.files.size()));
    // The old list is replaced only after a complete, unstopped scan.
    g_FileList.clear();
    for (const std::u16string& file : result.files) g_FileList.emplace_back(file.c_str());
}

void OzPhotoDlg::FirstLoad()
{
    CProgressDlg progress(this);
    progress.Create(IDD_PROGRESSDLG, this);
    progress.SetRate(5);
    CreateTaskBar(this);
    // Without a file named at start, the stored folder is used, or the default folder is written
    // and used. With a file named at start, g_strPhotoFolder already comes from that file's
    // folder.
    if (g_FileMgSelFile.IsEmpty()) {
        g_nCurrentPage = 0;
        g_nPageStart = 0;
        char16_t stored[1024]{};
        if (CCommon::ReadSetting(SETTING_PHOTO_SUBDIRECTORY, 1, stored)) {
            g_strPhotoFolder = stored;
        } else {
            CCommon::WriteSetting(SETTING_PHOTO_SUBDIRECTORY, 1, kDefaultFolder);
            g_strPhotoFolder = kDefaultFolder;
        }
    }
    progress.SetRate(20);
    Rescan(StoredFolderPart(g_strPhotoFolder));
    // Closed (or replaced by a newer start) during the scan: the load ends with the window.
    if (m_bStopScan) return;
    progress.SetRate(25);
    m_pos = photo::Position{};
    // A slot of -1 means nothing is selected; it is used when the list is empty.
    if (g_FileList.empty()) m_pos.slot = -1;
    progress.SetRate(30);
    LoadSkin(new CAppSkin(this, CAppSkin::Kind::Page), kSkinPath);
    progress.SetRate(40);
    // The full view is created here but stays hidden until ShowPicture.
    m_FullView.Create(IDD_FULLVIEW, this);
    progress.SetRate(45);
    for (int i = 0; i < photo::kSlots; ++i) {
        // Thumbnail customs are numbered 200 plus the slot and file names 300 plus the slot. The
        // Page skin kind builds them.
        m_pThumbnail[i] = dynamic_cast<CThumbnail*>(m_pSkin->GetCustom(200 + static_cast<UINT>(i)));
        m_pFileName[i] = dynamic_cast<CFileNameCtrl*>(m_pSkin->GetCustom(300 + static_cast<UINT>(i)));
    }
    m_pInfoText = dynamic_cast<CInfoTextCtrl*>(m_pSkin->GetCustom(400));
    if (m_pInfoText) m_pInfoText->SetAlign(1);

    bool openSelected = false;
    if (!g_FileMgSelFile.IsEmpty()) {
        // If the named file is in the list, the position shows it. If it is not, the full view
        // still opens that file below.
        for (size_t i = 0; i < g_FileList.size(); ++i) {
            if (g_FileList[i] != g_FileMgSelFile) continue;
            m_pos = photo::ShowIndex(photo::Position{}, FileCount(), static_cast<int>(i));
            m_pos.previous = 1;
            break;
        }
        openSelected = true;
    }
    g_nCurrentPage = m_pos.page;
    g_nPageStart = m_pos.start;
    g_nCurrentPosition = m_pos.Current();
    g_FileListPosition = g_nCurrentPosition;
    progress.SetRate(55);
    UpdateScroll();
    progress.SetRate(100);
    // The named file opens only after the page is built, so closing the full view returns to a
    // filled page.
    if (openSelected) m_FullView.ShowPicture(TRUE, g_FileMgSelFile);
    progress.DestroyWindow();
    m_bFirstPaint = FALSE;
    Invalidate(FALSE);
    // The shell is told that loading is complete only after the progress window is gone.
    SendToShell(WM_OZ_M_LOAD_COMPLETE, APP_PHOTO, 0);
}

CSkinSlider* OzPhotoDlg::PageSlider() { return m_pSkin ? m_pSkin->GetSlider(1013) : nullptr; }

void OzPhotoDlg::SetSlider(int value)
{
    if (CSkinSlider* slider = PageSlider()) slider->SetPos(value);
}

CRect OzPhotoDlg::SlotRect(int slot)
{
    CSkinCustom* custom = m_pSkin ? m_pSkin->GetCustom(static_cast<UINT>(slot)) : nullptr;
    return custom ? custom->GetRect() : CRect();
}

void OzPhotoDlg::UpdateScroll()
{
    // Does nothing until the skin is loaded, because the slots are not known before then.
    if (!m_bSkinLoaded) return;
    const int length = FileCount();
    // Each rebuild bumps the generation, so OnThumbnailReady drops results requested for an older
    // page.
    ++m_nGeneration;
    std::array<CString, photo::kSlots> paths;
    if (length == 0) m_pos.slot = -1;
    // m_bUpdating stays TRUE until OnThumbnailReady sees every filled slot ready.
    m_bUpdating = TRUE;
    for (int i = 0; i < photo::kSlots; ++i) {
        const int index = g_nPageStart + i;
        // Slots past the end of the list are cleared and get an empty path, so the loader has
        // nothing to load for them.
        if (index < length) {
            paths[static_cast<size_t>(i)] = FileAt(index);
            if (m_pThumbnail[i]) m_pThumbnail[i]->Expect(paths[static_cast<size_t>(i)]);
            if (m_pFileName[i]) m_pFileName[i]->SetText(paths[static_cast<size_t>(i)], i == m_pos.slot);
        } else {
            if (m_pThumbnail[i]) m_pThumbnail[i]->Clear();
            if (m_pFileName[i]) m_pFileName[i]->Clear();
        }
        InvalidateRect(SlotRect(i), FALSE);
    }
    // The current position follows the selection only when there is one.
    if (length > 0 && m_pos.slot >= 0) {
        g_nCurrentPosition = g_nPageStart + m_pos.slot;
        g_FileListPosition = g_nCurrentPosition;
    }
    SetSlider(photo::SliderForPage(g_nPageStart, length));
    if (m_pInfoText) m_pInfoText->SetText(CString(), FALSE);
    m_pLoader->Request(m_nGeneration, paths);
    Invalidate(FALSE);
}

LRESULT OzPhotoDlg::OnThumbnailReady(WPARAM generation, LPARAM slot)
{
    // Results from an older generation are ignored before Take is called.
    if (static_cast<int>(generation) != m_nGeneration) return 0;
    BOOL valid = FALSE;
    auto picture = m_pLoader->Take(static_cast<int>(generation), static_cast<int>(slot), valid);
    // Take may return nothing, and a slot outside 0 to kSlots-1 or without a thumbnail control is
    // skipped.
    if (!picture || slot < 0 || slot >= photo::kSlots || !m_pThumbnail[slot]) return 0;
    m_pThumbnail[slot]->SetPicture(std::move(picture), valid);
    bool all = true;
    for (int i = 0; i < photo::kSlots; ++i)
        if (g_nPageStart + i < FileCount() && m_pThumbnail[i] && !m_pThumbnail[i]->IsReady()) all = false;
    if (all) m_bUpdating = FALSE;
    // The info line refreshes only for the selected slot.
    if (slot == m_pos.slot) UpdateInfo();
    return 0;
}

void OzPhotoDlg::UpdateInfo()
{
    if (!m_pInfoText) return;
    CThumbnail* thumb = m_pos.slot >= 0 ? m_pThumbnail[m_pos.slot] : nullptr;
    // The info text stays empty until the selected thumbnail is ready and valid, with a nonzero
    // size and image info. It then reads like "1024 X 768       350 KB".
    if (!thumb || !thumb->IsReady() || !thumb->IsValid() || thumb->GetFileSizeKB() == 0 || !thumb->GetImageInfo()) {
        m_pInfoText->SetText(CString(), FALSE);
        return;
    }
    CString text;
    text.Format(u"%d X %d       %I64u KB", static_cast<int>(thumb->GetImageInfo()->Width),
                static_cast<int>(thumb->GetImageInfo()->Height),
                static_cast<unsigned long long>(thumb->GetFileSizeKB()));
    m_pInfoText->SetText(text, TRUE);
}

void OzPhotoDlg::DrawPicture(CDC& dc, LPCTSTR name, int x, int y)
{
    // Pictures are cached by name for the life of the page. A failed load is not cached, so it is
    // tried again next time.
    std::unique_ptr<CImageLoader>& kept = m_PagePictures[name];
    if (!kept) {
        auto picture = std::make_unique<CImageLoader>();
        picture->Init(m_hWnd);
        // One that does not load is looked for again at its next drawing.
        if (picture->LoadFile(CString(kPhotoImgDir) + name)) kept = std::move(picture);
    }
    if (kept) {
        kept->DrawTransparent(dc.m_hDC, x, y);
        return;
    }
    // The kBigImage fallback is loaded fresh for each draw.
    CImageLoader fallback;
    fallback.Init(m_hWnd);
    if (fallback.LoadFile(kBigImage)) fallback.DrawTransparent(dc.m_hDC, x, y);
}

void OzPhotoDlg::DrawIcon(CDC& dc, int slot)
{
    const int index = g_nPageStart + slot;
    // Slots with no file, and types that FileTypeIndex does not know (below zero), get no icon.
    if (slot < 0 || index >= FileCount()) return;
    const CString path = FileAt(index);
    const int type = photo::FileTypeIndex(std::u16string_view(path.GetString(), static_cast<size_t>(path.GetLength())));
    if (type < 0) return;
    const CRect rect = SlotRect(slot);
    // The icon is drawn 4 pixels below the slot's top.
    DrawPicture(dc, kTypeIcons[type], rect.left, rect.top + 4);
}

void OzPhotoDlg::DrawUnselect(CDC* target)
{
    // Only a previous slot from 0 to kSlots-1 is redrawn; -1 skips the unselect.
    if (m_pos.previous < 0 || m_pos.previous >= photo::kSlots) return;
    CClientDC client(this);
    // With no target, drawing goes straight to a client DC instead of a paint buffer.
    CDC& dc = target ? *target : client;
    const CRect rect = SlotRect(m_pos.previous);
    // Frames are drawn 2 pixels outside the slot rectangle.
    DrawPicture(dc, u"thumb_N.bmp", rect.left - 2, rect.top - 2);
    if (g_nPageStart + m_pos.previous < FileCount()) {
        DrawIcon(dc, m_pos.previous);
        if (m_pFileName[m_pos.previous])
            m_pFileName[m_pos.previous]->SetText(FileAt(g_nPageStart + m_pos.previous), FALSE);
    }
}

void OzPhotoDlg::DrawSelect(CDC* target)
{
    // The old frame is undone first, so only one slot ever shows the active frame.
    DrawUnselect(target);
    if (m_pos.slot < 0) return;
    CClientDC client(this);
    CDC& dc = target ? *target : client;
    const CRect rect = SlotRect(m_pos.slot);
    DrawPicture(dc, u"thumb_A.bmp", rect.left - 2, rect.top - 2);
    if (FileCount() == 0) return;
    DrawIcon(dc, m_pos.slot);
    if (m_pFileName[m_pos.slot]) m_pFileName[m_pos.slot]->SetText(FileAt(g_nPageStart + m_pos.slot), TRUE);
    UpdateInfo();
}

void OzPhotoDlg::Apply(const photo::Position& next)
{
    m_pos = next;
    // The globals follow the position, but the current index changes only while a slot is
    // selected.
    g_nCurrentPage = m_pos.page;
    g_nPageStart = m_pos.start;
    if (m_pos.slot >= 0) {
        g_nCurrentPosition = m_pos.Current();
        g_FileListPosition = g_nCurrentPosition;
    }
    // Only moves that change the page rebuild the slots and request thumbnails; the selection is
    // redrawn every time.
    if (next.rebuild) UpdateScroll();
    DrawSelect();
}

void OzPhotoDlg::SelectSlot(int slot)
{
    // A move within the page keeps page and start and only swaps the frames.
    photo::Position next = m_pos;
    next.previous = m_pos.slot;
    next.slot = slot;
    next.rebuild = false;
    Apply(next);
}

void OzPhotoDlg::ShowCurrentPage()
{
    photo::Position current = m_pos;
    current.page = g_nCurrentPage;
    current.start = g_nPageStart;
    // m_bForceReload applies once and is cleared before the next call.
    if (m_bForceReload) current.page = -1;
    m_bForceReload = FALSE;
    Apply(photo::ShowIndex(current, FileCount(), g_nCurrentPosition));
}

void OzPhotoDlg::OnThumbnailTap(int slot)
{
    if (slot < 0 || g_nPageStart + slot >= FileCount()) return;
    // Tapping the selected slot opens it. Tapping any other slot only selects it.
    if (slot == m_pos.slot) {
        g_nCurrentPosition = g_nPageStart + slot;
        CThumbnail* thumb = m_pThumbnail[slot];
        m_FullView.ShowPicture(
            TRUE, thumb && thumb->IsReady() && !thumb->IsValid() ? CString(kBigImage) : FileAt(g_nCurrentPosition));
        return;
    }
    SelectSlot(slot);
}

void OzPhotoDlg::OpenSelected()
{
    if (FileCount() == 0 || m_pos.slot < 0) return;
    g_nCurrentPosition = m_pos.Current();
    m_FullView.ShowPicture(TRUE, FileAt(g_nCurrentPosition));
}

void OzPhotoDlg::CloseFullView()
{
    m_FullView.ShowPicture(FALSE, CString());
    // The page start is rounded down to the page that holds the picture the full view last showed.
    g_nPageStart = (g_nCurrentPosition / photo::kSlots) * photo::kSlots;
    ShowCurrentPage();
}

void OzPhotoDlg::OnBtnNextPage()
{
    // Page moves are ignored while a scan runs, because g_FileList is about to be replaced.
    if (!m_bScanning) Apply(photo::NextPage(m_pos, FileCount()));
}

void OzPhotoDlg::OnBtnPrevPage()
{
    if (!m_bScanning) Apply(photo::PreviousPage(m_pos, FileCount()));
}

void OzPhotoDlg::OnChangePos()
{
    CSkinSlider* slider = PageSlider();
    if (!slider || m_bScanning) return;
    const photo::Position next = photo::SliderReleased(m_pos, FileCount(), slider->GetPos());
    // If the released slider does not lead to a rebuild, the slider is set back to 0.
    if (!next.rebuild) {
        slider->SetPos(0);
        return;
    }
    Apply(next);
}

void OzPhotoDlg::OnBtnClose() { EndDialog(IDOK); }

void OzPhotoDlg::OnBtnMode() { SendToShell(::RegisterWindowMessage(OZMSG_M_ON_MODE), 0, 0); }

void OzPhotoDlg::OnBtnFolder() { OnSelectFolder(); }

void OzPhotoDlg::OnSelectFolder()
{
    if (m_bScanning) return;
    DirSelectConfig config = DirSelectConfig::ForPhoto([] { return g_strPhotoFolder; });
    // The chooser's skin is of kind Chooser, which makes custom 100 an info text.
    config.makeSkin = [](CWnd* host) -> CVelvix* { return new CAppSkin(host, CAppSkin::Kind::Chooser); };
    DirSelectDlg chooser(std::move(config));
    chooser.m_strFolder = g_strPhotoFolder;
    if (chooser.DoModal() != IDOK) return;
    // "\\*.*" is appended so the value has the same form StoredFolderPart reads.
    const CString value = chooser.GetPathName() + u"\\*.*";
    // If the setting cannot be written, the old folder and list stay.
    if (!CCommon::WriteSetting(SETTING_PHOTO_SUBDIRECTORY, 1, value.GetString())) return;
    g_strPhotoFolder = value;
    g_FileList.clear();
    {
        CWaitCurserDlg wait(this);
        wait.Create(IDD_WAITCURSERDLG, this);
        Rescan(StoredFolderPart(value));
        if (wait.m_hWnd) wait.DestroyWindow();
    }
    if (m_bStopScan) return;
    photo::Position first;
    first.previous = m_pos.slot;
    // After a new folder, the first file is selected, or nothing if the folder holds no pictures.
    first.slot = g_FileList.empty() ? -1 : 0;
    first.rebuild = true;
    Apply(first);
}

void OzPhotoDlg::OnSlideShow()
{
    // Audio output is off for the slide show. It is turned back on right away if the start is
    // TooSoon after the last one.
    CCommon::SetAudioOutput(FALSE);
    const DWORD now = ::GetTickCount();
    if (photo::TooSoon(now, m_CancelTime)) {
        CCommon::SetAudioOutput(TRUE);
        return;
    }
    m_CancelTime = now;
    CSlideDlg slide;
    // With no selection, the show starts at the page's first file.
    slide.m_nIndex = g_nPageStart + std::max(m_pos.slot, 0);
    if (!g_FileList.empty()) {
        PostToShell(WM_OZ_ACTIVE, APP_PHOTO, 1);
        // DoModal blocks here until the slide show closes. The shell hears 1 during the show and 0
        // after it.
        slide.DoModal();
    }
    PostToShell(WM_OZ_ACTIVE, APP_PHOTO, 0);
    // The output comes back a second later, on a timer: this thread never sleeps.
    SetTimer(TIMER_AUDIO_BACK, kAfterSlideMs, nullptr);
}

void OzPhotoDlg::OnBtnWallpaper()
{
    if (g_FileList.empty() || m_pos.slot < 0) return;
    StoreWallpaper(this, FileAt(g_FileListPosition), false);
}

void OzPhotoDlg::ScheduleStorage(int key)
{
    m_nPendingStorageKey = key;
    // Only one key is pending at a time. A second call within 1500 ms replaces the key and
    // restarts the same timer.
    SetTimer(TIMER_STORAGE, kStorageSettleMs, nullptr);
}

void OzPhotoDlg::StorageHandling(int key)
{
    // The medium of the folder the user asked for counts, not of the one shown in its place
    // while that medium was missing; and that folder is the one scanned again.
    switch (photo::StorageEvent(
        std::u16string_view(m_strAskedFolder.GetString(), static_cast<size_t>(m_strAskedFolder.GetLength())), key)) {
    // On an inserted medium, the requested folder is scanned again and the first file is selected.
    // The result is dropped if the window closed during the scan.
    case photo::Medium::In: {
        {
            CWaitCurserDlg wait(this);
            wait.Create(IDD_WAITCURSERDLG, this);
            Rescan(m_strAskedFolder);
            if (wait.m_hWnd) wait.DestroyWindow();
        }
        if (m_bStopScan) return;
        photo::Position first;
        first.previous = -1;
        first.slot = g_FileList.empty() ? -1 : 0;
        first.rebuild = true;
        Apply(first);
        break;
    }
    case photo::Medium::Out: {
        // On a removed medium, the list is emptied, the selection dropped and the page rebuilt
        // empty.
        g_FileList.clear();
        g_nCurrentPosition = 0;
        photo::Position empty;
        empty.slot = -1;
        empty.previous = 0;
        empty.rebuild = true;
        Apply(empty);
        break;
    }
    case photo::Medium::None: break;
    }
}

// Keys go to the first of these that exists: this program's message box, the slide show, the
// folder chooser, the visible full view, and finally the page.
LRESULT OzPhotoDlg::OnOzKeyDown(WPARAM wParam, LPARAM)
{
    const int key = static_cast<int>(wParam);
    const bool storage = key == OZKEY_USB_IN || key == OZKEY_USB_OUT || key == OZKEY_SD_IN || key == OZKEY_SD_OUT;
    // Only a box this program opened is answered: the storage keys reach every program.
    if (const HWND box = ::FindWindow(nullptr, kMessageBoxWindowName); box && g_nOwnBoxes > 0) {
        // The box is answered with OK. USB in and SD out are handled now; USB out and SD in wait
        // through ScheduleStorage. Other keys are passed to the box.
        if (key == OZKEY_USB_IN || key == OZKEY_SD_OUT) {
            ::PostMessage(box, WM_OZ_KEYDOWN, OZKEY_OK, 0);
            StorageHandling(key);
        } else if (key == OZKEY_USB_OUT || key == OZKEY_SD_IN) {
            ::PostMessage(box, WM_OZ_KEYDOWN, OZKEY_OK, 0);
            ScheduleStorage(key);
        } else {
            ::PostMessage(box, WM_OZ_KEYDOWN, wParam, 0);
        }
        return 1;
    }
    if (const HWND slide = ::FindWindow(nullptr, kSlideShowWindowName)) {
        ::PostMessage(slide, WM_OZ_KEYDOWN, wParam, 0);
        return 1;
    }
    if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) {
        // While the chooser is open, inserts wait through ScheduleStorage, removals are handled
        // now, and other keys go to the chooser.
        if (key == OZKEY_USB_IN || key == OZKEY_SD_IN)
            ScheduleStorage(key);
        else if (storage)
            StorageHandling(key);
        else
            ::PostMessage(chooser, WM_OZ_KEYDOWN, wParam, 0);
        return 1;
    }
    if (m_FullView.m_hWnd && m_FullView.IsWindowVisible()) {
        switch (key) {
        case OZKEY_UP: m_FullView.ShowPrevPicture(); break;
        case OZKEY_DOWN: m_FullView.ShowNextPicture(); break;
        case OZKEY_OK:
        // OK and BACK leave full screen first; a second press closes the full view.
        case OZKEY_BACK:
            if (m_FullView.IsFullScreen())
                m_FullView.LeaveFullScreen();
            else
                CloseFullView();
            break;
        case OZKEY_SD_OUT:
            // On SD removal the picture is hidden before the list is emptied.
            m_FullView.ShowPicture(FALSE, CString());
            StorageHandling(key);
            break;
        default: break;
        }
        return 0;
    }
    // The page ignores keys until the skin is loaded and while a scan runs.
    if (!m_bSkinLoaded || m_bScanning) return 0;
    switch (key) {
    case OZKEY_UP: Apply(photo::MoveSelection(m_pos, FileCount(), true)); break;
    case OZKEY_DOWN: Apply(photo::MoveSelection(m_pos, FileCount(), false)); break;
    case OZKEY_USB_IN:
    case OZKEY_SD_IN: ScheduleStorage(key); break;
    case OZKEY_USB_OUT:
    case OZKEY_SD_OUT: StorageHandling(key); break;
    case OZKEY_OK: OpenSelected(); break;
    case OZKEY_BACK: EndDialog(IDOK); break;
    default: break;
    }
    return 0;
}

LRESULT OzPhotoDlg::OnPause(WPARAM, LPARAM) { return 0; }

LRESULT OzPhotoDlg::OnOptionUpdate(WPARAM, LPARAM)
{
    // SendMessage waits until the slide show has reloaded its time.
    if (const HWND slide = ::FindWindow(nullptr, kSlideShowWindowName))
        ::SendMessage(slide, WM_SLIDE_RELOAD_TIME, 0, 0);
    return 0;
}

LRESULT OzPhotoDlg::OnAudioUpdate(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CAppDialog::OnAudioUpdate(wParam, lParam);
    // The full view follows the audio state only once its window exists.
    if (m_FullView.m_hWnd) m_FullView.FollowAudioState();
    return result;
}

void OzPhotoDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_FIRST_LOAD:
        KillTimer(TIMER_FIRST_LOAD);
        FirstLoad();
        break;
    case TIMER_CLOSE_BOX:
        KillTimer(TIMER_CLOSE_BOX);
        // Unlike the full view's timer, this one sends WM_CLOSE and waits for the box to handle
        // it.
        if (const HWND box = ::FindWindow(nullptr, kMessageBoxWindowName)) ::SendMessage(box, WM_CLOSE, 0, 0);
        break;
    case TIMER_STORAGE:
        KillTimer(TIMER_STORAGE);
        // The key comes from the last ScheduleStorage call.
        StorageHandling(m_nPendingStorageKey);
        break;
    case TIMER_AUDIO_BACK:
        KillTimer(TIMER_AUDIO_BACK);
        CCommon::SetAudioOutput(TRUE);
        break;
    default: break;
    }
}

void OzPhotoDlg::OnClose()
{
    // The chooser and slide show are asked to close before this dialog closes.
    if (const HWND chooser = ::FindWindow(nullptr, kDirSelectWindowName)) ::PostMessage(chooser, WM_CLOSE, 0, 0);
    if (const HWND slide = ::FindWindow(nullptr, kSlideShowWindowName)) ::PostMessage(slide, WM_CLOSE, 0, 0);
    CDialog::OnClose();
}

void OzPhotoDlg::PaintStartPicture(CDC& dc) { DrawPictureFile(m_hWnd, dc, kStartBackground); }

void OzPhotoDlg::PaintOverSkin(CDC& dc)
{
    for (int i = 0; i < photo::kSlots; ++i) {
        const CRect rect = SlotRect(i);
        // Every slot gets a frame, active for the selection, plus its type icon over the skin.
        DrawPicture(dc, i == m_pos.slot ? u"thumb_A.bmp" : u"thumb_N.bmp", rect.left - 2, rect.top - 2);
        DrawIcon(dc, i);
    }
}

void OzPhotoDlg::OnDestroy()
{
    // m_bStopScan is set before anything is freed, so a running scan stops listing and FirstLoad
    // and the other callers return after Rescan.
    m_bStopScan = true;
    CDialog::OnDestroy();
    m_pLoader.reset();
    m_PagePictures.clear();
    DeleteSkin();
    // The shell is told last, after the loader, cached pictures and skin are freed.
    ReportCloseToShell(APP_PHOTO, -1);
}
