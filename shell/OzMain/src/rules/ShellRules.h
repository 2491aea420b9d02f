// The shell's rules that need no window: which programs close before which start, the list the
// recovery restores, and the ranges the handlers accept. Kept apart so they can be tested alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "AppVocabulary.h"

namespace ozmain {

// Ids a program may be started by (APP_MAIN closes everything and starts nothing).
inline constexpr int kFirstRunnableApp = APP_MAIN;
inline constexpr int kLastRunnableApp = APP_CALC;

inline bool IsRunnableApp(int id) { return id >= kFirstRunnableApp && id <= kLastRunnableApp; }

// The programs that must be closed, in this order, before `id` starts (nothing for an id
// outside 0..11).
std::span<const int> ConflictRow(int id);

// StartMode: where the list of programs to restore after a restart comes from.
inline constexpr uint32_t kStartModeMenu = 0;
inline constexpr uint32_t kStartModeStored = 1;
inline constexpr uint32_t kStartModeNavi = 2;
inline constexpr uint32_t kStartModeDmb = 3;
inline constexpr uint32_t kStartModeNaviDmb = 4;

// The programs to restore, bottom of the stack first: for StartMode 1 the stored stack text
// (read as every program reads it: a damaged entry is dropped, a repeated one counted once),
// else the fixed list of the mode (none for 0 and for modes the settings program never writes).
// The shell itself and the settings program are never restored.
std::vector<int> RecoveryList(uint32_t startMode, std::u16string_view storedState);

// Range checks of values that arrive in messages or are read from the store.
inline constexpr int kBrightnessLevels = 5;
inline constexpr int kDefaultBrightnessLevel = 4;
inline constexpr int kWallpapers = 4;
inline bool IsBrightnessLevel(int64_t level) { return level >= 0 && level < kBrightnessLevels; }
inline bool IsWallpaper(int64_t index) { return index >= 0 && index < kWallpapers; }

// PipMode 2 and 5: the program stays visible in front of the navigation program.
inline bool IsPipMode(int mode) { return mode == 2 || mode == 5; }

// ---- The home menu ---------------------------------------------------------------------------
// Its buttons, numbered by the skin's template (OzMain.tpl): one a program, one the extra menu,
// and the mode button at the top left.
inline constexpr int kMenuButtonPhoto = 1000;
inline constexpr int kMenuButtonVideo = 1001;
inline constexpr int kMenuButtonAudio = 1002;
inline constexpr int kMenuButtonNavi = 1003;
inline constexpr int kMenuButtonDmb = 1004;
inline constexpr int kMenuButtonSetup = 1005;
inline constexpr int kMenuButtonExtra = 1006;
inline constexpr int kMenuButtonMode = 1016;
// The buttons that start a program or open the extra menu: a run, and each can be dragged.
inline constexpr int kFirstMenuButton = kMenuButtonPhoto;
inline constexpr int kLastMenuButton = kMenuButtonExtra;

// Its positions 1 ... 7, in the order the keys step through them, and the program each starts
// (entry 0 unused). Position 7 is the extra menu's: it stands for APP_VIDEOIN, for which the
// shell opens the extra menu.
inline constexpr int kFirstMenuPosition = 1;
inline constexpr int kMenuPositionExtra = 7;
inline constexpr AppId kMenuPositionApps[kMenuPositionExtra + 1] = {
    APP_MAIN, APP_NAVI, APP_DMB, APP_AUDIO, APP_VIDEO, APP_PHOTO, APP_SETUP, APP_VIDEOIN,
};
// The program of a position 1 ... 7; any other number is passed on as it stands, for the checks
// after it to refuse.
constexpr AppId AppOfMenuPosition(int position)
{
    return position >= kFirstMenuPosition && position <= kMenuPositionExtra ? kMenuPositionApps[position] : position;
}
// The selection holds a position while the menu shows and the id of the program in front while
// it does not, folded back to a position when the menu shows again (MenuPositionOfApp): that
// holds only while each position carries its program's id.
static_assert([] {
    for (int position = kFirstMenuPosition; position <= kMenuPositionExtra; ++position)
        if (AppOfMenuPosition(position) != position) return false;
    return true;
}());

// The selection after a tap on the extra button (drawn on position 7): the shell opens the extra
// menu for it as for APP_VIDEOIN.
inline constexpr int kExtraMenuTapped = 13;

// The home-menu position of a program as the menu shows it after the program exits
// (position 7, the extra menu, for every program of the extra menu).
constexpr int MenuPositionOfApp(int id) { return id >= APP_VIDEOIN ? kMenuPositionExtra : id; }

}  // namespace ozmain
