/*
 * Reads the settings board page's generation, returning it together with the page, or nothing when
 * the page cannot be mapped.
 */
#include <atomic>
#include <cstddef>

#include "oz/kernel/unit.h"
#include "oz/unit/setting_layout.h"

namespace oz::kernel {

namespace {

namespace settings = unit::settings;

// MapBoardPage checks these fields through BoardPageHead's offsets.
static_assert(offsetof(settings::Page, magic) == offsetof(BoardPageHead, magic) &&
              offsetof(settings::Page, version) == offsetof(BoardPageHead, version) &&
              offsetof(settings::Page, serverPid) == offsetof(BoardPageHead, serverPid));

}  // namespace

std::optional<SettingsMark> CurrentSettingsMark()
{
    const auto* page = static_cast<const settings::Page*>(
        MapBoardPage(settings::kPageFileName, sizeof(settings::Page), settings::kPageMagic, settings::kPageVersion));
    if (!page) return std::nullopt;
    // The acquire load keeps later reads through page from moving before it.
    return SettingsMark{page, std::atomic_ref<const uint32_t>(page->generation).load(std::memory_order_acquire)};
}

}  // namespace oz::kernel
