// The board's drivers over one BoardState: what each control code of "TBT0:" (beside its
// settings store), "I2S1:", "RMC0:", "VIP0:" and the display driver's escapes does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "board_state.h"
#include "device_driver.h"

namespace oz::unitd {

// Word `index` (u32 LE) of a request's input; none when the input is too short.
std::optional<uint32_t> InputWord(std::span<const uint8_t> input, size_t index);
void PutWord(std::span<uint8_t> bytes, size_t index, uint32_t value);

class BoardLinesDriver final : public DeviceDriver {
public:
    explicit BoardLinesDriver(BoardState& state) : m_state(state) {}
    DeviceAnswer Control(DeviceCall& call) override;

private:
    BoardState& m_state;
};

class CodecDriver final : public DeviceDriver {
public:
    explicit CodecDriver(BoardState& state) : m_state(state) {}
    DeviceAnswer Control(DeviceCall& call) override;

private:
    BoardState& m_state;
};

class RemoteSwitchDriver final : public DeviceDriver {
public:
    explicit RemoteSwitchDriver(BoardState& state) : m_state(state) {}
    DeviceAnswer Control(DeviceCall& call) override;

private:
    BoardState& m_state;
};

class VideoInputDriver final : public DeviceDriver {
public:
    explicit VideoInputDriver(BoardState& state) : m_state(state) {}
    DeviceAnswer Control(DeviceCall& call) override;

private:
    BoardState& m_state;
};

// The board's video renderer lives in the programs; what they ask of it only reaches the log.
class RendererDriver final : public DeviceDriver {
public:
    DeviceAnswer Control(DeviceCall&) override { return {true, 0, {}}; }
};

class DisplayDriver final : public DeviceDriver {
public:
    explicit DisplayDriver(BoardState& state) : m_state(state) {}
    DeviceAnswer Control(DeviceCall& call) override;

private:
    DeviceAnswer CreateLayer(const DeviceCall& call);
    DeviceAnswer PlaceLayer(const DeviceCall& call);

    BoardState& m_state;
};

}  // namespace oz::unitd
