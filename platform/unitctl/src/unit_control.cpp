#include "oz/unitctl/unit_control.h"

#include <cstdlib>

#include "oz/unit/setting_layout.h"

namespace oz::unitctl {

namespace layout = unit::settings;

std::filesystem::path DefaultSocketPath()
{
    if (const char* env = std::getenv("OZ_UNIT_SOCKET"); env && *env) return env;
    std::filesystem::path root = "build/unit";
    if (const char* env = std::getenv("OZ_UNIT_ROOT"); env && *env) root = env;
    return root / ".board" / "unitd.sock";
}

UnitControl::UnitControl(std::filesystem::path socket, int timeoutMs) : m_socket(std::move(socket)), m_timeoutMs(timeoutMs)
{
}

void UnitControl::Connect()
{
    unit::CallStatus status;
    m_connection = unit::UnitConnection::Open(m_socket, unit::ClientKind::Control, status, m_timeoutMs);
    if (status != unit::CallStatus::Ok) {
        throw UnitError(std::string(unit::CallStatusText(status)) + " (socket " + m_socket.string() + ")");
    }
}

template <class ReplyMessage, class RequestMessage>
ReplyMessage UnitControl::Call(const RequestMessage& request)
{
    if (!m_connection.Connected()) Connect();
    ReplyMessage reply;
    unit::CallStatus status = m_connection.Call(request, reply, m_timeoutMs);
    if (status == unit::CallStatus::NotSent) {
        // The unit was restarted since the last call: the request never left, so send it again.
        Connect();
        status = m_connection.Call(request, reply, m_timeoutMs);
    }
    if (status != unit::CallStatus::Ok) {
        m_connection.Close();
        throw UnitError(std::string(unit::CallStatusText(status)) + " (socket " + m_socket.string() + ")");
    }
    return reply;
}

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

pid_t UnitControl::ServerPid()
{
    if (!m_connection.Connected()) Connect();
    return m_connection.ServerPid();
}

namespace {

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
    if (!result.ok) throw RequestError("the settings read failed with error " + std::to_string(result.error), result.error);
    if (result.output.size() < layout::kReplySize) throw RequestError("a short settings reply", 0);
    if (unit::LoadU32(result.output.data() + layout::kFoundOffset) == 0) return std::nullopt;
    return std::span<const uint8_t>(result.output).first(layout::kValueBytes);
}

}  // namespace

std::optional<uint32_t> UnitControl::GetNumber(std::u16string_view section, std::u16string_view name)
{
    const auto result = Request(layout::kDevice, layout::kReadCode, Record(section, name, layout::kTypeNumber, 0, {}),
                                layout::kReplySize);
    const auto value = FoundValue(result);
    if (!value) return std::nullopt;
    return unit::LoadU32(value->data());
}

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
        for (size_t i = 0; i < layout::kMaxText; ++i) {
            text->push_back(static_cast<char16_t>(unit::LoadU16(value->data() + 2 * i)));
        }
    }
    return text;
}

std::optional<SettingValue> UnitControl::Get(std::u16string_view section, std::u16string_view name)
{
    if (auto number = GetNumber(section, name)) return SettingValue(*number);
    if (auto text = GetString(section, name)) return SettingValue(std::move(*text));
    return std::nullopt;
}

bool UnitControl::SetNumber(std::u16string_view section, std::u16string_view name, uint32_t value)
{
    const auto result = Request(layout::kDevice, layout::kWriteCode, Record(section, name, layout::kTypeNumber, value, {}),
                                layout::kWriteAnswerSize);
    return result.ok && result.output.size() >= 4 && unit::LoadU32(result.output.data()) != 0;
}

bool UnitControl::SetString(std::u16string_view section, std::u16string_view name, std::u16string_view value)
{
    const auto result = Request(layout::kDevice, layout::kWriteCode,
                                Record(section, name, layout::kTypeString, 0, value), layout::kWriteAnswerSize);
    return result.ok && result.output.size() >= 4 && unit::LoadU32(result.output.data()) != 0;
}

bool UnitControl::HasDevice(std::string_view device)
{
    return Call<unit::DeviceOpenReply>(unit::DeviceOpen{std::string(device)}).error == 0;
}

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

void UnitControl::SetFailure(std::string_view device, uint32_t code, bool on)
{
    const auto reply =
        Call<unit::FailInjectReply>(unit::FailInject{std::string(device), code, static_cast<uint8_t>(on ? 1 : 0)});
    if (reply.error != 0) throw RequestError("the unit refused the failure, error " + std::to_string(reply.error), reply.error);
}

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

uint64_t UnitControl::LastLogSequence()
{
    const auto entries = Log();
    return entries.empty() ? 0 : entries.back().sequence;
}

void UnitControl::Shutdown()
{
    Call<unit::ShutdownReply>(unit::Shutdown{});
    m_connection.Close();
}

}  // namespace oz::unitctl
