// CCommon's board, codec and video-input services: each opens its device, sends its request or
// requests on that one handle, and closes the handle on every path. Nothing is kept between
// calls but the audio-output latch.
#include <iterator>
#include <mutex>
#include <optional>

#include "common.h"
#include "oz/unit/board_protocol.h"
#include "ozkernel.h"
#include "ozuser.h"

namespace {

namespace b = oz::unit::board;

// Board line numbers used by the GPIO and audio calls below.
constexpr DWORD GPIO_CARD_DETECT = 45;
// The value GetGPIO reports for the card-detect line when the board cannot be asked.
constexpr DWORD GPIO_NO_CARD = 1;
constexpr DWORD GPIO_AUDIO_A = 41;
constexpr DWORD GPIO_AUDIO_B = 42;

// The audio-output latch of this process.
BYTE g_audioOutputLatched = 0;

// One device, open for as long as the object lives.
class Device {
public:
    // Opened with share mode 0, so no other handle can share the device while this object lives.
    explicit Device(LPCTSTR name)
        : m_handle(CreateFile(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr))
    {}
    ~Device()
    {
        // Only a handle that was actually opened is closed, so a failed open never reaches
        // CloseHandle.
        if (Opened()) CloseHandle(m_handle);
    }
    // Copies are deleted so the handle is closed exactly once.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool Opened() const { return m_handle != INVALID_HANDLE_VALUE; }

    BOOL Send(DWORD code, void* input = nullptr, DWORD inputSize = 0, void* output = nullptr, DWORD outputSize = 0)
    {
        // No bytes-returned pointer is passed, and any nonzero result is normalised to TRUE.
        return DeviceIoControl(m_handle, code, input, inputSize, output, outputSize, nullptr, nullptr) ? TRUE : FALSE;
    }
    BOOL SendWord(DWORD code, DWORD word) { return Send(code, &word, sizeof word); }
    BOOL SendPair(DWORD code, DWORD first, DWORD second)
    {
        // The pair goes out as two consecutive DWORDs, 8 bytes in all.
        DWORD pair[2] = {first, second};
        return Send(code, pair, sizeof pair);
    }

private:
    HANDLE m_handle;
};

LPCTSTR const BOARD = _T("TBT0:");
LPCTSTR const CODEC = _T("I2S1:");

// A request whose result is its success.
BOOL SendWord(LPCTSTR device, DWORD code, DWORD word)
{
    Device d(device);
    // The device is never asked when it could not be opened; either failure returns FALSE.
    return d.Opened() && d.SendWord(code, word);
}

BOOL SendPair(LPCTSTR device, DWORD code, DWORD first, DWORD second)
{
    Device d(device);
    return d.Opened() && d.SendPair(code, first, second);
}

// A query word answered in place; nothing when the request failed.
bool Query(DWORD code, DWORD& word)
{
    Device d(BOARD);
    return d.Opened() && d.Send(code, &word, sizeof word);
}

const WCHAR* const CLICK_SOUNDS[9] = {
    _T("\\NAND Flash\\Sound\\ClickSound1.wav"), _T("\\NAND Flash\\Sound\\ClickSound2.wav"),
    _T("\\NAND Flash\\Sound\\ClickSound3.wav"), _T("\\NAND Flash\\Sound\\ClickSound4.wav"),
    _T("\\NAND Flash\\Sound\\ClickSound5.wav"), _T("\\NAND Flash\\Sound\\ClickSound6.wav"),
    _T("\\NAND Flash\\Sound\\ClickSound7.wav"), _T("\\NAND Flash\\Sound\\ClickSound8.wav"),
    _T("\\NAND Flash\\Sound\\ClickSound9.wav"),
};

}  // namespace

DWORD CCommon::GetGPIO(DWORD line)
{
    // The line number goes in as the query word, and the answer is taken from the same word.
    DWORD word = line;
    if (Query(b::kLineRead, word)) return word;
    // When the query fails, the card-detect line reads as no card and every other line reads as 0.
    return line == GPIO_CARD_DETECT ? GPIO_NO_CARD : 0;
}

// Only the low byte of on decides: for example, on = 0x100 sends kLineOff.
BOOL CCommon::SetGPIO(DWORD line, DWORD on) { return SendWord(BOARD, (on & 0xFF) ? b::kLineOn : b::kLineOff, line); }

void CCommon::SetAudioLines(BOOL on)
{
    // Both lines are always set to the same state; the second is set even if the first fails, and
    // the results are dropped.
    SetGPIO(GPIO_AUDIO_A, on ? 1 : 0);
    SetGPIO(GPIO_AUDIO_B, on ? 1 : 0);
}

BOOL CCommon::FMTransmitterOn(DWORD frequency, DWORD level)
{
    Device d(BOARD);
    if (!d.Opened()) return FALSE;
    // The level is sent even when the frequency was refused.
    const BOOL first = d.SendWord(b::kFmFrequency, frequency);
    // Both words are sent on the one handle, and the result is TRUE only if both were accepted.
    const BOOL second = d.SendWord(b::kFmLevel, level);
    return first && second;
}

BOOL CCommon::FMTransmitterOff()
{
    Device d(BOARD);
    return d.Opened() && d.Send(b::kFmOff);
}

BOOL CCommon::SetFMTransmitterLevel(DWORD level) { return SendWord(BOARD, b::kFmLevel, level); }

BOOL CCommon::SelectVideoSource(int source)
{
    Device d(BOARD);
    if (!d.Opened()) return FALSE;
    if (source == 0) return d.Send(b::kVideoSource0);
    if (source == 1) return d.Send(b::kVideoSource1);
    // Any source other than 0 or 1 sends nothing and still reports success.
    return TRUE;
}

BOOL CCommon::SetBacklight(DWORD value) { return SendWord(BOARD, b::kBacklight, value); }

void CCommon::SetOutputEnable(int on) { SendWord(BOARD, b::kOutputEnable, on ? 1 : 0); }

void CCommon::SetOutputEnable2(DWORD value) { SendWord(BOARD, b::kOutputEnable2, value); }

DWORD CCommon::ReadBoardValue()
{
    DWORD word = 0;
    // A failed query and a value of 0 both read as 0, so the caller cannot tell them apart.
    return Query(b::kBoardValueRead, word) ? (word & b::kBoardValueMask) : 0;
}

void CCommon::WriteBoardValue(DWORD value) { SendWord(BOARD, b::kBoardValueWrite, value); }

BOOL CCommon::SetI2SMode(DWORD mode)
{
    Device d(CODEC);
    if (!d.Opened()) return FALSE;
    // The request's own result is dropped: TRUE here means only that the codec opened.
    d.SendWord(b::kCodecI2sMode, mode);
    return TRUE;
}

BOOL CCommon::SetMute(DWORD mute)
{
    Device d(CODEC);
    if (!d.Opened()) return FALSE;
    d.SendWord(b::kCodecMute, mute ? 1 : 0);
    return TRUE;
}

// The register number travels as the first word of the pair; registers 4 and 5 use the low request
// code, while 7 and 9 below use the high one.
BOOL CCommon::SetCodecReg4(DWORD value) { return SendPair(CODEC, b::kCodecRegisterLow, 4, value); }

BOOL CCommon::SetCodecReg5(DWORD value) { return SendPair(CODEC, b::kCodecRegisterLow, 5, value); }

BOOL CCommon::SetVolume(DWORD value) { return SendPair(CODEC, b::kCodecRegisterHigh, 7, value); }

BOOL CCommon::SetCodecReg9(DWORD value) { return SendPair(CODEC, b::kCodecRegisterHigh, 9, value); }

BOOL CCommon::SetCodecReg9Flag(DWORD flag)
{
    // Register 9 is written whole, as CODEC_REG9_FM_OFF when the flag's low byte is nonzero and as
    // 0 otherwise, so any other value set through SetCodecReg9 is replaced.
    return SendPair(CODEC, b::kCodecRegisterHigh, 9, (flag & 0xFF) ? CODEC_REG9_FM_OFF : 0);
}

BOOL CCommon::SetEqualizer(DWORD first, DWORD second)
{
    Device d(CODEC);
    if (!d.Opened()) return FALSE;
    d.SendPair(b::kCodecEqualizer, first, second);
    return TRUE;
}

BOOL CCommon::CodecCommand()
{
    Device d(CODEC);
    return d.Opened() && d.Send(b::kCodecCommand);
}

void CCommon::SetRemoteEnable(DWORD value) { SendWord(_T("RMC0:"), b::kRemoteEnable, value); }

BOOL CCommon::GetVIPStatus()
{
    Device d(_T("VIP0:"));
    if (!d.Opened()) return FALSE;
    DWORD query = b::kVipStatusQuery;
    DWORD status = 0;
    // The query word goes in and the status comes back in a separate output word; a failed request
    // reads as no signal.
    if (!d.Send(b::kVipStatus, &query, sizeof query, &status, sizeof status)) return FALSE;
    return (status & b::kVipSignal) ? TRUE : FALSE;
}

void CCommon::SetAudioOutput(int on)
{
    // While latched off, plain requests are dropped. For example, after SetAudioOutputLatched(0),
    // SetAudioOutput(1) does nothing until SetAudioOutputLatched is called with a nonzero value.
    if (g_audioOutputLatched) return;
    SetRemoteEnable(static_cast<DWORD>(on));
    SetOutputEnable(on);
    SetOutputEnable2(static_cast<DWORD>(on));
}

void CCommon::SetAudioOutputLatched(int on)
{
    // Turning output off through this call sets the latch, and turning it on clears it; the three
    // outputs are driven either way.
    g_audioOutputLatched = on == 0 ? 1 : 0;
    SetRemoteEnable(static_cast<DWORD>(on));
    SetOutputEnable(on);
    SetOutputEnable2(static_cast<DWORD>(on));
}

BOOL CCommon::IsExternalPower() { return TRUE; }

namespace {

// The click's sound as the setup stores it. A click comes with every key and touch, so the value
// is asked of the store again only when the store may have changed since it was last asked
// (by any process); the mark is taken before the read, so a write between the two is read
// again at the next click.
DWORD ButtonSoundSetting()
{
    static std::mutex lock;
    static std::optional<oz::kernel::SettingsMark> readAt;
    static DWORD number = 1;
    std::lock_guard guard(lock);
    const auto mark = oz::kernel::CurrentSettingsMark();
    // When no mark is available, the store is read at every click.
    if (!mark || mark != readAt) {
        DWORD n = 1;
        // If the read fails, n keeps 1, so the first click sound is used.
        CCommon::ReadSetting(SETTING_SETUP_BUTTON_SOUND, 4, &n);
        number = n;
        readAt = mark;
    }
    return number;
}

}  // namespace

void CCommon::PlayClickSound()
{
    const DWORD n = ButtonSoundSetting();
    // Setting values outside 1..9, including 0, play nothing.
    if (n < 1 || n > 9) return;
    // Values 1..9 map to entries 0..8. SND_NODEFAULT keeps a missing file silent instead of
    // playing the system default sound.
    sndPlaySound(CLICK_SOUNDS[n - 1], SND_ASYNC | SND_NODEFAULT);
}

BOOL CCommon::ShowSip(BOOL show)
{
    if (!show) {
        SipShowIM(SIPF_OFF);
        // Hiding always reports FALSE, whatever SipShowIM returned.
        return FALSE;
    }
    // Without a SIP window there is nothing to show, so FALSE is returned without a request.
    if (!FindWindow(_T("SipWndClass"), nullptr)) return FALSE;
    return SipShowIM(SIPF_ON);
}

void CCommon::SetKeyRepeatTime(WORD, WORD) {}

void CCommon::Trace(LPCTSTR, ...) {}

void CCommon::DebugPrint(int, LPCTSTR, ...) {}

DWORD CCommon::BacklightValue(int level)
{
    constexpr int last = static_cast<int>(std::size(COMMON_BACKLIGHT_TABLE)) - 1;
    // Out-of-range levels are clamped to the table: a negative level gives entry 0, and a level
    // past the end gives the last entry.
    return COMMON_BACKLIGHT_TABLE[level < 0 ? 0 : level > last ? last : level];
}

DWORD CCommon::VolumeValue(int volume)
{
    constexpr int last = static_cast<int>(std::size(COMMON_VOLUME_TABLE)) - 1;
    return COMMON_VOLUME_TABLE[volume < 0 ? 0 : volume > last ? last : volume];
}
