#include "oz/media/live_feed.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <variant>

#include "oz/air/tuner_view.h"
#include "oz/kernel/device.h"
#include "oz/kernel/files.h"
#include "oz/kernel/handles.h"
#include "oz/kernel/unit.h"

namespace oz::media {

namespace {

struct TunerSlot {
    std::mutex lock;
    LiveTuneSource replacement;
    // The air last read, kept while the tuner names the same folder and generation, so that a
    // source polling the tuner reads the description again only when something changed.
    std::string folder;
    uint32_t generation = 0;
    std::optional<air::Air> air;
    // The view last asked for, given again while the same unit's tuner page shows its generation.
    std::optional<air::TunerView> view;
    const air::TunerPage* viewPage = nullptr;
};

TunerSlot& Slot()
{
    static TunerSlot slot;
    return slot;
}

std::optional<air::TunerView> AskTuner()
{
    HANDLE tuner = CreateFileW(u"DMB1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (tuner == INVALID_HANDLE_VALUE) return std::nullopt;
    air::TunerView view;
    DWORD returned = 0;
    const BOOL ok = DeviceIoControl(tuner, air::kIoctlTunerView, nullptr, 0, &view, sizeof view, &returned, nullptr);
    CloseHandle(tuner);
    if (!ok || returned != sizeof view) return std::nullopt;
    view.airFolder[sizeof view.airFolder - 1] = 0;
    return view;
}

// The tuner's view: the one last asked for while the unit's page says it is still the view, else
// unitd's. Each unit's page has a mapping of its own, so a view of another unit (a test's unit
// before this one, a unit started again) is never taken for this one's.
std::optional<air::TunerView> CurrentView(TunerSlot& slot)
{
    const auto* page = static_cast<const air::TunerPage*>(kernel::MapBoardPage(
        air::kTunerPageName, sizeof(air::TunerPage), air::kTunerPageMagic, air::kTunerPageVersion));
    const uint32_t generation =
        page != nullptr ? std::atomic_ref<const uint32_t>(page->generation).load(std::memory_order_acquire) : 0;
    {
        std::lock_guard guard(slot.lock);
        if (page != nullptr && slot.view && slot.viewPage == page && slot.view->generation == generation)
            return slot.view;
    }
    auto view = AskTuner();
    std::lock_guard guard(slot.lock);
    slot.view = view;
    slot.viewPage = page;
    return view;
}

const air::Service* Selected(const air::Air& air, const air::TunerView& view)
{
    const auto block = air::BlockIndexOf(view.frequency);
    if (!block) return nullptr;
    const air::Ensemble* ensemble = air.AtBlock(*block);
    if (ensemble == nullptr) return nullptr;
    for (const air::Service& service : ensemble->services)
        if (static_cast<uint32_t>(service.kind) == view.serviceKind && service.subchannel == view.subchannel)
            return &service;
    return nullptr;
}

LiveTune TuneFromTuner(TunerSlot& slot)
{
    LiveTune tune;
    const auto view = CurrentView(slot);
    if (!view) return tune;
    tune.tuned = view->frequency != 0;
    tune.generation = view->generation;
    tune.level = view->level;
    if (view->frequency == 0 || view->serviceKind == 0 || view->airFolder[0] == 0) return tune;
    std::lock_guard guard(slot.lock);
    if (!slot.air || slot.folder != view->airFolder || slot.generation != view->generation) {
        slot.folder = view->airFolder;
        slot.generation = view->generation;
        auto loaded = air::LoadAir(slot.folder);
        if (auto* good = std::get_if<air::Air>(&loaded))
            slot.air = std::move(*good);
        else
            slot.air.reset();
    }
    if (!slot.air || tune.level < air::kLevelReceived) return tune;
    if (const air::Service* service = Selected(*slot.air, *view)) tune.service = *service;
    return tune;
}

}  // namespace

LiveTune CurrentLiveTune()
{
    TunerSlot& slot = Slot();
    LiveTuneSource replacement;
    {
        std::lock_guard guard(slot.lock);
        replacement = slot.replacement;
    }
    if (replacement) return replacement();
    return TuneFromTuner(slot);
}

void SetLiveTuneSource(LiveTuneSource source)
{
    TunerSlot& slot = Slot();
    std::lock_guard guard(slot.lock);
    slot.replacement = std::move(source);
}

}  // namespace oz::media
