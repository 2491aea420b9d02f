// The file and folder chooser "OzSelectDlg": a skinned modal dialog with which the user walks the
// storage folders and picks a file (or, in the photo viewer, a folder). One class serves every
// program; what differs between them is a DirSelectConfig.
//
//     DirSelectDlg chooser(DirSelectConfig::ForText());
//     chooser.m_strFilter = _T("*.txt");
//     chooser.m_strFolder = folderOfCurrentFile;
//     if (chooser.DoModal() == IDOK) Open(chooser.GetPathName());
#pragma once

#include <functional>
#include <vector>

#include "AppVocabulary.h"
#include "ChooserRules.h"
#include "Velvix.h"
#include "ozafx.h"

// Controls of the chooser's templates.
inline constexpr UINT IDC_DIRSELECT_LIST = 1023;
inline constexpr UINT IDC_DIRSELECT_UP = 1024;
inline constexpr UINT IDC_DIRSELECT_DOWN = 1025;
inline constexpr UINT IDC_DIRSELECT_CHOOSE = 1026;
inline constexpr UINT IDC_DIRSELECT_CANCEL = 1027;
inline constexpr UINT IDC_DIRSELECT_SLIDER = 1028;
inline constexpr UINT IDC_DIRSELECT_OK = 1030;

inline constexpr UINT IDD_DIRSELECT = 131;
inline constexpr UINT IDD_DIRSELECT_FOLDER = 130;

// The photo viewer's first row, which chooses the folder shown.
inline constexpr char16_t kChooseThisFolder[] = u"현재 디렉토리 선택";

// What a program's chooser does differently.
struct DirSelectConfig {
    // Which rows are files (or whether every row is a folder, the folder chooser's first row
    // choosing the folder shown).
    enum class Rows { Files, FoldersOnly };
    // Which rows activation takes for files: those from the folder-row count on, those not
    // beginning with "[", or those of the remembered full paths (the folder and the name).
    enum class Activation { ByFolderCount, ByBracket, ByFilePaths };
    // The slider: followed while dragged to row pos × (n − 1) / 100; or read when released, to
    // row pos × n / 100 with the slider snapped to its ends; or to row pos × (n − 1) / 100.
    enum class Slider { Drag, ReleaseSnap, Release };
    // Storage changes: keys start timers that list again, or a watcher thread tells.
    enum class Storage { KeyTimers, Watcher };
    // The start folder: the nearest existing folder, or the folder as given.
    enum class Start { Nearest, AsGiven };

    UINT nResource = IDD_DIRSELECT;
    CString strTemplate = u"\\NAND Flash\\skin\\OzText\\fileselect.TPL";
    // The skin of the dialog (a program's own, with its custom controls); null: a plain CVelvix.
    std::function<CVelvix*(CWnd* host)> makeSkin;
    // Upper-case endings of the files listed (".TXT").
    std::vector<CString> fileEndings{u".TXT"};
    Rows rows = Rows::Files;
    Activation activation = Activation::ByFolderCount;
    Slider slider = Slider::Drag;
    Storage storage = Storage::KeyTimers;
    Start start = Start::Nearest;
    // Upper-case folder names never listed.
    std::vector<CString> hiddenNames;
    // The window: its visible part from (x, y) to the screen's corner.
    CRect rcWindow{451, 42, 451 + 800, 42 + 452};
    int nListHeightMargin = 21;
    int nListIndent = 10;
    // Command ids that run OK (IDOK among them when the dialog's default button counts).
    std::vector<UINT> okIds{IDC_DIRSELECT_OK, IDOK};
    bool bTapMovesSlider = true;
    bool bAudioOutput = true;
    bool bWaitDialog = true;
    // The list is filled during initialisation as well as at the first paint.
    bool bFillAtInit = false;
    // The folder shown when the caller gave none.
    CString strDefaultFolder = u"\\";
    // The delays of the key timers: disk in and out, card in and out.
    UINT nUsbInDelay = 2000, nUsbOutDelay = 2000, nSdInDelay = 1000, nSdOutDelay = 5000;
    // When a medium came in: the folder whose nearest existing folder is shown (given the folder
    // shown now); null keeps the folder shown.
    std::function<CString(const CString& shown)> mediumInFolder;

    // The text reader's chooser: folders and ".TXT" files; a medium that comes in brings back
    // the folder of the last file read.
    static DirSelectConfig ForText();
    // The photo viewer's folder chooser; a medium that comes in brings back the photo folder.
    static DirSelectConfig ForPhoto(std::function<CString()> photoFolder);
    // The video player's chooser of ".AVI", ".WMV" and ".MPG" files.
    static DirSelectConfig ForVideo();
    // The drawing program's chooser of ".EMF" files, which opens at the card and follows the
    // storage watcher.
    static DirSelectConfig ForDraw();
};

class DirSelectDlg : public CDialog {
public:
    explicit DirSelectDlg(DirSelectConfig config = DirSelectConfig::ForText(), CWnd* parent = nullptr);
    ~DirSelectDlg() override;

    // The chosen file's full path after IDOK; the folder shown in the folder chooser.
    CString GetPathName() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The folder to show for a path (see chooser::NearestExistingFolder); keeps the folder shown
    // when no parent holds an entry.
    void SetStartFolder(const CString& path);
    // "\" and the parents of the path, appended to the list; returns its size.
    static int SplitParentPaths(const CString& path, CStringArray& list);
    // Whether a folder of that upper-case name is never listed.
    BOOL IsHiddenFolder(const CString& upperName) const;

    CString m_strFolder;
    CString m_strPathName;
    CString m_strFilter = u"*.drx";
    int m_nFolderCount = 0;
    CSkinListBox* m_pList = nullptr;
    CVelvix* m_pSkin = nullptr;
    BOOL m_bSkinLoaded = FALSE;
    BOOL m_bListFilled = FALSE;
    int m_nCurrentSel = 0;
    int m_PrevButtom = -1;
    // For every file row in list order, the folder and the name (Activation::ByFilePaths).
    CStringArray m_FilePaths;

protected:
    const DirSelectConfig& Config() const { return m_config; }

    virtual void FillList();
    // The selected row's activation: a file ends the dialog, a folder row is entered or left.
    void OnDblclkDirList();
    void OnBtnUp();
    void OnBtnDown();
    void OnSliderChange(int position);
    void OnSelChangeDirList();

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnOzKeyDown(WPARAM key, LPARAM lParam);
    LRESULT OnStorageChange(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Ends the dialog with a file (or the folder) chosen.
    void Choose(const CString& path);
    void SelectRow(int row);
    CSkinSlider* Slider();
    int SelectedRow();
    void DeleteSkin();
    void StopWatcher();

    DirSelectConfig m_config;
    bool m_bWatching = false;
};
