// What the board's live sources play. The simulated tuner will feed the DAB source with the
// tuned service's MPEG audio; until it does, a file stands in for the air. A source made while
// no feed factory is installed plays nothing (and raises nothing).
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>

namespace oz::media {

// A stream of bytes read on a streaming thread.
class ByteFeed {
public:
    virtual ~ByteFeed() = default;
    // Fills `out` with up to its size; 0 means the stream ended.
    virtual size_t Read(std::span<std::byte> out) = 0;
};

// A file read from the start, again from the start at its end when `loop` is set.
class FileFeed final : public ByteFeed {
public:
    FileFeed(const std::filesystem::path& path, bool loop);

    size_t Read(std::span<std::byte> out) override;

private:
    std::ifstream m_file;
    bool m_loop;
};

// Makes the feed of a DAB source each time its graph starts streaming.
using FeedFactory = std::function<std::unique_ptr<ByteFeed>()>;

void SetDabFeedFactory(FeedFactory factory);
FeedFactory GetDabFeedFactory();

}  // namespace oz::media
