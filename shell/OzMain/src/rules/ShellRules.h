// The shell's rules that need no window: which programs close before which start, the list the
// recovery restores, and the ranges the handlers accept. Kept apart so they can be tested alone.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ozmain {

// Ids a program may be started by (0 closes everything and starts nothing).
inline constexpr int kFirstRunnableApp = 0;
inline constexpr int kLastRunnableApp = 11;
// Ids that name a program of the stack in the protocol's messages (12: the launcher bar).
inline constexpr int kLastProtocolApp = 12;
inline constexpr int kServiceCloseAll = 14;

inline bool IsRunnableApp(int id) { return id >= kFirstRunnableApp && id <= kLastRunnableApp; }
inline bool IsProtocolApp(int id) { return id >= 0 && id <= kLastProtocolApp; }

// The programs that must be closed, in this order, before `id` starts (nothing for an id
// outside 0..11).
std::span<const int> ConflictRow(int id);

// StartMode: where the list of programs to restore after a restart comes from.
inline constexpr uint32_t kStartModeMenu = 0;
inline constexpr uint32_t kStartModeStored = 1;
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

// The home-menu position of a program as the menu shows it after the program exits
// (position 7, the extra menu, for every program above 6).
inline int MenuPositionOfApp(int id) { return id > 6 ? 7 : id; }

}  // namespace ozmain
