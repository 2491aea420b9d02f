// The video player's rules without any window: the video window's start argument, the codec
// check, the play list's files and order, the time text and slider, the seek arithmetic, the
// size limit and the full-screen tap strips.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ozvideo {

// The video window's start argument: "path;fullscreen;seconds;fourcc".
struct VideoWndArgs {
    std::u16string path;
    int screenMode = 0;
    int startSeconds = 0;
    std::u16string fourcc;

    bool operator==(const VideoWndArgs&) const = default;
};

std::u16string FormatVideoWndArgs(const VideoWndArgs& args);
// The last three fields are taken from the right, so a ";" inside the path stays in the path;
// missing fields read 0, 0 and "". An empty path gives nothing: it cannot be played.
std::optional<VideoWndArgs> ParseVideoWndArgs(std::u16string_view line);

enum class CodecCheck { Unsupported = 0, Supported = 1, Unknown = 2 };
// The file name's own verdict, when it has one: ".WMV" and ".MPG" files are supported without a
// look inside (an MPEG program stream has no AVI header to read).
std::optional<CodecCheck> CodecByName(std::u16string_view path);
// The verdict of the upper-cased code read at byte 112.
CodecCheck CodecByFourcc(std::u16string_view upperCode);
inline constexpr std::uint32_t kFourccOffset = 112;

// Whether a file name, upper-cased, ends in ".AVI", ".WMV" or ".MPG".
bool IsVideoName(std::u16string_view name);

// "00:59 / 10:00" and its hour forms, from milliseconds.
std::u16string TickText(std::uint32_t positionMs, std::int32_t durationMs);
int SliderPosition(std::uint32_t positionMs, std::int32_t durationMs);

// Positions in 100-ns units.
std::int64_t SeekBack(std::int64_t position, std::int64_t duration);
// Never below 0: a file under a second long stays at its start.
std::int64_t SeekForward(std::int64_t position, std::int64_t duration);
std::int64_t SeekPercent(std::int64_t duration, int percent);

// Which size question a picture gets: 0 none, 720 the 720 × 480 question, 320 the 320 × 240 one.
int SizeLimitQuestion(std::u16string_view path, std::u16string_view fourcc, long width, long height);

enum class TapStrip { None, Right, Left, Top, Bottom };
TapStrip FullScreenStrip(int x, int y);

}  // namespace ozvideo
