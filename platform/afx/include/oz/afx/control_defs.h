// The constants and structures of the system's window classes ("STATIC", "BUTTON", "EDIT",
// "LISTBOX") and of dialogs. Values the programs fix are kept; the others are this platform's own.
#pragma once

#include "oz/base/types.h"

// ---- Dialog results and standard command ids --------------------------------------------------
#define IDOK 1
// These are the results dialogs and message boxes return; IDOK and IDCANCEL also serve as standard
// command ids.
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// MessageBox types (AfxMessageBox)
#define MB_OK 0x00000000u
// The buttons take the low four bits and the icons the bits above them, so one of each is combined
// with |, as in MB_OKCANCEL | MB_ICONEXCLAMATION = 0x31.
#define MB_OKCANCEL 0x00000001u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONSTOP 0x00000010u

// ---- Static styles ------------------------------------------------------------------------------
#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
// SS_BITMAP sits in the same low bits as the alignment values, so OR-ing it with SS_CENTER (0x1)
// would give 0xF, a different value.
#define SS_BITMAP 0x0000000Eu
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
// Same value as BN_CLICKED.
#define STN_CLICKED 0

// ---- Button styles and notifications -----------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_OWNERDRAW 0x0000000Bu
// The button type is a value in the low four bits, not a flag. Test (style & BS_TYPEMASK) ==
// BS_OWNERDRAW rather than style & BS_OWNERDRAW, since 0xB shares bits with BS_CHECKBOX and
// BS_AUTOCHECKBOX.
#define BS_TYPEMASK 0x0000000Fu
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u
#define BM_GETSTATE 0x00F2u
#define BM_SETSTATE 0x00F3u
// BST_UNCHECKED and BST_CHECKED are check states; BST_PUSHED is a separate bit that can be set
// alongside them.
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_PUSHED 4

// ---- Edit styles, messages and notifications ----------------------------------------------------
#define ES_LEFT 0x00000000u
#define ES_CENTER 0x00000001u
#define ES_RIGHT 0x00000002u
#define ES_MULTILINE 0x00000004u
#define ES_AUTOHSCROLL 0x00000080u
#define ES_READONLY 0x00000800u
#define ES_NUMBER 0x00002000u
#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_REPLACESEL 0x00C2u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETREADONLY 0x00CFu
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// ---- List box styles, messages and notifications ------------------------------------------------
#define LBS_NOTIFY 0x0001u
#define LBS_SORT 0x0002u
#define LBS_NOREDRAW 0x0004u
#define LBS_MULTIPLESEL 0x0008u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LBS_USETABSTOPS 0x0080u
#define LBS_NOINTEGRALHEIGHT 0x0100u
// The macro expands where it is used, so WS_VSCROLL and WS_BORDER need to be defined only at that
// point.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ADDSTRING 0x0180u
#define LB_INSERTSTRING 0x0181u
#define LB_DELETESTRING 0x0182u
#define LB_RESETCONTENT 0x0184u
#define LB_SETSEL 0x0185u
#define LB_SETCURSEL 0x0186u
#define LB_GETSEL 0x0187u
#define LB_GETCURSEL 0x0188u
#define LB_GETTEXT 0x0189u
#define LB_GETTEXTLEN 0x018Au
#define LB_GETCOUNT 0x018Bu
#define LB_SELECTSTRING 0x018Cu
#define LB_GETTOPINDEX 0x018Eu
#define LB_FINDSTRING 0x018Fu
#define LB_SETTOPINDEX 0x0197u
#define LB_GETITEMRECT 0x0198u
#define LB_GETITEMDATA 0x0199u
#define LB_SETITEMDATA 0x019Au
#define LB_SETITEMHEIGHT 0x01A0u
#define LB_GETITEMHEIGHT 0x01A1u
#define LB_FINDSTRINGEXACT 0x01A2u
#define LB_ITEMFROMPOINT 0x01A9u
#define LB_OKAY 0
// LB_ERR and LB_ERRSPACE are negative returns, distinct from any valid index.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// Same value as LB_ERRSPACE.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- Owner drawing --------------------------------------------------------------------------------
#define ODT_LISTBOX 2u
#define ODT_BUTTON 4u
#define ODT_STATIC 5u

// Bits of DRAWITEMSTRUCT::itemAction.
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u

// Bits of DRAWITEMSTRUCT::itemState.
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u

// Handed to owner-drawn controls; CtlType takes one of the ODT_ values above.
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;
using PDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;
using PMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// ---- Class names ----------------------------------------------------------------------------------
#define WC_STATIC u"STATIC"
#define WC_BUTTON u"BUTTON"
#define WC_EDIT u"EDIT"
#define WC_LISTBOX u"LISTBOX"
// The class of every dialog window.
#define WC_DIALOG u"Dialog"

// ---- Scrolling (WM_VSCROLL codes) ------------------------------------------------------------------
#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
