// The real program under a shell's job control (set -m) in a pseudo-terminal: stopped with
// SIGTSTP, it gives the shell its terminal back as at its end; brought back with fg, it
// takes the terminal again, shows its screen whole as it was, and goes on where it was:
// in terminal mode, in a help window, in a "G" run held by a line that takes nothing.
// Stopped with SIGSTOP, which it cannot see coming, it draws its screen again once
// continued, over whatever was written on the terminal meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/real_platform.h"
#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::ControllerLine;
using e2e::TerminalSession;
using namespace std::chrono_literals;

constexpr std::string_view Stopped = "KORVEX-STOPPED";
const std::string HelpPrompt = " press any key to quit help";

// A shell with job control runs the console in the foreground; once the console stops,
// it says so and waits for a line, then brings the console back with fg.
e2e::Launch underJobControl() {
    return {
        {"-c", "set -m; \"$0\"; echo " + std::string(Stopped) + "; read line; fg", KORVEX_BINARY},
        {}};
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++count;
    return count;
}

struct Picture {
    std::string text;
    VTermPos cursor{};
};

Picture pictureOf(const TerminalSession& session) {
    Picture picture{session.screenText(), {}};
    vterm_state_get_cursorpos(session.state(), &picture.cursor);
    return picture;
}

bool shows(const TerminalSession& session, const Picture& picture) {
    const Picture now = pictureOf(session);
    return session.altScreen && now.text == picture.text && now.cursor.row == picture.cursor.row &&
           now.cursor.col == picture.cursor.col;
}

void enterTerminalMode(TerminalSession& session) {
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] {
        return e2e::rowStartsWith(session, 1, "    <Alt>Repeat");
    })) << session.screenText();
}

// Waits until `count` stops changing for a while.
bool settles(TerminalSession& session, const std::function<std::size_t()>& count) {
    std::size_t last = count();
    auto since = std::chrono::steady_clock::now();
    return session.waitUntil([&] {
        const std::size_t now = count();
        if (now != last) {
            last = now;
            since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > 300ms;
    });
}

struct Activity {
    const char* name;
    // Brings the console into the activity, on a settled screen.
    std::function<void(TerminalSession&, ControllerLine&, support::TempDirectory&)> enter;
    // After fg: the activity goes on where it was, and every byte reaches the wire once.
    std::function<void(TerminalSession&, ControllerLine&)> goOn;
};

void PrintTo(const Activity& activity, std::ostream* out) {
    *out << activity.name;
}

void typeAnInstruction(TerminalSession& session, ControllerLine& controller) {
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    session.type("move 1\r");
    ASSERT_TRUE(session.waitUntil(
        [&] { return controller.received().find("MOVE 1\r") != std::string::npos; }));
}

void typeTheNextInstruction(TerminalSession& session, ControllerLine& controller) {
    session.type("move 2\r");
    EXPECT_TRUE(session.waitUntil(
        [&] { return controller.received().find("MOVE 2\r") != std::string::npos; }));
    EXPECT_TRUE(session.waitForText("MOVE 2")) << session.screenText();
    const std::string& wire = controller.received();
    EXPECT_EQ(occurrences(wire, "MOVE 1\r"), 1u) << wire;
    EXPECT_EQ(occurrences(wire, "MOVE 2\r"), 1u) << wire;
}

void openTheTerminalHelp(TerminalSession& session, ControllerLine& controller,
                         support::TempDirectory&) {
    ASSERT_NO_FATAL_FAILURE(typeAnInstruction(session, controller));
    session.type("\x1bOP");  // F1
    ASSERT_TRUE(session.waitUntil([&] { return session.row(25) == HelpPrompt; }))
        << session.screenText();
}

void leaveTheHelpAndType(TerminalSession& session, ControllerLine& controller) {
    session.type("x");
    ASSERT_TRUE(session.waitUntil([&] { return session.row(25) != HelpPrompt; }));
    typeTheNextInstruction(session, controller);
}

std::string numberedLines(int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i) lines += "MOVE AXIS 1 TO POSITION " + std::to_string(i) + "\r";
    return lines;
}

constexpr int RunLines = 4000;  // more than the line holds

// A run of more than the line holds, to a controller that reads nothing: the run waits in
// a send.
void runIntoALineThatTakesNothing(TerminalSession& session, ControllerLine& controller,
                                  support::TempDirectory& directory) {
    std::string file = numberedLines(RunLines);
    for (std::size_t at = file.find('\r'); at != std::string::npos; at = file.find('\r', at + 2))
        file.insert(at + 1, "\n");
    directory.write("run.txt", file);
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    session.type("f");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Open"); }));
    session.type("o");
    ASSERT_TRUE(
        session.waitUntil([&] { return e2e::rowStartsWith(session, 25, " Open file ->"); }));
    session.type("run.txt\r");
    ASSERT_TRUE(session.waitUntil([&] { return session.row(25) == " RUN.TXT"; }))
        << session.screenText();
    const std::size_t before = controller.unread();
    session.type("g");
    ASSERT_TRUE(session.waitUntil([&] { return controller.unread() > before + 2048; }));
    ASSERT_TRUE(settles(session, [&] { return controller.unread() + session.output.size(); }));
    // Neither the line nor the screen moves: the run waits in a send, with more to go (it
    // may not even have shown its first frame).
    ASSERT_LT(controller.unread(), numberedLines(RunLines - 1).size()) << "the line took it all";
}

// What the run sent, once it has ended: the line takes everything, until nothing more
// comes and the run's prompt is gone.
std::string sentByTheRun(TerminalSession& session, ControllerLine& controller) {
    EXPECT_TRUE(settles(session, [&] { return controller.received().size(); }));
    EXPECT_EQ(session.row(25), " RUN.TXT") << session.screenText();
    const std::string& wire = controller.received();
    const std::size_t start = wire.find("MOVE AXIS 1 TO POSITION 1\r");
    return start == std::string::npos ? std::string() : wire.substr(start);
}

void takeTheRestOfTheRun(TerminalSession& session, ControllerLine& controller) {
    // The run ends at the end of the file, with the last line shown and not sent.
    const std::string all = numberedLines(RunLines - 1);
    const std::string sent = sentByTheRun(session, controller);
    const auto differ = std::mismatch(sent.begin(), sent.end(), all.begin(), all.end());
    EXPECT_TRUE(sent == all) << "each line on the wire once, in order; " << sent.size()
                             << " bytes for " << all.size() << ", apart from byte "
                             << (differ.first - sent.begin());
}

// A key typed while the run waits in its send is not read before the stop: it is the
// console's all the same, not the shell's, and ends the run once the line takes more.
void typeAKeyWhileTheRunWaits(TerminalSession& session, ControllerLine& controller,
                              support::TempDirectory& directory) {
    ASSERT_NO_FATAL_FAILURE(runIntoALineThatTakesNothing(session, controller, directory));
    session.type("x");
}

void endTheRunAtTheKey(TerminalSession& session, ControllerLine& controller) {
    const std::string all = numberedLines(RunLines - 1);
    const std::string sent = sentByTheRun(session, controller);
    EXPECT_GT(sent.size(), 2048u);
    EXPECT_LT(sent.size(), all.size()) << "the run went on to the end: the key was lost";
    EXPECT_TRUE(all.compare(0, sent.size(), sent) == 0 && sent.back() == '\r')
        << "each line on the wire once, in order, the last one whole";
}

class KorvexUnderJobControl : public testing::TestWithParam<Activity> {
protected:
    support::TempDirectory directory;
    ControllerLine controller{"COM2"};
};

TEST_P(KorvexUnderJobControl, GivesTheTerminalBackWhenStoppedAndGoesOnAfterFg) {
    const Activity& activity = GetParam();
    TerminalSession session("/bin/bash", underJobControl(), 25, 80);
    ASSERT_NO_FATAL_FAILURE(activity.enter(session, controller, directory));
    const Picture before = pictureOf(session);
    const pid_t console = tcgetpgrp(session.outputDescriptor());  // the foreground job
    ASSERT_GT(console, 0);
    ASSERT_NE(console, session.pid()) << "the console is not a job of its own";

    kill(console, SIGTSTP);
    ASSERT_TRUE(session.waitForText(Stopped)) << session.screenText();
    EXPECT_FALSE(session.altScreen) << "the shell's text on the console's screen";
    e2e::expectModesGivenBack(session);

    session.type("\n");  // the shell's read ends; fg
    EXPECT_TRUE(session.waitUntil([&] { return shows(session, before); }))
        << "not the console's screen as it was:\n"
        << session.screenText();
    EXPECT_FALSE(session.modes().c_lflag & ICANON) << "the keys not raw again";
    ASSERT_NO_FATAL_FAILURE(activity.goOn(session, controller));
}

INSTANTIATE_TEST_SUITE_P(
    Activities, KorvexUnderJobControl,
    testing::Values(
        Activity{"TerminalMode",
                 [](TerminalSession& session, ControllerLine& controller, support::TempDirectory&) {
                     typeAnInstruction(session, controller);
                 },
                 typeTheNextInstruction},
        Activity{"HelpWindow", openTheTerminalHelp, leaveTheHelpAndType},
        Activity{"RunWaitingInASend", runIntoALineThatTakesNothing, takeTheRestOfTheRun},
        Activity{"KeyTypedWhileTheRunWaits", typeAKeyWhileTheRunWaits, endTheRunAtTheKey}),
    [](const testing::TestParamInfo<Activity>& tested) { return std::string(tested.param.name); });

// A stop that comes with a key already waiting: the key is read before the terminal is
// given back, handed on once, and no read waits afterwards for a key that was taken.
// (In a session of its own, as here, the stop itself is dropped by the kernel: nobody
// could continue it. The give-back and the take-back happen all the same.)
int takeAKeyThatCameWithAStop() {
    platform::RealPlatform platform;
    platform.present(platform::TerminalFrame{});
    pollfd typed{STDIN_FILENO, POLLIN, 0};
    if (poll(&typed, 1, 10000) != 1) return 2;
    raise(SIGTSTP);  // noted; the next look finds it with the key
    std::string keys;
    platform.takeKeys([&](std::string key) { keys += key; });
    platform.takeKeys([&](std::string key) { keys += key; });
    return keys == "k" ? 0 : 3;
}

TEST(KorvexPlatformStopped, KeepsTheKeyThatCameWithTheStopAndWaitsForNoMore) {
    TerminalSession session(takeAKeyThatCameWithAStop, 25, 80);
    ASSERT_TRUE(session.waitUntil([&] { return session.altScreen; }));
    session.type("k");
    EXPECT_EQ(session.waitForExit(), 0) << "-1: a read waited for a key already taken";
}

// A shell's kill of a stopped job sends SIGTERM and SIGCONT: the console ends without
// taking the terminal again.
TEST(KorvexStoppedAndKilled, EndsWithTheTerminalLeftToTheShell) {
    support::TempDirectory directory;
    ControllerLine controller{"COM2"};
    TerminalSession session("/bin/bash", underJobControl(), 25, 80);
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    const pid_t console = tcgetpgrp(session.outputDescriptor());
    ASSERT_NE(console, session.pid());
    kill(console, SIGTSTP);
    ASSERT_TRUE(session.waitForText(Stopped)) << session.screenText();
    kill(console, SIGTERM);
    kill(console, SIGCONT);
    EXPECT_TRUE(session.waitForText("korvex: ended by signal 15")) << session.screenText();
    EXPECT_FALSE(session.altScreen);
    EXPECT_EQ(occurrences(session.output, "\x1b[?1049h"), 1u) << "the screen taken again";
    e2e::expectModesGivenBack(session);
}

// SIGSTOP cannot be caught: the terminal stays raw, and a broadcast written meanwhile
// lands on the console's screen, which the continue draws again whole.
TEST(KorvexStoppedBySigstop, DrawsItsScreenAgainWhenContinued) {
    support::TempDirectory directory;
    ControllerLine controller{"COM2"};
    TerminalSession session(KORVEX_BINARY, 25, 80);
    ASSERT_NO_FATAL_FAILURE(typeAnInstruction(session, controller));
    ASSERT_TRUE(session.waitForText("MOVE 1"));
    const Picture before = pictureOf(session);

    session.signal(SIGSTOP);
    {
        const int terminal = open(ptsname(session.outputDescriptor()), O_WRONLY | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        const std::string broadcast = "\r\n\nBroadcast message from root: going down\r\n";
        ASSERT_EQ(write(terminal, broadcast.data(), broadcast.size()),
                  static_cast<ssize_t>(broadcast.size()));
        close(terminal);
    }
    ASSERT_TRUE(session.waitForText("Broadcast message"));
    session.signal(SIGCONT);
    EXPECT_TRUE(session.waitUntil([&] { return shows(session, before); }))
        << "the broadcast left on the screen:\n"
        << session.screenText();
    typeTheNextInstruction(session, controller);
}

}  // namespace
