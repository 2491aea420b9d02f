/*
 * Routes device requests, by case-folded name, to the drivers the board owns, and records each
 * request in the log. Request first checks for a test-set failure on that device and code, and
 * only then calls the driver. A deferred driver answer is finished and logged from the callback
 * rather than here. Finish trims the output and clears the error on success, on both paths.
 */
#include "board.h"

#include "oz/base/types.h"

namespace oz::unitd {

std::string Board::CanonicalName(std::string_view name)
{
    std::string canonical(name);
    for (char& c : canonical) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return canonical;
}

void Board::Add(std::string_view name, std::unique_ptr<DeviceDriver> driver)
{
    m_devices[CanonicalName(name)] = std::move(driver);
}

uint32_t Board::Open(std::string_view device) const
{
    return m_devices.contains(CanonicalName(device)) ? 0 : ERROR_FILE_NOT_FOUND;
}

DeviceAnswer Board::Request(pid_t pid, std::string_view device, uint32_t code, std::span<uint8_t> input,
                            uint32_t outputSize, std::function<void(DeviceAnswer)> later, uint64_t connection)
{
    const std::string name = CanonicalName(device);
    // Logged as it came in: what the driver later writes into the buffer is its answer.
    const std::vector<uint8_t> asSent(input.begin(), input.end());
    DeviceAnswer answer;
    bool injected = false;
    const auto it = m_devices.find(name);
    if (it == m_devices.end()) {
        answer = Failure(ERROR_FILE_NOT_FOUND);
    } else if (const auto failing = m_failures.find({name, code}); failing != m_failures.end()) {
        answer = Failure(ERROR_GEN_FAILURE);
        injected = true;
        // A count of 0 never runs down, so that failure stays until SetFailure turns it off. A
        // count of 2 fails two requests and then removes the entry.
        if (failing->second != 0 && --failing->second == 0) m_failures.erase(failing);
    } else {
        DeviceCall call{code, input, outputSize, {}, pid, connection};
        if (later) {
            // The callback holds its own copies of the name, the input as sent and the caller's
            // callback, because it can run after Request returns. It also captures this, so the
            // board must outlive every deferred request.
            call.later = [this, pid, name, code, asSent, outputSize, later = std::move(later)](DeviceAnswer late) {
                Finish(late, outputSize);
                m_log.Add(pid, name, code, asSent, late.ok, late.error, false);
                later(std::move(late));
            };
        }
        answer = it->second->Control(call);
        // Returning here skips the log line below; the callback writes it when the driver answers,
        // so each request is logged once.
        if (answer.deferred) return answer;
        Finish(answer, outputSize);
    }
    m_log.Add(pid, name, code, asSent, answer.ok, answer.error, injected);
    return answer;
}

void Board::Finish(DeviceAnswer& answer, uint32_t outputSize)
{
    if (answer.output.size() > outputSize) answer.output.resize(outputSize);
    if (answer.ok) answer.error = 0;
}

uint32_t Board::SetFailure(std::string_view device, uint32_t code, bool on, uint32_t count)
{
    if (device.size() > RequestLog::kDeviceKept) return ERROR_INVALID_NAME;
    auto key = std::make_pair(CanonicalName(device), code);
    if (!on) {
        m_failures.erase(key);
        return 0;
    }
    // Replacing an existing pair is allowed even at the limit, because it adds no entry.
    if (m_failures.size() >= kMaxFailures && !m_failures.contains(key)) return ERROR_NOT_ENOUGH_MEMORY;
    m_failures[std::move(key)] = count;
    return 0;
}

}  // namespace oz::unitd
