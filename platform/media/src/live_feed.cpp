#include <mutex>

#include "oz/media/live_feed.h"

namespace oz::media {

namespace {

struct FactorySlot {
    std::mutex lock;
    FeedFactory dab;
};

FactorySlot& Slot()
{
    static FactorySlot slot;
    return slot;
}

}  // namespace

FileFeed::FileFeed(const std::filesystem::path& path, bool loop) : m_file(path, std::ios::binary), m_loop(loop) {}

size_t FileFeed::Read(std::span<std::byte> out)
{
    if (!m_file.is_open() || out.empty()) return 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        const auto count = static_cast<size_t>(m_file.gcount());
        if (count > 0) return count;
        // At the end: start again once, so an empty file ends the stream instead of spinning.
        if (!m_loop) return 0;
        m_file.clear();
        m_file.seekg(0);
    }
    return 0;
}

void SetDabFeedFactory(FeedFactory factory)
{
    FactorySlot& slot = Slot();
    std::lock_guard guard(slot.lock);
    slot.dab = std::move(factory);
}

FeedFactory GetDabFeedFactory()
{
    FactorySlot& slot = Slot();
    std::lock_guard guard(slot.lock);
    return slot.dab;
}

}  // namespace oz::media
