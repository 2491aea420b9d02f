#include <mutex>

#include "oz/media/outputs.h"
#include "unit_audio_output.h"

namespace oz::media {

namespace {

struct ProviderSlot {
    std::mutex lock;
    std::shared_ptr<OutputProvider> provider;
};

ProviderSlot& Slot()
{
    static ProviderSlot slot;
    return slot;
}

}  // namespace

void SetOutputProvider(std::shared_ptr<OutputProvider> provider)
{
    ProviderSlot& slot = Slot();
    std::lock_guard guard(slot.lock);
    slot.provider = std::move(provider);
}

std::shared_ptr<OutputProvider> GetOutputProvider()
{
    ProviderSlot& slot = Slot();
    std::lock_guard guard(slot.lock);
    if (slot.provider != nullptr) return slot.provider;
    // A process on a unit plays through it; elsewhere (no unit yet, or none at all) nothing is
    // kept, so that a unit started later is found by the next renderer.
    if (!UnitSoundReachable()) return std::make_shared<NullOutputProvider>();
    slot.provider = std::make_shared<UnitOutputProvider>();
    return slot.provider;
}

}  // namespace oz::media
