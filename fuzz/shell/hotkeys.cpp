// Fuzz target: the shell's key rules. Bytes make a state and a run of key arrivals (id, lParam
// of either source) fed through one service recogniser; every decision must keep the gates'
// promises.
#include <cstdlib>
#include <cstring>

#include "HotKeys.h"

namespace {

// Hands out the fuzz input front to back; once the bytes run out every read yields zero, so even a
// short input builds a full state.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        // Builds the word big-endian: bytes 01 02 03 04 give 0x01020304, and with only 01 02 left
        // it gives 0x01020000.
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return value;
    }
    bool Flag() { return (Byte() & 1) != 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

using namespace ozmain;

KeyState MakeState(Bytes& in)
{
    KeyState s;
    // One word carries the flags in bits 0-21; higher bits are ignored.
    const uint32_t flags = in.Word();
    auto bit = [&](int n) { return (flags >> n & 1) != 0; };
    s.backViewOn = bit(0);
    // Bit 1 set means the screen is off, so an all-zero input gives a lit screen.
    s.screenOn = !bit(1);
    s.messageBox = bit(2);
    s.slideDialog = bit(3);
    s.volumeExists = bit(4);
    // The volume window can be visible only where it exists, so the state never shows a missing
    // window.
    s.volumeVisible = s.volumeExists && bit(5);
    s.extraExists = bit(6);
    s.lcdPopupVisible = bit(7);
    s.runExists = bit(8);
    s.voviExists = bit(9);
    s.audioExists = bit(10);
    s.rivorExists = bit(11);
    s.mainActive = bit(12);
    s.extraOpen = bit(13);
    s.naviVisible = bit(14);
    s.startDmb = bit(15);
    s.endDmb = bit(16);
    s.naviExitGuard = bit(17);
    s.multiMode = bit(18);
    s.powerOffQuery = bit(19);
    s.screenOffTimerRunning = bit(20);
    s.mute = bit(21);
    s.top = static_cast<int8_t>(in.Byte());
    s.screenMode = static_cast<int8_t>(in.Byte());
    s.dmbPipMode = static_cast<int8_t>(in.Byte());
    // The modulo keeps volume in 0-4095; a word of 0x00001001 (4097) gives 1.
    s.volume = static_cast<int>(in.Word() % 4096);
    s.currentSel = static_cast<int8_t>(in.Byte());
    return s;
}

// Only these four timers may be started or killed by an effect; any other id aborts.
bool KnownTimer(int id)
{
    return id == static_cast<int>(kTimerKeySequence) || id == static_cast<int>(kTimerScreenOff) ||
           id == static_cast<int>(kTimerDmbKey) || id == static_cast<int>(kTimerMenuCalibration);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const KeyState state = MakeState(in);
    // One sequence serves every arrival of this input, so its step carries over between keys and
    // is checked to stay 0-4 after each decision.
    KeySequence sequence;
    while (!in.Empty()) {
        // Mostly real ids, sometimes any word.
        const uint8_t pick = in.Byte();
        // Picks 0-199 give 0x2000 plus pick mod 64, e.g. 70 gives 0x2006; picks 200-255 read a
        // whole word as the id.
        const uint32_t id = pick < 200 ? 0x2000u + pick % 0x40 : in.Word();
        // Either source, press or release: a hot key's modifiers, the key component's two
        // events, or any word.
        uint32_t lParam = 0;
        switch (in.Byte() % 5) {
        case 0: lParam = 0; break;
        case 1: lParam = kModKeyUp; break;
        case 2: lParam = kComponentPress; break;
        case 3: lParam = kComponentRelease; break;
        default: lParam = in.Word(); break;
        }
        const KeyDecision d = DecideHotkey(id, lParam, state, sequence);
        if (d.result != 0 && d.result != 1) std::abort();
        if (d.result == 1) {
            // Taken by a gate or the box: nothing but the box's key.
            for (const auto& e : d.effects)
                if (e.op != KeyOp::BoxKey) std::abort();
        }
        // With the screen off, only the power, screen and back-view keys may have effects.
        if (!state.screenOn && !d.effects.empty() && id != HK_POWER && id != HK_SCREEN && id != HK_BACKVIEW_ON)
            std::abort();
        // A release may act only for the power and menu keys.
        if (IsRelease(lParam) && !d.effects.empty() && id != HK_POWER && id != HK_MENU) std::abort();
        if (sequence.Step() < 0 || sequence.Step() > 4) std::abort();
        for (const auto& e : d.effects) {
            // A post needs a target.
            if (e.op == KeyOp::Post && d.target == KeyTarget::None) std::abort();
            if (e.op == KeyOp::WriteVolume && (e.a < 0 || e.a > kMaxVolume)) std::abort();
            if ((e.op == KeyOp::StartTimer || e.op == KeyOp::KillTimer) && !KnownTimer(e.a)) std::abort();
            if (e.op == KeyOp::ServiceExit && !state.screenOn) std::abort();
        }
    }
    return 0;
}
