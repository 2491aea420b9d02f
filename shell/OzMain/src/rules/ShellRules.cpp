/*
 * Answers two questions the shell needs without a window: which programs to close, in order,
 * before a given id starts, and which programs to restore after a restart. ConflictRow is a
 * bounds-checked lookup into a fixed table. RecoveryList picks a source list by start mode, then
 * filters it.
 */
#include "ShellRules.h"

#include "AppState.h"

#include <algorithm>
#include <array>

namespace ozmain {
namespace {

// Row APP_MAIN closes everything, in the order the photo viewer first and the calculator last.
constexpr int kCloseAll[] = {APP_PHOTO,   APP_VIDEO, APP_AUDIO, APP_NAVI, APP_DMB, APP_SETUP,
                             APP_VIDEOIN, APP_FILE,  APP_TEXT,  APP_DRAW, APP_CALC};
constexpr int kBeforeNavi[] = {APP_SETUP};
constexpr int kBeforeDmb[] = {APP_AUDIO, APP_VIDEO, APP_SETUP, APP_VIDEOIN};
constexpr int kBeforeAudio[] = {APP_VIDEO, APP_DMB, APP_SETUP, APP_VIDEOIN};
constexpr int kBeforeVideo[] = {APP_AUDIO, APP_DMB, APP_SETUP, APP_PHOTO, APP_VIDEOIN};
constexpr int kBeforePhoto[] = {APP_VIDEO, APP_DMB, APP_SETUP};
constexpr int kBeforeVideoIn[] = {APP_AUDIO, APP_DMB, APP_SETUP, APP_VIDEO};

// Indexed by the AppId to start.
constexpr std::array<std::span<const int>, kLastRunnableApp + 1> kConflicts = {
    kCloseAll, kBeforeNavi, kBeforeDmb, kBeforeAudio, kBeforeVideo, kBeforePhoto, {}, kBeforeVideoIn, {}, {}, {}, {}};

}  // namespace

std::span<const int> ConflictRow(int id)
{
    if (!IsRunnableApp(id)) return {};
    // Entries 6 and 8 to 11 are empty spans, so starting those ids closes nothing.
    return kConflicts[static_cast<size_t>(id)];
}

std::vector<int> RecoveryList(uint32_t startMode, std::u16string_view storedState)
{
    std::vector<int> listed;
    switch (startMode) {
    case kStartModeStored: listed = ReadAppState(storedState); break;
    case kStartModeNavi: listed = {APP_NAVI}; break;
    case kStartModeDmb: listed = {APP_DMB}; break;
    case kStartModeNaviDmb: listed = {APP_NAVI, APP_DMB}; break;
    // Mode 0 and any unknown mode restore nothing.
    default: return {};
    }
    std::vector<int> list;
    for (const int id : listed) {
        // Drops the shell (below APP_NAVI), the settings program and ids past the last runnable
        // one.
        if (id < APP_NAVI || id > kLastRunnableApp || id == APP_SETUP) continue;
        // Keeps only the first occurrence: a listed 1, 2, 1 gives 1, 2.
        if (std::find(list.begin(), list.end(), id) != list.end()) continue;
        list.push_back(id);
    }
    return list;
}

}  // namespace ozmain
