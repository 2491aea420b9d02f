/*
 * Creates, updates and reads the media page that other processes map. Create has CreatePageFile
 * make and map the file, stamps version and pid, and stores the magic last. Every field is written
 * through release stores and read through acquire loads via atomic_ref, so readers in other
 * processes see values in the order they were written. The destructor unlinks the file and unmaps
 * the page.
 */
#include "media_page.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

#include "page_file.h"

namespace oz::unitd {

namespace {

using unit::board::kMediumCount;

uint32_t Load(const uint32_t& word) { return std::atomic_ref<const uint32_t>(word).load(std::memory_order_acquire); }
void Store(uint32_t& word, uint32_t value) { std::atomic_ref<uint32_t>(word).store(value, std::memory_order_release); }

}  // namespace

std::unique_ptr<MediaPage> MediaPage::Create(const std::filesystem::path& path, std::string& error)
{
    void* memory = CreatePageFile(
        path, unit::board::kMediaPageSize,
        [](void* m) {
            auto& page = *static_cast<unit::board::MediaPage*>(m);
            page.version = unit::board::kMediaVersion;
            page.serverPid = static_cast<uint32_t>(::getpid());
            // Stored last with release, so a reader that sees the magic also sees the version and
            // pid.
            Store(page.magic, unit::board::kMediaMagic);
        },
        error);
    if (!memory) return nullptr;
    return std::unique_ptr<MediaPage>(new MediaPage(static_cast<unit::board::MediaPage*>(memory), path));
}

MediaPage::~MediaPage()
{
    ::unlink(m_path.c_str());
    ::munmap(m_page, unit::board::kMediaPageSize);
}

void MediaPage::SetPresent(uint32_t medium, bool present)
{
    // An out-of-range medium is ignored here, and Medium answers with a zeroed state for it.
    if (medium >= kMediumCount) return;
    unit::board::MediumState& state = m_page->media[medium];
    // Only a real change goes on: a second "out" for a medium already out does not bump the
    // generation again.
    if (Load(state.present) == (present ? 1u : 0u)) return;
    // Out: the generation moves before the presence, so a reader that sees the medium gone also
    // sees its handles' generation over.
    if (!present) Store(state.generation, Load(state.generation) + 1);
    Store(state.present, present ? 1 : 0);
}

void MediaPage::SetWriteProtect(uint32_t medium, bool on)
{
    if (medium < kMediumCount) Store(m_page->media[medium].writeProtect, on ? 1 : 0);
}

unit::board::MediumState MediaPage::Medium(uint32_t medium) const
{
    if (medium >= kMediumCount) return {};
    const unit::board::MediumState& state = m_page->media[medium];
    return {Load(state.present), Load(state.generation), Load(state.writeProtect), 0};
}

}  // namespace oz::unitd
