// The program's resources by id (its dialog templates and its icons), and dialog units.
#include <map>
#include <mutex>

#include "oz/afx/dialog.h"
#include "oz/afx/winapp.h"

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// Nodes of a map never move, so a found template stays valid while the program runs.
std::map<UINT, AFX_DLGTEMPLATE>& Table()
{
    static std::map<UINT, AFX_DLGTEMPLATE> table;
    return table;
}

// The same for an icon: its node's value is its handle while the program runs.
std::map<UINT, int>& Icons()
{
    static std::map<UINT, int> icons;
    return icons;
}

}  // namespace

BOOL AfxRegisterIconResource(UINT id)
{
    std::lock_guard guard(Lock());
    Icons().try_emplace(id, 0);
    return TRUE;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    std::lock_guard guard(Lock());
    const auto it = Icons().find(id);
    return it == Icons().end() ? nullptr : reinterpret_cast<HICON>(&it->second);
}

BOOL AfxRegisterDialogTemplate(const AFX_DLGTEMPLATE& dialogTemplate)
{
    std::lock_guard guard(Lock());
    Table().insert_or_assign(dialogTemplate.id, dialogTemplate);
    return TRUE;
}

const AFX_DLGTEMPLATE* AfxFindDialogTemplate(UINT id)
{
    std::lock_guard guard(Lock());
    const auto it = Table().find(id);
    return it == Table().end() ? nullptr : &it->second;
}

AFX_DLGTEMPLATE AfxDefaultDialogTemplate(UINT id)
{
    return AFX_DLGTEMPLATE{id, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 480, u"", nullptr, 0, {}};
}

RECT AfxDialogUnitsToPixels(const AFX_DLGTEMPLATE& dialogTemplate, const RECT& units)
{
    if (!dialogTemplate.fontFace) return units;
    // The base units are the template font's average character width and its height.
    HDC dc = ::CreateCompatibleDC(nullptr);
    HFONT font = ::CreateFont(-((dialogTemplate.fontPoints * 96 + 36) / 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                              DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, 0, dialogTemplate.fontFace);
    HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRIC metrics{};
    ::GetTextMetrics(dc, &metrics);
    ::SelectObject(dc, old);
    ::DeleteObject(font);
    ::DeleteDC(dc);
    const int baseX = metrics.tmAveCharWidth > 0 ? static_cast<int>(metrics.tmAveCharWidth) : 8;
    const int baseY = metrics.tmHeight > 0 ? static_cast<int>(metrics.tmHeight) : 16;
    return RECT{units.left * baseX / 4, units.top * baseY / 8, units.right * baseX / 4, units.bottom * baseY / 8};
}
