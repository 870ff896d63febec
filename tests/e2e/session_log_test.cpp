// The real program with `--log FILE`: a session's record as it happens, a reply line
// written when it has gone quiet with nothing else going on, a log that fails to be
// written said once at the end, and a flood of replies of which the log misses no line.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::ControllerLine;
using e2e::TerminalSession;
using Lines = std::vector<std::string>;

const e2e::Launch WithLog{{"--log", "session.log"}, {}};

class KorvexSessionLog : public testing::Test {
protected:
    // The lines of the log, each split into its stamp and the rest (mark, blank, text).
    struct Logged {
        std::vector<std::string> stamps;
        Lines events;
    };

    Logged logged() const {
        Logged log;
        std::istringstream content(directory.read("session.log"));
        const std::regex line(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) ([<>*!] .*))");
        for (std::string text; std::getline(content, text);) {
            std::smatch parts;
            if (!std::regex_match(text, parts, line)) {
                ADD_FAILURE() << "not a line of the log: " << text;
                continue;
            }
            log.stamps.push_back(parts[1]);
            log.events.push_back(parts[2]);
        }
        return log;
    }

    // Looked at often while the program runs: a plain search of the file.
    bool logHas(const std::string& event) const {
        return directory.read("session.log").find(" " + event + "\n") != std::string::npos;
    }

    void enterTerminalMode(TerminalSession& session) {
        ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
        session.type("t");
        ASSERT_TRUE(session.waitUntil([&] {
            return e2e::rowStartsWith(session, 1, "    <Alt>Repeat");
        })) << session.screenText();
    }

    void quitFromTerminalMode(TerminalSession& session) {
        session.type("\x1b");
        ASSERT_TRUE(session.waitUntil([&] {
            return e2e::rowStartsWith(session, 1, "    Terminal");
        })) << session.screenText();
        session.type("\x1b");
        ASSERT_TRUE(session.waitForText(" press <Esc> again to confirm exit"));
        session.type("\x1b");
    }

    support::TempDirectory directory;
    ControllerLine controller{"COM2"};
};

TEST_F(KorvexSessionLog, RecordsTheSessionAsItHappens) {
    TerminalSession session(KORVEX_BINARY, WithLog, 25, 80);
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    session.type("move 10\r");
    ASSERT_TRUE(session.waitUntil(
        [&] { return controller.received().find("MOVE 10\r") != std::string::npos; }));
    controller.say("OK 10\r\n");
    ASSERT_TRUE(session.waitUntil([&] { return logHas("< OK 10"); })) << "written at its LF";
    // A prompt without a line end, and nothing else going on: the wait wakes to write it.
    controller.say("READY>");
    ASSERT_TRUE(session.waitUntil([&] { return logHas("< READY>"); }));
    ASSERT_NO_FATAL_FAILURE(quitFromTerminalMode(session));
    EXPECT_EQ(session.waitForExit(), 0);

    const Logged log = logged();
    ASSERT_EQ(log.events.size(), 11u) << directory.read("session.log");
    const std::regex expected[] = {
        std::regex(R"(\* korvex \S+ begins in .+, time zone .+, UTC[+-]\d\d:\d\d)"),
        std::regex(R"(\* COM2: opened COM2 -> /dev/pts/\d+, 1200 baud 8N1)"),
        std::regex("> "),
        std::regex("> "),
        std::regex(R"(> D=\d\d/\d\d/\d\d)"),
        std::regex(R"(> T=\d\d:\d\d\.\d\d)"),
        std::regex("> MOVE 10"),
        std::regex("< OK 10"),
        std::regex("< READY>"),
        std::regex(R"(\* COM2: closed)"),
        std::regex(R"(\* korvex ends: the operator quit)"),
    };
    for (std::size_t i = 0; i < log.events.size(); ++i)
        EXPECT_TRUE(std::regex_match(log.events[i], expected[i])) << i << ": " << log.events[i];
    EXPECT_TRUE(std::is_sorted(log.stamps.begin(), log.stamps.end()));
}

// A rotation as logrotate's "create" makes it: the file renamed, then SIGUSR1. The console
// goes on, its record in a new file by the old name.
TEST_F(KorvexSessionLog, SigusrOneGoesOnInANewFileByTheLogsName) {
    TerminalSession session(KORVEX_BINARY, WithLog, 25, 80);
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    std::filesystem::rename("session.log", "session.log.1");
    session.signal(SIGUSR1);
    ASSERT_TRUE(session.waitUntil([&] { return std::filesystem::exists("session.log"); }));
    session.type("move 10\r");
    ASSERT_TRUE(session.waitUntil([&] { return logHas("> MOVE 10"); }));
    ASSERT_NO_FATAL_FAILURE(quitFromTerminalMode(session));
    EXPECT_EQ(session.waitForExit(), 0);

    const std::string old = directory.read("session.log.1");
    EXPECT_NE(old.find(" * the log goes on in a new file by the name session.log\n"),
              std::string::npos)
        << old;
    EXPECT_EQ(old.find("MOVE 10"), std::string::npos) << old;
    const Logged log = logged();
    ASSERT_GE(log.events.size(), 3u) << directory.read("session.log");
    EXPECT_TRUE(std::regex_match(
        log.events.front(),
        std::regex(R"(\* korvex \S+ goes on in this log, reopened by its name, in .+)")))
        << log.events.front();
    EXPECT_EQ(log.events.back(), "* korvex ends: the operator quit");
}

// One file is one console's record: a second console on it is refused at the start, with
// the first one named.
TEST_F(KorvexSessionLog, ALogThatAnotherConsoleKeepsIsRefusedWithThatConsoleNamed) {
    TerminalSession first(KORVEX_BINARY, WithLog, 25, 80);
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(first));
    TerminalSession second(KORVEX_BINARY, WithLog, 25, 80);
    EXPECT_EQ(second.waitForExit(), 2);
    EXPECT_NE(second.output.find("korvex: cannot open the log 'session.log': another console "
                                 "keeps its record in it: korvex (process " +
                                 std::to_string(first.pid()) + ")"),
              std::string::npos)
        << second.output;
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(), 128 + SIGTERM);
}

// Every write fails: the console goes on as without a log, and says so once at the end.
TEST_F(KorvexSessionLog, ALogThatCannotBeWrittenIsSaidOnceAtTheEnd) {
    TerminalSession session(KORVEX_BINARY, e2e::Launch{{"--log", "/dev/full"}, {}}, 25, 80);
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    session.type("move 10\r");
    ASSERT_TRUE(session.waitUntil(
        [&] { return controller.received().find("MOVE 10\r") != std::string::npos; }));
    ASSERT_NO_FATAL_FAILURE(quitFromTerminalMode(session));
    EXPECT_EQ(session.waitForExit(), 0);
    e2e::expectTerminalGivenBack(session);
    const std::regex notice(
        R"(korvex: (\d+) lines could not be written to the log /dev/full: No space left on device\r\n)");
    std::smatch found;
    const std::string& output = session.output;
    ASSERT_TRUE(std::regex_search(output, found, notice)) << output;
    // The first line, the port's, the wake-up, the clock, MOVE 10, the close and the last.
    EXPECT_EQ(std::stoi(found[1]), 9);
    EXPECT_EQ(output.find("korvex: ", found.position() + 1), std::string::npos)
        << "said once, at the end";
}

// As fast as the line takes them, more replies than the screen can draw one by one.
TEST_F(KorvexSessionLog, AFloodOfRepliesMissesNoLineInTheLog) {
    TerminalSession session(KORVEX_BINARY, WithLog, 25, 80);
    ASSERT_NO_FATAL_FAILURE(enterTerminalMode(session));
    Lines replies;
    std::string flood;
    for (int number = 0; number < 20000; ++number) {
        replies.push_back("REPLY " + std::to_string(number) + " " + std::string(40, '=') +
                          "[the line's end]");
        flood += replies.back() + "\r\n";
    }
    std::size_t sent = 0;
    ASSERT_TRUE(session.waitUntil([&] {
        sent += controller.say(std::string_view(flood).substr(sent));
        return sent == flood.size();
    }));
    ASSERT_TRUE(session.waitUntil([&] { return logHas("< " + replies.back()); }));
    ASSERT_NO_FATAL_FAILURE(quitFromTerminalMode(session));
    EXPECT_EQ(session.waitForExit(), 0);

    Lines received;
    for (const std::string& event : logged().events) {
        if (event.rfind("< ", 0) == 0) received.push_back(event.substr(2));
    }
    EXPECT_EQ(received, replies) << "every reply line, in order, as it came";
}

}  // namespace
