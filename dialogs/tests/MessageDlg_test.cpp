// The message box in a program of the unit: every kind answered by its buttons and keys, its
// timers on the unit clock, the shield, the one-box rule across programs, and its looks.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "OzUtil.h"
#include "dialog_fixture.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using oz::test::probe::ProbeCommand;

namespace oz::test {
namespace {

// The skins' answer buttons on the screen (the box stands at 210, 43).
constexpr POINT kOnlyOk{399, 385};  // critical, warning, information
constexpr POINT kYes{312, 385};     // question
constexpr POINT kNo{487, 385};

constexpr WPARAM kKeyOk = 126;
constexpr WPARAM kKeyBack = 128;

class MessageBoxTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_keyDown = ::RegisterWindowMessage(_T("OZ:MSG:KEYDOWN"));
    }

    // Opens a box of that kind over the peer's window and waits until it stands.
    void Open(DialogPeer& peer, UINT type, ProbeCommand how = ProbeCommand::Box)
    {
        m_from = peer.Lines().size();
        peer.Post(how, type);
        Control().WaitWindow("OzMessage");
        ASSERT_TRUE(Control().Idle());
    }
    // The box has answered nothing and still stands, once everything it was told is handled.
    bool StillOpen(const DialogPeer& peer)
    {
        EXPECT_TRUE(Control().Idle());
        return !Answer(peer, m_from) && Find("OzMessage").has_value();
    }
    // What a box opened after the peer's first `from` log lines answered, once it has.
    static std::optional<int> Answer(const DialogPeer& peer, size_t from)
    {
        const auto lines = peer.Lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].rfind("result ", 0) == 0) return std::stoi(lines[i].substr(7));
        return std::nullopt;
    }
    static int AwaitResult(const DialogPeer& peer, size_t from)
    {
        std::optional<int> answer;
        oz::test::WaitUntil([&] { return (answer = Answer(peer, from)).has_value(); },
                            {.limit = std::chrono::seconds(30), .pause = std::chrono::milliseconds(2)});
        return answer.value_or(0);
    }
    // The key as the shell forwards it to the box.
    void Key(WPARAM key) { ::SendMessage(::FindWindow(nullptr, _T("OzMessage")), m_keyDown, key, 0); }
    void Tap(POINT at) { Control().Tap(at.x, at.y); }

    UINT m_keyDown = 0;
    size_t m_from = 0;
};

// Rewrites a template (UTF-16LE) without its lines that begin with `head`.
void DropTemplateLines(const fs::path& file, std::u16string_view head)
{
    std::u16string text;
    {
        std::ifstream in(file, std::ios::binary);
        for (int low = in.get(), high = in.get(); in; low = in.get(), high = in.get())
            text += static_cast<char16_t>(low | high << 8);
    }
    std::u16string kept;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(u'\n', start), text.size() - 1) + 1;
        const std::u16string_view line(text.data() + start, end - start);
        if (line.substr(0, head.size()) != head) kept += line;
        start = end;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const char16_t unit : kept) out.put(static_cast<char>(unit & 0xFF)).put(static_cast<char>(unit >> 8));
}

struct BoxKind {
    UINT type;
    std::optional<POINT> ok;      // the skin's OK button
    std::optional<POINT> cancel;  // the skin's Cancel button
    bool tapsIgnored;             // a tap on a skin button does nothing
    uint32_t closesAfterMs;       // ends by itself with IDOK, 0: never
};

TEST_F(MessageBoxTest, EveryKindAnswersItsButtonsKeysAndTimer)
{
    // The box without buttons gets the information skin, so that its taps meet a button that
    // they must leave alone.
    fs::copy_file(SkinFolder() / "infomation.TPL", SkinFolder() / "info_nobutton.TPL",
                  fs::copy_options::overwrite_existing);
    const BoxKind kinds[] = {
        {MSGBOX_CRITICAL, kOnlyOk, {}, false, 0},        {MSGBOX_WARNING, kOnlyOk, {}, false, 0},
        {MSGBOX_INFORMATION, kOnlyOk, {}, false, 0},     {MSGBOX_QUESTION, kYes, kNo, false, 0},
        {MSGBOX_QUESTION_TIMEOUT, kYes, kNo, false, 0},  {MSGBOX_CRITICAL_MODAL, kOnlyOk, {}, false, 0},
        {MSGBOX_WARNING_AUTOCLOSE, {}, {}, false, 3000}, {MSGBOX_INFO_NOBUTTON, {}, {}, true, 0},
    };
    DialogPeer& peer = StartPeer();
    for (const BoxKind& kind : kinds) {
        SCOPED_TRACE("type " + std::to_string(kind.type));
        if (kind.ok) {
            Open(peer, kind.type);
            Tap(*kind.ok);
            EXPECT_EQ(AwaitResult(peer, m_from), IDOK);
        }
        if (kind.cancel) {
            Open(peer, kind.type);
            Tap(*kind.cancel);
            EXPECT_EQ(AwaitResult(peer, m_from), IDCANCEL);
        }

        Open(peer, kind.type);
        Key(127);
        EXPECT_TRUE(StillOpen(peer)) << "another key changes nothing";
        if (kind.tapsIgnored) {
            Tap(kOnlyOk);
            EXPECT_TRUE(StillOpen(peer)) << "taps are ignored";
        }
        Key(kKeyOk);
        EXPECT_EQ(AwaitResult(peer, m_from), IDOK);

        Open(peer, kind.type);
        Key(kKeyBack);
        EXPECT_EQ(AwaitResult(peer, m_from), IDCANCEL);

        if (kind.closesAfterMs) {
            Open(peer, kind.type);
            Control().ClockAdvance(kind.closesAfterMs - 1);
            EXPECT_TRUE(StillOpen(peer));
            Control().ClockAdvance(1);
            EXPECT_EQ(AwaitResult(peer, m_from), IDOK);
        }
    }
}

TEST_F(MessageBoxTest, CountdownShowsTenToZeroAndAnswersOkAtTheNextStep)
{
    DialogPeer& peer = StartPeer();
    Open(peer, MSGBOX_QUESTION_TIMEOUT, ProbeCommand::Countdown);
    const std::string rest = "초 후에 자동 종료 됩니다.||종료하시겠습니까?";
    EXPECT_TRUE(peer.Has("paint 10" + rest, m_from)) << "the caller's text is replaced from the start";

    Control().ClockAdvance(10);  // the start timer hands over to the one-second one
    ASSERT_TRUE(Control().Idle());
    Control().ClockAdvance(999);
    ASSERT_TRUE(Control().Idle());
    EXPECT_FALSE(peer.Has("paint 9" + rest, m_from));
    for (int seconds = 9; seconds >= 0; --seconds) {
        Control().ClockAdvance(seconds == 9 ? 1 : 1000);
        EXPECT_TRUE(peer.WaitForLine("paint " + std::to_string(seconds) + rest, m_from)) << seconds;
        ASSERT_TRUE(Control().Idle());
        EXPECT_FALSE(Answer(peer, m_from)) << seconds;
    }
    Control().ClockAdvance(1000);
    EXPECT_EQ(AwaitResult(peer, m_from), IDOK);
    EXPECT_FALSE(peer.Has("paint -1" + rest, m_from)) << "the box never counts below 0";
}

TEST_F(MessageBoxTest, CriticalModalShieldSwallowsTapsOutsideAndGoesWithTheBox)
{
    DialogPeer& peer = StartPeer();
    Open(peer, MSGBOX_CRITICAL_MODAL);
    Control().ClockAdvance(10);  // the box makes sure it stands above its shield
    ASSERT_TRUE(Control().Idle());
    const auto shield = [&]() -> std::optional<oz::unit::WindowSummary> {
        for (const auto& w : Control().Windows())
            if (w.depth == 0 && w.pid == static_cast<uint32_t>(peer.Pid()) && w.className == "STATIC") return w;
        return std::nullopt;
    };
    const auto up = shield();
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ((std::array{up->x, up->y, up->cx, up->cy}), (std::array{0, 0, 800, 480}));
    EXPECT_TRUE(up->visible);
    EXPECT_TRUE(up->topmost);
    // Dark as the skins' screens (0E1217), never a light sheet over the whole display.
    const uint16_t dark = (0x0E >> 3) << 11 | (0x12 >> 2) << 5 | 0x17 >> 3;
    EXPECT_EQ(Region(50, 50, 1, 1), std::vector<uint16_t>{dark});
    EXPECT_EQ(Region(790, 470, 1, 1), std::vector<uint16_t>{dark});

    Tap(POINT{50, 50});
    EXPECT_TRUE(StillOpen(peer)) << "a tap outside the box hits the shield";
    EXPECT_EQ(Control().Windows().front().title, "OzMessage") << "the box stands above its shield again";

    Tap(kOnlyOk);
    EXPECT_EQ(AwaitResult(peer, m_from), IDOK);
    ASSERT_TRUE(Control().Idle());
    EXPECT_FALSE(shield().has_value()) << "the shield goes with the box";
}

// The closed box was not answered: its program must not take that for the user's Cancel.
TEST_F(MessageBoxTest, ANewBoxClosesTheOpenOneInAnotherProgram)
{
    DialogPeer& first = StartPeer("OzMain");
    DialogPeer& second = StartPeer("OzPhoto");
    Open(first, MSGBOX_QUESTION);
    const size_t firstFrom = m_from;
    Open(second, MSGBOX_QUESTION);
    EXPECT_EQ(AwaitResult(first, firstFrom), IDABORT);
    ASSERT_TRUE(Control().Idle());
    ASSERT_EQ(CountWindows("OzMessage"), 1u);
    EXPECT_EQ(Find("OzMessage")->pid, static_cast<uint32_t>(second.Pid()));
    Key(kKeyOk);
    EXPECT_EQ(AwaitResult(second, m_from), IDOK);
}

TEST_F(MessageBoxTest, ABoxClosedByANewOneInTheSameProgramLeavesTheScreenAtOnce)
{
    // The second box opens inside the first one's loop, which can only unwind after it.
    DialogPeer& peer = StartPeer();
    Open(peer, MSGBOX_INFO_NOBUTTON);
    Open(peer, MSGBOX_QUESTION);
    // The boxes at their place, top first: their names and whether they show.
    std::vector<std::pair<std::string, bool>> boxes;
    for (const auto& w : Control().Windows())
        if (w.depth == 0 && w.pid == static_cast<uint32_t>(peer.Pid()) && w.x == 210 && w.y == 43)
            boxes.emplace_back(w.title, w.visible);
    const std::vector<std::pair<std::string, bool>> expected{{"OzMessage", true}, {"", false}};
    EXPECT_EQ(boxes, expected) << "the new box on top; the ended one under it, hidden and no longer the box";

    Key(kKeyOk);
    EXPECT_EQ(AwaitResult(peer, m_from), IDOK);
    EXPECT_TRUE(peer.WaitForLine("result 2", m_from)) << "the first box answers Cancel once the second is gone";
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountWindows("OzMessage"), 0u);
}

TEST_F(MessageBoxTest, BoxesWithoutTextAreaKindOrMessageStillShowAndAnswer)
{
    DialogPeer& peer = StartPeer();

    // A skin without the text area: the text takes the whole box; the skin's button answers.
    DropTemplateLines(SkinFolder() / "warning.TPL", u"custom:");
    Open(peer, MSGBOX_WARNING);
    Tap(kOnlyOk);
    EXPECT_EQ(AwaitResult(peer, m_from), IDOK);

    // A kind without a skin: the dialog's own buttons answer.
    Open(peer, 8);
    std::optional<oz::unit::WindowSummary> cancel;
    for (const auto& w : Control().Windows())
        if (w.depth == 1 && w.title == "CANCEL" && w.visible) cancel = w;
    ASSERT_TRUE(cancel.has_value());
    Tap(POINT{cancel->x + cancel->cx / 2, cancel->y + cancel->cy / 2});
    EXPECT_EQ(AwaitResult(peer, m_from), IDCANCEL);

    // A box never given its message is an information box.
    Open(peer, 0, ProbeCommand::Bare);
    Tap(kOnlyOk);
    EXPECT_EQ(AwaitResult(peer, m_from), IDOK);
}

TEST_F(MessageBoxTest, TheModelessBoxIsOneBoxUntilClosed)
{
    DialogPeer& peer = StartPeer();
    EXPECT_NE(peer.Send(ProbeCommand::Modeless, MSGBOX_WARNING), 0);
    EXPECT_NE(peer.Send(ProbeCommand::Modeless, MSGBOX_QUESTION), 0);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountWindows("OzMessage"), 1u);
    EXPECT_TRUE(Find("OzMessage")->visible);

    Key(kKeyOk);
    ASSERT_TRUE(Control().Idle());
    EXPECT_FALSE(Find("OzMessage")->visible) << "an answered modeless box hides until it is closed";
    peer.Send(ProbeCommand::ModelessClose);
    ASSERT_TRUE(Control().Idle());
    EXPECT_EQ(CountWindows("OzMessage"), 0u);
}

// A program that ends while its modeless box is open ends cleanly. Memory freed at its exit is
// overwritten, so that a use after free shows here too, not only in the sanitizer tree (which
// reads the program's output for one).
TEST_F(MessageBoxTest, AProgramEndsCleanlyWithItsModelessBoxOpen)
{
    ::setenv("MALLOC_PERTURB_", "165", 1);
    DialogPeer& peer = StartPeer();
    ::unsetenv("MALLOC_PERTURB_");
    ASSERT_NE(peer.Send(ProbeCommand::Modeless, MSGBOX_INFO_NOBUTTON), 0);
    ASSERT_TRUE(Control().Idle());
    ::PostMessage(peer.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(peer.Wait(), 0) << peer.Output();
}

TEST_F(MessageBoxTest, QuestionBoxLooksAsItsReference)
{
    DialogPeer& peer = StartPeer();
    Open(peer, MSGBOX_QUESTION);
    EXPECT_TRUE(ScreenMatches("message_question"));
    Key(kKeyBack);
    EXPECT_EQ(AwaitResult(peer, m_from), IDCANCEL);
}

}  // namespace
}  // namespace oz::test
