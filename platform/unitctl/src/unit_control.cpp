/*
 * Wraps one connection to a running unit and turns each control command into a typed request and
 * its reply. Every request goes through Call, which connects on first use, resends once when the
 * unit was restarted, and closes the connection on any other failure so that the next call
 * connects again. Settings are packed into fixed records and sent as device requests; the log, the
 * window list and sound samples are read page by page until the unit says there is no more. Waits
 * done by the unit get a socket time-out longer than the unit's own wait.
 */
#include "oz/unitctl/unit_control.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "oz/base/types.h"
#include "oz/display/png.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/setting_layout.h"
#include "oz/unit/window_protocol.h"

namespace oz::unitctl {

namespace layout = unit::settings;

// OZ_UNIT_SOCKET wins when it is set and not empty. Otherwise the socket lies under OZ_UNIT_ROOT,
// or under build/unit when that variable is unset or empty. For example, OZ_UNIT_ROOT=/x gives
// /x/.board/unitd.sock.
std::filesystem::path DefaultSocketPath()
{
    if (const char* env = std::getenv("OZ_UNIT_SOCKET"); env && *env) return env;
    std::filesystem::path root = "build/unit";
    if (const char* env = std::getenv("OZ_UNIT_ROOT"); env && *env) root = env;
    return root / ".board" / "unitd.sock";
}

// Opens nothing here: the first Call or ServerPid connects.
UnitControl::UnitControl(std::filesystem::path socket, int timeoutMs)
    : m_socket(std::move(socket)), m_timeoutMs(timeoutMs)
{}

// Turns the open's status into an exception. A refused handshake, or a socket that exists but
// fails with an unexpected errno, becomes UnreachableError. Every other status that is not Ok
// becomes UnitError, and that includes a plain "not running".
void UnitControl::Connect()
{
    unit::CallStatus status;
    m_connection = unit::UnitConnection::Open(m_socket, unit::ClientKind::Control, status, m_timeoutMs);
    if (status == unit::CallStatus::NotRunning) {
        // Only a socket that is missing or that nobody listens on means no unit.
        int error = 0;
        // A second connect attempt only learns the errno. ENOENT, ECONNREFUSED or a successful
        // probe leave the status "not running", which the check below throws. Any other errno,
        // such as a path through a file or a denied permission, is reported with its system text.
        if (!unit::ConnectTo(m_socket, error) && error != ENOENT && error != ECONNREFUSED && error != 0) {
            throw UnreachableError("cannot connect to the unit (socket " + m_socket.string() +
                                   "): " + std::strerror(error));
        }
    }
    if (status == unit::CallStatus::Refused) {
        throw UnreachableError(std::string(unit::CallStatusText(status)) + " (socket " + m_socket.string() + ")");
    }
    if (status != unit::CallStatus::Ok) {
        throw UnitError(std::string(unit::CallStatusText(status)) + " (socket " + m_socket.string() + ")");
    }
}

// A negative timeoutMs means the instance default. The connection is opened lazily, so the first
// request of a fresh UnitControl also connects.
template <class ReplyMessage, class RequestMessage>
ReplyMessage UnitControl::Call(const RequestMessage& request, int timeoutMs)
{
    if (timeoutMs < 0) timeoutMs = m_timeoutMs;
    if (!m_connection.Connected()) Connect();
    ReplyMessage reply;
    unit::CallStatus status = m_connection.Call(request, reply, timeoutMs);
    if (status == unit::CallStatus::NotSent) {
        // The unit was restarted since the last call: the request never left, so send it again.
        Connect();
        status = m_connection.Call(request, reply, timeoutMs);
    }
    // Closing on every failure means the next Call starts with a fresh Connect instead of reusing
    // a broken connection.
    if (status != unit::CallStatus::Ok) {
        m_connection.Close();
        throw UnitError(std::string(unit::CallStatusText(status)) + " (socket " + m_socket.string() + ")");
    }
    return reply;
}

// Call reads m_timeoutMs when it is given no time-out, and Connect uses it too, so the member
// itself is swapped for this one call. The old value is restored afterwards. Any UnitError,
// whether from connecting or from the call, yields false.
bool UnitControl::Ping(int timeoutMs)
{
    const int saved = m_timeoutMs;
    m_timeoutMs = timeoutMs;
    bool ok = true;
    try {
        Call<unit::Pong>(unit::Ping{});
    } catch (const UnitError&) {
        ok = false;
    }
    m_timeoutMs = saved;
    return ok;
}

// Connects first if needed, because the server's pid comes from the connection.
pid_t UnitControl::ServerPid()
{
    if (!m_connection.Connected()) Connect();
    return m_connection.ServerPid();
}

namespace {

// BuildRecord gives nothing when a field is too long. The message blames the text when it exceeds
// kMaxText and blames the names otherwise.
unit::Bytes Record(std::u16string_view section, std::u16string_view name, uint32_t type, uint32_t number,
                   std::u16string_view text)
{
    auto record = layout::BuildRecord(section, name, type, number, text);
    if (!record) {
        throw std::invalid_argument(text.size() > layout::kMaxText ? "a string longer than 255 characters"
                                                                   : "a name longer than 63 characters");
    }
    return std::move(*record);
}

// The value of a read's reply, when it says found.
std::optional<std::span<const uint8_t>> FoundValue(const DeviceResult& result)
{
    // A failed request throws with the unit's error. A reply shorter than kReplySize also throws,
    // and so does a missing value from the reply check below, so callers only see "found" or
    // "absent". A zero found flag means absent. Otherwise the value is the first kValueBytes bytes
    // of the reply.
    if (!result.ok)
        throw RequestError("the settings read failed with error " + std::to_string(result.error), result.error);
    if (result.output.size() < layout::kReplySize) throw RequestError("a short settings reply", 0);
    if (unit::LoadU32(result.output.data() + layout::kFoundOffset) == 0) return std::nullopt;
    return std::span<const uint8_t>(result.output).first(layout::kValueBytes);
}

}  // namespace

// Asks for the value as a number. A found value is its first four bytes.
std::optional<uint32_t> UnitControl::GetNumber(std::u16string_view section, std::u16string_view name)
{
    const auto result = Request(layout::kDevice, layout::kReadCode, Record(section, name, layout::kTypeNumber, 0, {}),
                                layout::kReplySize);
    const auto value = FoundValue(result);
    if (!value) return std::nullopt;
    return unit::LoadU32(value->data());
}

// Asks for the value as a string. The reply carries a fixed-size value area that holds the UTF-16
// text.
std::optional<std::u16string> UnitControl::GetString(std::u16string_view section, std::u16string_view name)
{
    const auto result = Request(layout::kDevice, layout::kReadCode, Record(section, name, layout::kTypeString, 0, {}),
                                layout::kReplySize);
    const auto value = FoundValue(result);
    if (!value) return std::nullopt;
    // A reply without a terminator is cut where the unit's programs cut it.
    auto text = layout::TerminatedText(*value);
    if (!text) {
        text.emplace();
        // Takes exactly kMaxText UTF-16 units, two bytes each, from the start of the value.
        for (size_t i = 0; i < layout::kMaxText; ++i) {
            text->push_back(static_cast<char16_t>(unit::LoadU16(value->data() + 2 * i)));
        }
    }
    return text;
}

// Tries a number first and a string second. A value is therefore returned as text only when the
// number read does not find it. A string or missing value costs two round trips.
std::optional<SettingValue> UnitControl::Get(std::u16string_view section, std::u16string_view name)
{
    if (auto number = GetNumber(section, name)) return SettingValue(*number);
    if (auto text = GetString(section, name)) return SettingValue(std::move(*text));
    return std::nullopt;
}

// The variant is read as a string whenever it does not hold a uint32_t. The raw device result is
// returned, and the Set* wrappers below judge it.
DeviceResult UnitControl::Set(std::u16string_view section, std::u16string_view name, const SettingValue& value)
{
    const auto* number = std::get_if<uint32_t>(&value);
    const auto record = number ? Record(section, name, layout::kTypeNumber, *number, {})
                               : Record(section, name, layout::kTypeString, 0, std::get<std::u16string>(value));
    return Request(layout::kDevice, layout::kWriteCode, record, layout::kWriteAnswerSize);
}

// Success needs a successful request and a non-zero first word in the answer. An answer shorter
// than four bytes counts as failure.
bool UnitControl::SetNumber(std::u16string_view section, std::u16string_view name, uint32_t value)
{
    const auto result = Set(section, name, value);
    return result.ok && result.output.size() >= 4 && unit::LoadU32(result.output.data()) != 0;
}

bool UnitControl::SetString(std::u16string_view section, std::u16string_view name, std::u16string_view value)
{
    const auto result = Set(section, name, std::u16string(value));
    return result.ok && result.output.size() >= 4 && unit::LoadU32(result.output.data()) != 0;
}

// A device exists when opening it reports error 0. Any other error counts as "no device", not as
// an exception.
bool UnitControl::HasDevice(std::string_view device)
{
    return Call<unit::DeviceOpenReply>(unit::DeviceOpen{std::string(device)}).error == 0;
}

// Copies the input into the request, and the unit fills up to outputSize bytes. The result holds
// ok (the reply's result is non-zero), the error, the output and the input as sent back.
DeviceResult UnitControl::Request(std::string_view device, uint32_t code, std::span<const uint8_t> input,
                                  uint32_t outputSize)
{
    unit::DeviceRequest request;
    request.device = std::string(device);
    request.code = code;
    request.input.assign(input.begin(), input.end());
    request.outputSize = outputSize;
    auto reply = Call<unit::DeviceReply>(request);
    return {reply.result != 0, reply.error, std::move(reply.output), std::move(reply.input)};
}

// Switches an injected failure for one device and request code on or off, passing count along. The
// unit's refusal becomes a RequestError carrying its error.
void UnitControl::SetFailure(std::string_view device, uint32_t code, bool on, uint32_t count)
{
    const auto reply = Call<unit::FailInjectReply>(
        unit::FailInject{std::string(device), code, static_cast<uint8_t>(on ? 1 : 0), count});
    if (reply.error != 0)
        throw RequestError("the unit refused the failure, error " + std::to_string(reply.error), reply.error);
}

// Each page asks for entries after the last sequence already seen, so no entry comes twice. The
// loop ends when the unit says there is no more, or when it sends an empty page even with "more"
// set, so it cannot spin.
std::vector<unit::RequestLogEntry> UnitControl::Log(std::string_view device, uint64_t after)
{
    std::vector<unit::RequestLogEntry> entries;
    for (;;) {
        auto reply = Call<unit::LogReadReply>(unit::LogRead{std::string(device), after});
        for (auto& e : reply.entries) {
            after = e.sequence;
            entries.push_back(std::move(e));
        }
        if (!reply.more || reply.entries.empty()) return entries;
    }
}

// Reads the whole log just to find its last sequence. An empty log gives 0.
uint64_t UnitControl::LastLogSequence()
{
    const auto entries = Log();
    return entries.empty() ? 0 : entries.back().sequence;
}

// The connection is closed only after the unit has answered the shutdown.
void UnitControl::Shutdown()
{
    Call<unit::ShutdownReply>(unit::Shutdown{});
    m_connection.Close();
}

// ---- The window system -------------------------------------------------------------------------

namespace {

// Room for the unit's own wait beyond the caller's time-out, so that its answer arrives.
constexpr int kAnswerMarginMs = 5000;

// A negative time-out means the unit waits with no limit.
uint32_t WaitLimit(int timeoutMs) { return timeoutMs < 0 ? unit::kNoTimeout : static_cast<uint32_t>(timeoutMs); }

// For example, a 2000 ms wait lets the socket wait 7000 ms. A negative wait passes -1, which Call
// replaces with the instance default.
int CallLimit(int timeoutMs) { return timeoutMs < 0 ? -1 : timeoutMs + kAnswerMarginMs; }

}  // namespace

// Pages by offset: each request starts at the number of windows already collected. It stops on "no
// more" or on an empty page.
std::vector<unit::WindowSummary> UnitControl::Windows()
{
    std::vector<unit::WindowSummary> windows;
    for (;;) {
        auto reply = Call<unit::WindowListReply>(unit::WindowList{static_cast<uint32_t>(windows.size())});
        for (auto& w : reply.entries) windows.push_back(std::move(w));
        if (!reply.more || reply.entries.empty()) return windows;
    }
}

std::vector<unit::PlaneStamp> UnitControl::PlaneStamps()
{
    return Call<unit::VideoPlaneStampsReply>(unit::VideoPlaneStamps{}).placements;
}

// The reply's hwnd is the found window when waiting for it to appear. Not meeting the condition
// within the limit is reported as a RequestError.
uint32_t UnitControl::WaitWindow(std::string_view title, bool gone, int timeoutMs)
{
    const auto reply = Call<unit::WindowWaitReply>(
        unit::WindowWait{std::string(title), static_cast<uint8_t>(gone ? 1 : 0), WaitLimit(timeoutMs)},
        CallLimit(timeoutMs));
    if (reply.error != 0) {
        throw RequestError(
            "the window \"" + std::string(title) + (gone ? "\" did not go" : "\" did not come") + " in time",
            reply.error);
    }
    return reply.hwnd;
}

void UnitControl::Touch(uint32_t phase, int x, int y)
{
    const auto reply = Call<unit::TouchInjectReply>(unit::TouchInject{phase, x, y});
    if (reply.error != 0) throw RequestError("the unit refused the touch", reply.error);
}

// A tap is two separate requests, a press and then a release at the same point.
void UnitControl::Tap(int x, int y)
{
    Press(x, y);
    Release(x, y);
}

void UnitControl::Press(int x, int y) { Touch(unit::kTouchDown, x, y); }
void UnitControl::Move(int x, int y) { Touch(unit::kTouchMove, x, y); }
void UnitControl::Release(int x, int y) { Touch(unit::kTouchUp, x, y); }

// Visits down and then up, skipping the edge not asked for. KeyEdge::Down sends only the press, Up
// sends only the release, and any other edge sends both in that order. A refusal stops the loop,
// so a refused press sends no release.
void UnitControl::Key(uint32_t vk, KeyEdge edge)
{
    for (const bool down : {true, false}) {
        if ((down && edge == KeyEdge::Up) || (!down && edge == KeyEdge::Down)) continue;
        const auto reply = Call<unit::KeyInjectReply>(unit::KeyInject{vk, down ? 0u : unit::kKeyEventKeyUp});
        if (reply.error != 0) throw RequestError("the unit refused the key " + std::to_string(vk), reply.error);
    }
}

void UnitControl::Event(uint32_t id, uint32_t lParam)
{
    const auto reply = Call<unit::KeyComponentEventReply>(unit::KeyComponentEvent{id, lParam});
    if (reply.error != 0) throw RequestError("no window \"OzMain\" takes the event", reply.error);
}

// Works only with a manual clock. Returns the unit's time after the advance.
uint64_t UnitControl::ClockAdvance(uint32_t milliseconds)
{
    const auto reply = Call<unit::ClockAdvanceReply>(unit::ClockAdvance{milliseconds});
    if (reply.error != 0)
        throw RequestError("the unit's clock is not manual (start unitd with --manual-clock)", reply.error);
    return reply.now;
}

// The picture arrives as exactly one file descriptor beside the reply. Its file must hold at least
// reply.size bytes before it is mapped. A zero size returns an empty buffer without mapping, since
// mmap rejects a zero length.
std::vector<uint8_t> UnitControl::ScreenshotPng()
{
    const auto reply = Call<unit::ScreenshotReply>(unit::Screenshot{});
    if (reply.error != 0) throw RequestError("the unit could not take a screenshot", reply.error);
    auto fds = m_connection.TakeDescriptors();
    struct stat st = {};
    if (fds.size() != 1 || ::fstat(fds[0].Get(), &st) != 0 || static_cast<uint64_t>(st.st_size) < reply.size) {
        throw UnitError("the unit's screenshot came without its picture");
    }
    std::vector<uint8_t> png(reply.size);
    if (reply.size == 0) return png;
    void* map = ::mmap(nullptr, reply.size, PROT_READ, MAP_PRIVATE, fds[0].Get(), 0);
    if (map == MAP_FAILED) throw UnitError("cannot map the unit's screenshot");
    std::memcpy(png.data(), map, reply.size);
    ::munmap(map, reply.size);
    return png;
}

// Each decoded pixel is packed back to RGB565 in row order.
ScreenPixels UnitControl::Screenshot()
{
    const auto image = display::DecodePng(ScreenshotPng());
    ScreenPixels screen;
    screen.width = image.width;
    screen.height = image.height;
    screen.pixels.reserve(image.pixels.size());
    // The picture was widened from RGB565 exactly, so packing it again gives the pixels back.
    for (const auto& p : image.pixels) screen.pixels.push_back(display::Pack565(p));
    return screen;
}

// Returns false when the unit reports a non-zero error. A socket time-out still throws UnitError.
bool UnitControl::Idle(int timeoutMs)
{
    const auto reply = Call<unit::IdleWaitReply>(unit::IdleWait{WaitLimit(timeoutMs)}, CallLimit(timeoutMs));
    return reply.error == 0;
}

// ---- The board ----

void UnitControl::BoardInput(uint32_t input, bool on, uint32_t line)
{
    // The unit's invalid-parameter error is singled out as an unknown input. Every other error
    // points to unitd's log.
    const auto reply = Call<unit::BoardInputReply>(unit::BoardInput{input, line, on ? 1u : 0u});
    if (reply.error == ERROR_INVALID_PARAMETER) throw RequestError("the board has no such input", reply.error);
    if (reply.error != 0)
        throw RequestError("the board could not follow the input (unitd's log says why)", reply.error);
}

std::vector<unit::BoardValue> UnitControl::BoardState()
{
    return Call<unit::BoardStateReadReply>(unit::BoardStateRead{}).values;
}

// Fetches the whole board state on each call and returns the first value whose name matches
// exactly.
uint32_t UnitControl::BoardValue(std::string_view name)
{
    for (const auto& value : BoardState()) {
        if (value.name == name) return value.value;
    }
    throw RequestError("the board has no value \"" + std::string(name) + "\"", 0);
}

// With clear set, the unit is asked to empty its list of heard sounds as it is read.
std::vector<unit::SoundHeard> UnitControl::SoundsHeard(bool clear)
{
    return Call<unit::SoundSinkReadReply>(unit::SoundSinkRead{static_cast<uint8_t>(clear ? 1 : 0)}).sounds;
}

std::vector<int16_t> UnitControl::SoundSamples(uint32_t sound)
{
    std::vector<int16_t> samples;
    for (;;) {
        // first and reply.total count pairs of int16 samples, which is why the size is halved. For
        // example, after 4096 samples the next read starts at pair 2048.
        const uint32_t first = static_cast<uint32_t>(samples.size() / 2);
        const auto reply =
            Call<unit::SoundSamplesReadReply>(unit::SoundSamplesRead{sound, first, unit::board::kMaxSoundSamplesRead});
        if (reply.error != 0) throw RequestError("the sink has no sound " + std::to_string(sound), reply.error);
        const size_t at = samples.size();
        // pcm is bytes, so it holds half as many int16 samples; an odd trailing byte is dropped.
        samples.resize(at + reply.pcm.size() / 2);
        std::memcpy(samples.data() + at, reply.pcm.data(), reply.pcm.size() / 2 * 2);
        // Stops on an empty page, or once the pairs read reach the total the unit reports.
        if (reply.pcm.empty() || samples.size() / 2 >= reply.total) return samples;
    }
}

}  // namespace oz::unitctl
