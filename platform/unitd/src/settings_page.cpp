/*
 * Creates the settings page through CreatePageFile, then moves its 32-bit generation counter by
 * one for each changed value, wrapping past its top.
 */
#include "settings_page.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "page_file.h"

namespace oz::unitd {

std::unique_ptr<SettingsPage> SettingsPage::Create(const std::filesystem::path& path, std::string& error)
{
    void* memory = CreatePageFile(
        path, unit::settings::kPageSize,
        [](void* m) {
            auto& page = *static_cast<unit::settings::Page*>(m);
            page.version = unit::settings::kPageVersion;
            page.serverPid = static_cast<uint32_t>(::getpid());
            // The magic goes in last and with release ordering, so a reader that finds it with an
            // acquire load also sees the version and pid written above.
            std::atomic_ref<uint32_t>(page.magic).store(unit::settings::kPageMagic, std::memory_order_release);
        },
        error);
    if (!memory) return nullptr;
    return std::unique_ptr<SettingsPage>(new SettingsPage(static_cast<unit::settings::Page*>(memory), path));
}

// The file is unlinked as well as unmapped, so its name does not outlive this unitd.
SettingsPage::~SettingsPage()
{
    ::unlink(m_path.c_str());
    ::munmap(m_page, unit::settings::kPageSize);
}

void SettingsPage::Changed() { std::atomic_ref<uint32_t>(m_page->generation).fetch_add(1, std::memory_order_release); }

uint32_t SettingsPage::Generation() const
{
    return std::atomic_ref<const uint32_t>(m_page->generation).load(std::memory_order_acquire);
}

}  // namespace oz::unitd
