// Velvix, the skin library: a skinned screen read from its template, drawn from its pictures
// and driven by the host window's mouse messages. This is the only header a caller includes.
#pragma once

#include <optional>
#include <vector>

#include "ozafx.h"
#include "velvix/SkinRegion.h"
#include "velvix/SkinTemplate.h"
#include "velvix/SkinTokenizer.h"

// The skin of one host window. The program makes one per skinned window, loads one template
// into it, and deletes it when the host is destroyed.
class CVelvix {
public:
    explicit CVelvix(CWnd* host);
    // Virtual (the device's was not) so that a program's own skin may be deleted through either
    // pointer.
    virtual ~CVelvix();
    CVelvix(const CVelvix&) = delete;
    CVelvix& operator=(const CVelvix&) = delete;

    // Reads the template line by line: a paper line sizes the host, control lines make the
    // controls in template order. False (and "[VELVIX]Load file exception" in the debug output)
    // when the file cannot be opened or read; what was read before a failure stays.
    bool Load(LPCWSTR path);

    CRect& GetRect() { return m_rcPaper; }
    bool IsModified() const { return m_bModified; }

    // After a drag: writes the template again with every button line at its button's current
    // rectangle, through "<path>.tmp" that is then copied over the template. Does nothing while
    // no button was dropped. A failure leaves the template as it was and the flag set.
    void SaveButtonPosition(const CString& path);

    // folder + "\" + name; no '\' is added when the folder is empty or ends with one, or the
    // name is empty or begins with one.
    static CString MergePath(const CString& folder, const CString& name);

protected:
    // The window region of the paper from "<background path>.rgn", once the background picture
    // is in. A missing file, or one that is refused, leaves the host rectangular (no region),
    // never with an empty region that would hide it. True when the host got a region.
    bool LoadPaperRegion();

    // ---- The paper ----------------------------------------------------------------------------
    CRect m_rcPaper;
    int m_nBackRed = 0;
    int m_nBackGreen = 0;
    int m_nBackBlue = 0;
    int m_bRegion = 0;
    CString m_strBackName;
    CString m_strFolder;
    CString m_strPressedName;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CBitmap m_bmpBuffer;
    CBitmap m_bmpBack;
    CBitmap m_bmpPressed;
    CBitmap m_bmpOverlay;
    int m_nPicWidth = 0;
    int m_nPicHeight = 0;
    int m_nOverlayWidth = 0;
    int m_nOverlayHeight = 0;
    CWnd* m_pHost;
    // The control lines in template order; index 0 is the top of the z-order and is hit first.
    std::vector<SkinControlLine> m_arrControlLines;
    CRgn m_rgnPaper;
    bool m_bModified = false;
    bool m_bOverlay = false;
    CString m_strPath;

private:
    CString GetHeaderFromString(CString& line);
    int FromString(const CString& line);
    int LoadButton(CString& line);
    int LoadList(CString& line);
    int LoadSlider(CString& line);
    int LoadCustom(CString& line);
    int GetButtonFromString(CString& line, double& left, double& top, double& right, double& bottom,
                            CString& title, CString& text2, int& reserved, unsigned long& id,
                            unsigned long& red, unsigned long& green, unsigned long& blue, CString& normal,
                            CString& pushed, CString& disabled, unsigned long& lucid, CString& move);

    // The rectangle the writer gives the button lines of that id: the first button of the id in
    // z-order, or nothing (and the lookup's debug message) when there is none.
    std::optional<CRect> CurrentButtonRect(unsigned long id) const;
};
