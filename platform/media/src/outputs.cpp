#include <mutex>

#include "oz/media/outputs.h"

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
    if (slot.provider == nullptr) slot.provider = std::make_shared<NullOutputProvider>();
    return slot.provider;
}

}  // namespace oz::media
