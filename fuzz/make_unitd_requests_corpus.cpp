// Writes the seed corpus of fuzz_unitd_requests: a few valid conversations with unitd, of the
// board and of the window system between three clients.
//   make_unitd_requests_corpus DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppVocabulary.h"
#include "oz/base/utf.h"
#include "oz/unit/board_protocol.h"
#include "oz/unit/protocol.h"
#include "oz/unit/setting_layout.h"
#include "oz/unit/window_protocol.h"

namespace {

using namespace oz::unit;
namespace b = oz::unit::board;

// The fuzz target's mode bits.
constexpr uint8_t kGreet = 1;
constexpr uint8_t kWindowThreads = 2;
constexpr uint8_t kManualClock = 4;
constexpr uint8_t kOfTheUnit = 8;
constexpr uint8_t kWindowSystem = kGreet | kWindowThreads;

// The board's devices beside "TBT0:" (settings::kDevice) and the display (board::kDisplayDevice).
constexpr const char* kCodec = "I2S1:";
constexpr const char* kRemote = "RMC0:";
constexpr const char* kVideoInput = "VIP0:";

// The fuzz target's first window gets this handle: slot 0, generation 1; the next ones count up.
constexpr uint32_t Handle(uint32_t n) { return n | (1u << 16); }

class Input {
public:
    explicit Input(uint8_t mode) { m_bytes.push_back(mode); }
    template <class M>
    Input& Add(const M& message, uint8_t client = 0)
    {
        const auto packet = Encode(message, ++m_id);
        m_bytes.push_back(client);
        m_bytes.push_back(static_cast<uint8_t>(packet.size()));
        m_bytes.push_back(static_cast<uint8_t>(packet.size() >> 8));
        m_bytes.insert(m_bytes.end(), packet.begin(), packet.end());
        return *this;
    }
    // A packet too short for a header: unitd cuts the client off, as it goes when it ends.
    Input& Garbage(uint8_t client)
    {
        m_bytes.insert(m_bytes.end(), {client, 3, 0, 1, 2, 3});
        return *this;
    }
    void Save(const std::filesystem::path& file) const
    {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(m_bytes.data()), static_cast<std::streamsize>(m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_id = 1;
};

DeviceRequest Setting(uint32_t code, uint32_t type, uint32_t number, std::u16string_view text, uint32_t outputSize)
{
    return {settings::kDevice, code, *settings::BuildRecord(u"OzSetup", u"Volume", type, number, text), outputSize};
}

DeviceRequest Number(std::u16string_view section, std::u16string_view name, uint32_t number)
{
    return {settings::kDevice, settings::kWriteCode, *settings::BuildRecord(section, name, 4, number, {}), 4};
}

// A driver's request of 32-bit words, as the programs send them.
DeviceRequest Words(const std::string& device, uint32_t code, std::initializer_list<uint32_t> words,
                    uint32_t outputSize = 0)
{
    Bytes input;
    for (const uint32_t w : words) {
        for (int i = 0; i < 4; ++i) input.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
    return {device, code, input, outputSize};
}

// Two cycles of a loud square wave, 16-bit stereo.
Bytes Pcm()
{
    Bytes pcm;
    for (int frame = 0; frame < 64; ++frame) {
        const int16_t sample = frame % 32 < 16 ? 12000 : -12000;
        for (int channel = 0; channel < 2; ++channel) {
            pcm.push_back(static_cast<uint8_t>(sample));
            pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
        }
    }
    return pcm;
}

WindowCreate TopLevel(const std::string& title, uint32_t owner = 0)
{
    return {"Dialog", title, kStyleVisible, 0, kClassDoubleClicks, 0, owner, 0, 0, 200, 100};
}

WindowCreate Child(uint32_t parent, int32_t id, int32_t x)
{
    return {"STATIC", "", kStyleChild | kStyleVisible, 0, 0, id, parent, x, 10, 50, 50};
}

// ---- The conversation ----

Input HelloPing() { return Input(0).Add(Hello{kProtocolVersion, 100, 1, 100}).Add(Ping{}); }

Input DeviceOpens() { return Input(kGreet).Add(DeviceOpen{settings::kDevice}).Add(DeviceOpen{"XYZ9:"}); }

Input SettingNumber()
{
    return Input(kGreet)
        .Add(Setting(settings::kWriteCode, 4, 7, {}, 4))
        .Add(Setting(settings::kReadCode, 4, 0, {}, settings::kReplySize));
}

Input SettingString()
{
    return Input(kGreet)
        .Add(Setting(settings::kWriteCode, 1, 0, u"0;3;", 4))
        .Add(Setting(settings::kReadCode, 1, 0, {}, settings::kReplySize));
}

Input FailAndLog()
{
    return Input(kGreet)
        .Add(FailInject{settings::kDevice, settings::kReadCode, 1, 0})
        .Add(Setting(settings::kReadCode, 4, 0, {}, settings::kReplySize))
        .Add(LogRead{settings::kDevice, 0});
}

Input OtherCodeShutdown()
{
    return Input(kGreet).Add(DeviceRequest{settings::kDevice, b::kLineRead, {45, 0, 0, 0}, 0}).Add(Shutdown{});
}

Input ReplyFromClient() { return Input(kGreet).Add(Pong{}); }

// ---- The board's drivers and messages ----

Input BoardLines()
{
    const std::string board = settings::kDevice;
    return Input(kGreet)
        .Add(Words(board, b::kFmFrequency, {98100}))  // FM transmitter on at a frequency
        .Add(Words(board, b::kFmLevel, {3}))          // its level
        .Add(Words(board, b::kFmOff, {}))             // and off
        .Add(Words(board, b::kLineOn, {84}))          // a line on
        .Add(Words(board, b::kLineOff, {84}))         // and off
        .Add(Words(board, b::kLineOn, {93}))          // an input line: refused
        .Add(Words(board, b::kLineRead, {45}))        // a line read in place
        .Add(Words(board, b::kBacklight, {80}))
        .Add(Words(board, b::kOutputEnable, {0}))
        .Add(Words(board, b::kOutputEnable2, {1}))
        .Add(Words(board, b::kBoardValueWrite, {0x155}))
        .Add(Words(board, b::kBoardValueRead, {0}))
        .Add(Words(board, b::kVideoSource1, {}))
        .Add(Words(board, b::kVideoSource0, {}))
        .Add(BoardStateRead{});
}

Input CodecAndMixer()
{
    return Input(kGreet)
        .Add(DeviceOpen{kCodec})
        .Add(Number(u"OZEQUALIZER", u"DB BAND13", 20))
        .Add(Number(u"OZEQUALIZER", u"HZ BAND13", 2))
        .Add(Words(kCodec, b::kCodecI2sMode, {1}))
        .Add(Words(kCodec, b::kCodecRegisterHigh, {7, 0x0400}))  // volume
        .Add(Words(kCodec, b::kCodecRegisterHigh, {9, 0x0800}))  // FM line on
        .Add(Words(kCodec, b::kCodecRegisterLow, {5, 7680}))
        .Add(Words(kCodec, b::kCodecEqualizer, {0, 3}))  // preset 3
        .Add(SoundWrite{1, 22050, 2, "\\NAND Flash\\Sound\\ClickSound1.wav", Pcm()})
        .Add(Words(kCodec, b::kCodecMute, {1}))
        .Add(SoundWrite{1, 22050, 2, "again", Pcm()})
        .Add(Words(kCodec, b::kCodecCommand, {}))
        .Add(SoundWrite{2, 1000, 3, "a format no codec takes", Pcm()})
        .Add(SoundPost{3, 44100, 2, "posted", Pcm(), 0, {}})
        .Add(SoundPost{3, 1000, 3, "a format no codec takes", Pcm(), 0, {}})
        .Add(SoundSinkRead{1});
}

Input SwitchAndVideoInput()
{
    return Input(kGreet)
        .Add(Words(kRemote, b::kRemoteEnable, {0}))  // the audio switch off
        .Add(SoundWrite{1, 44100, 1, "silenced", Pcm()})
        .Add(Words(kVideoInput, b::kVipStatus, {b::kVipStatusQuery}, 4))
        .Add(BoardInput{b::kBoardCamera, 0, 1})
        .Add(Words(kVideoInput, b::kVipStatus, {b::kVipStatusQuery}, 4))
        .Add(Words(kVideoInput, b::kVipMode, {4}))  // rear view
        .Add(Words(kVideoInput, b::kVipMode, {2}))  // no such mode
        .Add(SoundSinkRead{0});
}

Input DisplayEscapes()
{
    const std::string display = b::kDisplayDevice;
    return Input(kGreet)
        .Add(Words(display, b::kEscapeEnable, {0, 1, 1}))  // layer 0 of display 1 on
        .Add(Words(display, b::kEscapeEnable, {3, 1, 1}))
        .Add(Words(display, b::kEscapeDual, {0, 2, 1}))
        .Add(Words(display, b::kEscapeCursorFirst, {0, 0, 1, 1}))
        .Add(Words(display, b::kEscapeCursorSecond, {0, 0, 1, 2}))
        .Add(Words(display, b::kEscapeSpare, {1, 2}))
        .Add(Words(display, b::kEscapeLayerCreate, {0, 0, 1, 0, 0, 0, 720, 150, 0, 0, 0, 0}, 48))
        .Add(Words(display, b::kEscapeLayerPlace, {0, 1, 0, 0, 330, 720, 480, 0, 1}))
        .Add(Words(display, b::kEscapeLayerPlace, {0, 1, 0, 0, 330, 720, 480, 0, 2}))
        .Add(Words(display, b::kEscapeLayerBuffer, {}, 8))
        .Add(OverlayMap{})
        .Add(Screenshot{})
        .Add(Words(display, b::kEscapeLayerCreate, {0, 0, 1, 0, 0, 0, 0x80000000, 1, 0, 0, 0, 0}, 48))
        .Add(Words(display, b::kEscapeLayerPlace, {0, 1, 0, 0x7FFFFF9B, 0, 0x8000026B, 150, 0, 1}))
        .Add(Words(display, b::kEscapeEnable, {0, 0, 1}))
        .Add(IdleWait{0});
}

Input BoardInputs()
{
    return Input(kWindowSystem)
        .Add(TopLevel("OzMain"), 0)
        .Add(HotKeyRegister{Handle(0), 0x2085, 0, 0x85}, 0)  // what the reverse gear presses
        .Add(BoardInput{b::kBoardGear, 0, 1}, 1)
        .Add(BoardInput{b::kBoardGear, 0, 0}, 1)
        .Add(BoardInput{b::kBoardEarphone, 0, 1}, 1)
        .Add(BoardInput{b::kBoardSdCard, 0, 0}, 1)
        .Add(BoardInput{b::kBoardSdCard, 0, 1}, 1)
        .Add(BoardInput{b::kBoardSdLock, 0, 1}, 1)
        .Add(BoardInput{b::kBoardUsbDisk, 0, 0}, 1)
        .Add(BoardInput{b::kBoardUsbDisk, 0, 1}, 1)
        .Add(BoardInput{b::kBoardLine, 88, 1}, 1)
        .Add(BoardInput{b::kBoardLine, 300, 1}, 1)
        .Add(BoardInput{99, 0, 1}, 1)  // no such input
        .Add(BoardStateRead{}, 2);
}

// ---- The window system ----

Input Windows()
{
    return Input(kWindowSystem)
        .Add(TopLevel("OzMain"), 0)
        .Add(Child(Handle(0), 1, 10), 0)
        .Add(Child(Handle(0), 2, 40), 1)  // a child of another process: its own surface
        .Add(TopLevel("VUDARU", Handle(0)), 2)
        .Add(WindowSetPos{Handle(0), kInsertTopmost, 0, 0, 0, 0, kSwpNoMove | kSwpNoSize}, 1)
        .Add(WindowSetPos{Handle(1), kInsertTop, 5, 5, 60, 60, 0}, 2)
        .Add(WindowShow{Handle(0), kSwHide}, 2)
        .Add(WindowSetRegion{Handle(3), 1, {{0, 0, 100, 50}, {0, 50, 50, 50}}}, 0)
        .Add(WindowSetLong{Handle(3), kFieldStyle, kStyleVisible | kStyleDisabled}, 1)
        .Add(WindowSetParent{Handle(2), 0}, 0)
        .Add(WindowFind{0, {}, 1, "OzMain"}, 1)
        .Add(WindowAtPoint{20, 20}, 1)
        .Add(WindowRelation{Handle(0), kRelationChild}, 1)
        .Add(WindowChildById{Handle(0), 1}, 1)
        .Add(WindowChildren{0}, 1)
        .Add(WindowInfo{Handle(1)}, 1)
        .Add(WindowList{0}, 2)
        .Add(WindowDestroyed{Handle(0)}, 0);
}

Input Messages()
{
    return Input(kWindowSystem)
        .Add(TopLevel("A"), 0)
        .Add(TopLevel("B"), 1)
        .Add(MessageSend{Handle(1), 0x8000, 1, 2, {}, 0, 1000}, 0)
        .Add(MessageSend{Handle(0), 0x8001, 3, 4, {}, 0, kNoTimeout}, 1)
        .Add(MessageReply{2, 7, {}}, 0)
        .Add(MessageReply{1, 9, {1, 2, 3}}, 1)
        .Add(MessageSend{kBroadcast, 8590, 1, 0, {}, kSendAbortIfHung, kNoTimeout}, 2)
        .Add(MessageReply{3, 0, {}}, 0)
        .Add(MessageSend{Handle(1), kWmCopyData, Handle(0), 0, Bytes(524, 0x5A), kSendMarshalled, 500}, 0)
        .Add(MessagePost{kBroadcast, 0, 8590, 1, 2}, 2)
        .Add(MessagePost{0, 101, 0x400, 0, 0}, 2)
        .Add(MessageRegister{oz::ToUtf8(OZMSG_KEYDOWN)}, 1)  // a name the programs register
        .Add(MessageRegister{"oz:msg:keydown"}, 2);
}

Input TheInput()
{
    return Input(kWindowSystem | kManualClock)
        .Add(TopLevel("OzMain"), 0)
        .Add(HotKeyRegister{Handle(0), 0x2021, kModKeyUp, 0x79}, 0)
        .Add(HotKeyRegister{Handle(0), 0x2022, 0, 0x79}, 1)
        .Add(KeyInject{0x79, 0}, 2)
        .Add(KeyInject{0x79, kKeyEventKeyUp}, 2)
        .Add(KeyInject{0x0D, kKeyEventSilent}, 2)
        .Add(KeyComponentEvent{0x2000, 0x790000}, 2)
        .Add(FocusSet{Handle(0)}, 1)
        .Add(CaptureSet{Handle(0)}, 0)
        .Add(TouchInject{kTouchDown, 30, 30}, 2)
        .Add(TouchInject{kTouchMove, 35, 30}, 2)
        .Add(TouchInject{kTouchUp, 35, 30}, 2)
        .Add(CaptureSet{0}, 0)
        .Add(TouchInject{kTouchDown, 31, 31}, 2)
        .Add(ClockAdvance{600}, 2)
        .Add(TouchInject{kTouchUp, 31, 31}, 2)
        .Add(InputState{kVkLButton}, 1)
        .Add(FocusGet{}, 1)
        .Add(HotKeyUnregister{Handle(0), 0x2021}, 0);
}

Input SurfacesAndControl()
{
    return Input(kWindowSystem | kManualClock)
        .Add(TopLevel("Painted"), 0)
        .Add(SurfaceFlush{Handle(0), {{0, 0, 200, 100}, {-5, -5, 10, 10}}}, 0)
        .Add(SoundPost{1, 44100, 2, "a buffer with its frame", Pcm(), Handle(0), {{0, 0, 40, 40}, {190, 90, 20, 20}}},
             0)
        .Add(ThreadIdle{~uint64_t{0}, 2}, 0)  // it has read the hello's reply and the window's
        .Add(IdleWait{1000}, 2)
        .Add(WindowWait{"Painted", 0, 1000}, 2)
        .Add(WindowWait{"Painted", 1, 0}, 2)
        .Add(Screenshot{}, 2)
        .Add(ClockAdvance{16}, 2);
}

Input VideoPictures()
{
    return Input(kWindowSystem)
        .Add(TopLevel("VUDARU"), 0)
        .Add(VideoPictureOpen{4, 2}, 1)
        .Add(VideoPictureShow{Handle(0), {0, 0, 400, 300}}, 1)
        .Add(VideoPictureShow{0, {-100, 400, 8192, 8192}}, 1)
        .Add(VideoPictureOpen{0, 5000}, 2)
        .Add(VideoPictureShow{Handle(0), {0, 0, 0, 10}}, 2)
        .Add(WindowDestroyed{Handle(0)}, 0)
        .Add(VideoPictureShow{Handle(0), {0, 0, 10, 10}}, 1)
        .Add(VideoPictureHide{}, 1)
        .Add(Screenshot{}, 2);
}

// Shares (clients 0 and 1 are threads of one process, client 2 another process): a process has
// one picture of the largest size, and the plane no more than it holds.
Input PictureShares()
{
    constexpr int32_t kLargest = b::kMaxVideoPictureSide;
    return Input(kWindowSystem)
        .Add(VideoPictureOpen{kLargest, kLargest}, 0)
        .Add(VideoPictureOpen{kLargest, kLargest}, 1)
        .Add(VideoPictureOpen{kLargest, kLargest}, 1)
        .Add(VideoPictureOpen{kLargest, kLargest}, 2)
        .Add(VideoPictureOpen{720, 480}, 1)
        .Add(VideoPictureShow{0, {0, 0, 800, 480}}, 2);
}

// Another process sizes the shell's hidden windows and pays for them, until it is refused; a
// window of the shell left without a surface takes no touch; the payer goes.
Input SurfacePayers()
{
    constexpr uint32_t kSizeOnly = kSwpNoMove | kSwpNoZOrder | kSwpNoActivate;
    return Input(kWindowSystem)
        .Add(TopLevel("OzMain"), 0)
        .Add(WindowCreate{"Dialog", "hidden", 0, 0, 0, 0, 0, 0, 0, 10, 10}, 0)
        .Add(WindowCreate{"Dialog", "hidden", 0, 0, 0, 0, 0, 0, 0, 10, 10}, 1)
        .Add(WindowSetPos{Handle(1), 0, 0, 0, 4096, 1500, kSizeOnly}, 2)
        .Add(WindowSetPos{Handle(2), 0, 0, 0, 4096, 1500, kSizeOnly}, 2)
        .Add(WindowCreate{"Dialog", "late", kStyleVisible, 0, 0, 0, 0, 0, 0, 4096, 1000}, 0)
        .Add(TouchInject{kTouchDown, 30, 30}, 2)
        .Add(TouchInject{kTouchUp, 30, 30}, 2)
        .Garbage(2)
        .Add(WindowSetPos{Handle(1), 0, 0, 0, 10, 10, kSizeOnly}, 0);
}

// Pointers: clients 0 and 1 are threads of one process, client 2 another process.
Input PointerMessages()
{
    constexpr int64_t kMadeUp = 0x10;
    return Input(kWindowSystem)
        .Add(TopLevel("OzMain"), 0)
        .Add(TopLevel("Rivor"), 2)
        .Add(MessagePost{Handle(0), 0, 0x000C, 0, kMadeUp}, 2)                         // WM_SETTEXT posted
        .Add(MessagePost{kBroadcast, 0, 0x0047, 0, kMadeUp}, 1)                        // WM_WINDOWPOSCHANGED
        .Add(MessageSend{Handle(0), 0x000D, 64, kMadeUp, {}, 0, kNoTimeout}, 2)        // WM_GETTEXT raw
        .Add(MessageSend{Handle(0), 0x002B, 1, kMadeUp, {}, kSendMarshalled, 100}, 2)  // WM_DRAWITEM "copied"
        .Add(MessageSend{Handle(0), 0x000D, 64, kMadeUp, {}, 0, kNoTimeout}, 1)        // the same process
        .Add(MessageReply{1, 0, {}}, 0)
        .Add(MessageSend{Handle(0), 0x000C, 0, 0, {'o', 0, 'k', 0}, kSendMarshalled, kNoTimeout}, 2)
        .Add(MessageReply{2, 1, {}}, 0)
        .Add(MessageSend{kBroadcast, 0x000C, 0, kMadeUp, {}, 0, kNoTimeout}, 1);  // passes Rivor over
}

// The messages of a window's life, which no program gives: posted and sent from another process
// (client 2) and from the window's own (client 1), to the window and to everybody.
Input LifeMessages()
{
    return Input(kWindowSystem)
        .Add(TopLevel("OzMain"), 0)
        .Add(MessagePost{Handle(0), 0, 0x0002, 0, 0}, 2)   // WM_DESTROY
        .Add(MessagePost{kBroadcast, 0, 0x0082, 0, 0}, 2)  // WM_NCDESTROY
        .Add(MessagePost{0, 100, 0x0002, 0, 0}, 1)         // to the thread
        .Add(MessageSend{Handle(0), 0x0002, 0, 0, {}, 0, kNoTimeout}, 2)
        .Add(MessageSend{kBroadcast, 0x0110, 0, 0, {}, 0, 100}, 1)  // WM_INITDIALOG
        .Add(MessagePost{Handle(0), 0, 0x8001, 1, 2}, 2);
}

// A thread that never reads what comes with descriptors, then one that reads as it goes.
Input DescriptorHoard()
{
    Input hoard(kWindowSystem);
    for (int i = 0; i < 140; ++i) hoard.Add(TopLevel("hoard"), 0);
    hoard.Add(Ping{}, 1);
    for (int i = 0; i < 140; ++i) hoard.Add(TopLevel("reads"), 0x80 | 1);
    return hoard;
}

// Posts to a thread that reads nothing meanwhile, until they are refused, then it reads.
Input PostFlood()
{
    Input flood(kWindowSystem);
    flood.Add(TopLevel("OzVol"), 2);
    for (uint64_t i = 0; i < 400; ++i) flood.Add(MessagePost{Handle(0), 0, 0x8002, i, 0}, 0);
    return flood.Add(MessagePost{0, 102, 0x8002, 0, 0}, 1)
        .Add(MessagePost{kBroadcast, 0, 0x8002, 0, 0}, 1)
        .Add(MessageSend{Handle(0), 0x8003, 0, 0, {}, 0, kNoTimeout}, 1)
        .Add(MessagePost{Handle(0), 0, 0x8002, 0, 0}, 0x80 | 2);
}

// Work left for later rounds: a long lookup among many windows with a post in between, a
// broadcast to more windows than one round posts to, and flushes of a surface far larger than the
// screen.
Input Slices()
{
    Input slices(kWindowSystem);
    for (int i = 0; i < 300; ++i)
        slices.Add(WindowCreate{"Dialog", "w" + std::to_string(i), 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2);
    WindowFindTitles lookup;
    for (int i = 0; i < 300; ++i) lookup.titles.push_back({"t" + std::to_string(i)});
    lookup.titles.push_back({"w299"});
    return slices.Add(lookup, 0)
        .Add(MessagePost{Handle(0), 0, 0x8002, 1, 0}, 1)
        .Add(MessagePost{kBroadcast, 0, 0x8002, 2, 0}, 1)
        .Add(WindowCreate{"Dialog", "big", kStyleVisible, 0, 0, 0, 0, 0, 0, 1500, 1500}, 1)
        .Add(SurfaceFlush{Handle(300), {{0, 0, 1500, 1500}, {0, 0, 1500, 1500}}}, 1)
        .Add(SurfaceFlush{Handle(300), {{10, 10, 20, 20}}}, 1)
        .Add(Ping{}, 0)
        .Add(WindowDestroyed{Handle(300)}, 1)
        .Add(Ping{}, 1);
}

// Programs of the unit: what only the control side may ask ends each asker; another process's
// window keeps its keys and its name.
Input UnitGear() { return Input(kGreet | kOfTheUnit).Add(BoardInput{b::kBoardGear, 0, 1}, 0).Add(Ping{}, 1); }

Input UnitFail()
{
    return Input(kGreet | kOfTheUnit).Add(FailInject{settings::kDevice, settings::kWriteCode, 1, 0}, 2);
}

Input UnitTunerShutdown()
{
    return Input(kGreet | kOfTheUnit).Add(Words("DMB1:", b::kTunerSignal, {0xFFFFFFFF, 0}), 0).Add(Shutdown{}, 1);
}

Input UnitControlHello() { return Input(kOfTheUnit).Add(Hello{kProtocolVersion, 100, 2, 100}); }

Input UnitNamesKeysTouch()
{
    return Input(kWindowSystem | kOfTheUnit)
        .Add(TopLevel(""), 0)
        .Add(WindowSetText{Handle(0), "OzMain"}, 0)
        .Add(HotKeyRegister{Handle(0), 0x2021, 0x1000, 0x79}, 1)
        .Add(TopLevel("Early"), 2)
        .Add(WindowSetText{Handle(0), "Taken"}, 2)
        .Add(HotKeyUnregister{Handle(0), 0x2021}, 2)
        .Add(HotKeyRegister{Handle(0), 0x2050, 0, 0x7C}, 2)
        .Add(WindowSetText{Handle(1), "OzMain"}, 2)
        .Add(WindowFind{0, "", 1, "OzMain"}, 2)
        .Add(TouchInject{kTouchDown, 10, 10}, 2);
}

// Every seed by its file name: a new seed is a writer above and a row here.
struct Seed {
    const char* file;
    Input (*write)();
};
constexpr Seed kSeeds[] = {
    {"hello-ping", HelloPing},
    {"device-open", DeviceOpens},
    {"setting-number", SettingNumber},
    {"setting-string", SettingString},
    {"fail-and-log", FailAndLog},
    {"other-code-shutdown", OtherCodeShutdown},
    {"reply-from-client", ReplyFromClient},
    {"board-lines", BoardLines},
    {"codec-and-mixer", CodecAndMixer},
    {"switch-and-video-input", SwitchAndVideoInput},
    {"display-escapes", DisplayEscapes},
    {"board-inputs", BoardInputs},
    {"windows", Windows},
    {"messages", Messages},
    {"input", TheInput},
    {"surfaces-and-control", SurfacesAndControl},
    {"video-pictures", VideoPictures},
    {"picture-shares", PictureShares},
    {"surface-payers", SurfacePayers},
    {"pointer-messages", PointerMessages},
    {"life-messages", LifeMessages},
    {"descriptor-hoard", DescriptorHoard},
    {"post-flood", PostFlood},
    {"slices", Slices},
    {"unit-gear", UnitGear},
    {"unit-fail", UnitFail},
    {"unit-tuner-shutdown", UnitTunerShutdown},
    {"unit-control-hello", UnitControlHello},
    {"unit-names-keys-touch", UnitNamesKeysTouch},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_unitd_requests_corpus DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const Seed& seed : kSeeds) seed.write().Save(dir / seed.file);
    return 0;
}
