// The words every program of the unit shares: application numbers, their window names and
// program files, the names of the popups one program looks up in another, the registered message
// names (listed in OzMessages.def), the values of the settings store (listed in OzSettings.def),
// the codes carried by AUDIOUPDATE and KEYDOWN, the start arguments and the navigation program's
// fixed messages. No window header: parsers, fuzz targets and tests use it alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// ---- Applications ---------------------------------------------------------------------------
using AppId = int32_t;

enum : AppId {
    APP_MAIN = 0,
    APP_NAVI = 1,
    APP_DMB = 2,
    APP_AUDIO = 3,
    APP_VIDEO = 4,
    APP_PHOTO = 5,
    APP_SETUP = 6,
    APP_VIDEOIN = 7,
    APP_FILE = 8,
    APP_TEXT = 9,
    APP_DRAW = 10,
    APP_CALC = 11,
    APP_RUN = 12,
    // Only a request code of APP_EXECUTE: close every program.
    APP_SERVICE_CLOSE_ALL = 14,
};

// Entries of AppWindowNames: 0 ... 12.
inline constexpr AppId APP_COUNT = 13;

// The main window name of each AppId, indexed by it.
extern const char16_t* const AppWindowNames[APP_COUNT];

// True for 0 ... 12, the ids that index the tables. Ids from another program are checked
// with it before they index anything.
constexpr bool IsKnownAppId(AppId id) { return id >= 0 && id < APP_COUNT; }
// True for 1 ... 11, the programs the application stack can hold and the shell can run.
constexpr bool IsStackAppId(AppId id) { return id >= APP_NAVI && id <= APP_CALC; }

// The window name of an id; empty outside 0 ... 12.
std::u16string_view AppWindowName(AppId id);
// The program file of an id: "\SDMMC Card\Rivor\Rivor.exe" for 1, "\NAND Flash\OzDMB.exe" for
// 2, else "\NAND Flash\<window name>.exe". Empty outside 0 ... 12.
std::u16string AppExePath(AppId id);
// The id of a window name (exact, case-sensitive); 0 for any other name, "OzRun" included.
AppId GetAppIdByWindowName(std::u16string_view name);

inline constexpr char16_t kVideoWindowName[] = u"VUDARU";  // OzVideo's playing window
// The window that stands for a program while it is on top: its main window, but the video
// player's playing window "VUDARU" for 4, as that is the one in front while it plays. Empty
// outside 0 ... 12.
std::u16string_view AppFrontWindowName(AppId id);
inline constexpr char16_t kTpegShellName[] = u"TPEGSHELL";
inline constexpr char16_t kVolumeWindowName[] = u"OzVol";

// ---- Popup window names other programs look up ----------------------------------------------
// OzUtil's message box, one in the whole unit; the shell and the players find it to close it or
// hand it keys.
inline constexpr char16_t kMessageBoxWindowName[] = u"OzMessage";
// The chooser's dialog; the shell closes it before a program starts and before the rear view,
// the programs that open one hand it keys or close it.
inline constexpr char16_t kDirSelectWindowName[] = u"OzSelectDlg";
// OzPhoto's slide show; the shell hands it the OK key, the photo viewer reloads and closes it.
inline constexpr char16_t kSlideShowWindowName[] = u"SlideDlg";
// OzRun's screen control popup; the shell routes keys to it, a second OzRun raises it.
inline constexpr char16_t kLcdControlWindowName[] = u"OzLCDControl";
// OzUtil's progress bar; while one is up the shell starts no program and OzVideo puts off the
// rear view.
inline constexpr char16_t kProgressWindowName[] = u"progress";
// OzText's colour dialog; the shell closes it before a program starts, the option dialog hands
// it keys, the reader closes it.
inline constexpr char16_t kColorSelectWindowName[] = u"colorselect";
// OzText's option dialog; the shell closes it before a program starts, the reader hands it keys
// and closes it.
inline constexpr char16_t kTextOptionWindowName[] = u"option";
// A play list window the shell closes before a program starts; no program here opens one.
inline constexpr char16_t kPlayListWindowName[] = u"OzPlayList";
// The shell's extra menu; the shell's key handling finds it by name.
inline constexpr char16_t kExtraWindowName[] = u"extra";

// ---- Start arguments ------------------------------------------------------------------------
inline constexpr char16_t kArgRecovery[] = u"RECOVERY";
inline constexpr char16_t kArgMultiMode[] = u"MULTIMODE";
inline constexpr char16_t kArgBackView[] = u"4";

// ---- Settings -------------------------------------------------------------------------------
// True when two spellings name one section of the settings store, which folds ASCII letters to
// one case and compares every other unit as it is.
constexpr bool IsSameSettingsSection(const char16_t* a, const char16_t* b)
{
    const auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

// One value of the settings store (listed in OzSettings.def): its section, spelled as its programs
// pass it (the upper-case spelling where some pass another), and its name.
struct OzSetting {
    const char16_t* section;
    const char16_t* name;

    // The same value under another spelling of its section, for a program that has always passed
    // that one. A spelling of another section does not compile.
    consteval OzSetting In(const char16_t* spelling) const
    {
        if (!IsSameSettingsSection(section, spelling)) throw "a spelling of another section";
        return {spelling, name};
    }
};

#define OZ_SETTINGS_SECTION(NAME, spelling) inline constexpr char16_t SETTINGS_SECTION_##NAME[] = spelling;
#define OZ_SETTING(NAME, SECTION, name, meaning) \
    inline constexpr OzSetting SETTING_##NAME{SETTINGS_SECTION_##SECTION, name};
#include "OzSettings.def"
#undef OZ_SETTING
#undef OZ_SETTINGS_SECTION

// The picture-in-picture values of the programs that show their picture in a window over
// another: its mode (read by the shell to order the stack), and the window's corner and size
// (kept by the picture's window). Each as its programs spell it.
struct PipSettings {
    AppId app;
    OzSetting mode;
    OzSetting corner;
    OzSetting size;
};
inline constexpr PipSettings kPipSettings[] = {
    {APP_DMB, SETTING_DMB_PIPMODE, SETTING_DMB_PIPPOS, SETTING_DMB_REDUCESTEP},
    {APP_VIDEO, SETTING_VIDEO_PIPMODE, SETTING_VIDEO_PIPPOS, SETTING_VIDEO_REDUCESTEP},
    {APP_VIDEOIN, SETTING_VIDEOIN_PIPMODE, SETTING_VIDEOIN_PIPPOS, SETTING_VIDEOIN_REDUCESTEP},
};
// A row's three values lie in one program's section: the shell and the picture window read one
// program's picture.
static_assert([] {
    for (const PipSettings& row : kPipSettings)
        if (!IsSameSettingsSection(row.mode.section, row.corner.section) ||
            !IsSameSettingsSection(row.mode.section, row.size.section))
            return false;
    return true;
}());
// The row of `app`; null for a program without a picture window.
constexpr const PipSettings* PipSettingsOf(AppId app)
{
    for (const PipSettings& row : kPipSettings)
        if (row.app == app) return &row;
    return nullptr;
}

// ---- AUDIOUPDATE wParam ---------------------------------------------------------------------
enum AudioUpdateType : int32_t {
    AUDIO_UPDATE_VOLUME = 0,
    AUDIO_UPDATE_EARPHONE = 1,
    AUDIO_UPDATE_OUTPUT = 2,
    AUDIO_UPDATE_MUTE = 3,
};

// ---- KEYDOWN wParam -------------------------------------------------------------------------
enum OzKeyCode : int32_t {
    OZKEY_ENTER = 13,
    OZKEY_UP = 38,
    OZKEY_DOWN = 40,
    OZKEY_NUM0 = 96,
    OZKEY_NUM9 = 105,
    OZKEY_USB_IN = 117,
    OZKEY_USB_OUT = 118,
    OZKEY_DMB = 125,
    OZKEY_OK = 126,
    OZKEY_SCAN = 127,
    OZKEY_BACK = 128,
    OZKEY_SD_IN = 130,
    OZKEY_SD_OUT = 131,
    OZKEY_BACKVIEW_ON = 133,
    OZKEY_F23 = 134,
    OZKEY_BACKVIEW_OFF = 135,
    OZKEY_BACKVIEW_YIELDED = 153,
};

// ---- Registered message names ---------------------------------------------------------------
#define OZ_APP_MESSAGE(NAME, name, sender, receiver, parameters) inline constexpr char16_t OZMSG_##NAME[] = name;
#include "OzMessages.def"
#undef OZ_APP_MESSAGE

// ---- The navigation program's fixed window messages -----------------------------------------
inline constexpr uint32_t NAVI_MESSAGE = 8590;  // WM_USER + 7566
inline constexpr uint32_t NIP_MESSAGE = 8599;
inline constexpr uint32_t NAVI_MULTIMODE_REQ = 8587;

// wParam of NAVI_MESSAGE.
enum NaviEvent : uint32_t {
    NAVI_SOUND_END = 0,
    NAVI_SOUND_START = 1,
    NAVI_EXIT = 10,
    MULTIMODE_MSG = 30,
    NAVI_LOAD_END = 1013,
    NAVI_LOAD_START = 0x100003EC,
};

// lParam of MULTIMODE_MSG.
enum MultiModeArg : int32_t {
    MULTIMODE_LEAVE = 0,
    MULTIMODE_ENTER = 1,
    MULTIMODE_PUT_AWAY = 10,
    MULTIMODE_SHOW_TOP = 11,
};

// The navigation program's private keys, posted to "Rivor" with WM_KEYUP.
enum NaviPrivateKey : uint32_t {
    NAVIKEY_C1 = 0xC1,
    NAVIKEY_C2 = 0xC2,
    NAVIKEY_C3 = 0xC3,
    NAVIKEY_C4 = 0xC4,
    NAVIKEY_CLOSE = 0xC7,
    NAVIKEY_C8 = 0xC8,
};

// The shell's codes for the keys it sends the navigation program (SendNaviKey): 0 ... 9 are its
// digit keys.
enum NaviKeyCode : int32_t {
    NAVIKEYCODE_CLOSE = -1,
    NAVIKEYCODE_SELECT = 5,
};
