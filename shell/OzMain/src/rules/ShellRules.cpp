#include "ShellRules.h"

#include "AppState.h"

#include <algorithm>
#include <array>

namespace ozmain {
namespace {

// Row 0 closes everything, in the order the photo viewer first and the calculator last.
constexpr int kCloseAll[] = {5, 4, 3, 1, 2, 6, 7, 8, 9, 10, 11};
constexpr int kBeforeNavi[] = {6};
constexpr int kBeforeDmb[] = {3, 4, 6, 7};
constexpr int kBeforeAudio[] = {4, 2, 6, 7};
constexpr int kBeforeVideo[] = {3, 2, 6, 5, 7};
constexpr int kBeforePhoto[] = {4, 2, 6};
constexpr int kBeforeVideoIn[] = {3, 2, 6, 4};

constexpr std::array<std::span<const int>, 12> kConflicts = {
    kCloseAll, kBeforeNavi, kBeforeDmb, kBeforeAudio, kBeforeVideo, kBeforePhoto,
    {},        kBeforeVideoIn, {},      {},           {},           {}};

constexpr int kSettingsApp = 6;

}  // namespace

std::span<const int> ConflictRow(int id)
{
    if (!IsRunnableApp(id)) return {};
    return kConflicts[static_cast<size_t>(id)];
}

std::vector<int> RecoveryList(uint32_t startMode, std::u16string_view storedState)
{
    std::vector<int> listed;
    switch (startMode) {
    case kStartModeStored: listed = ReadAppState(storedState); break;
    case 2: listed = {1}; break;
    case 3: listed = {2}; break;
    case kStartModeNaviDmb: listed = {1, 2}; break;
    default: return {};
    }
    std::vector<int> list;
    for (const int id : listed) {
        if (id < 1 || id > kLastRunnableApp || id == kSettingsApp) continue;
        if (std::find(list.begin(), list.end(), id) != list.end()) continue;
        list.push_back(id);
    }
    return list;
}

}  // namespace ozmain
