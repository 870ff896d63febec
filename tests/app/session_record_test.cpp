// The session log's own lines: the first line of a session, with texts from outside written
// as replies are, so that no directory's name can make a line of its own.
#include "app/session_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

TEST(SessionRecord, TheFirstLineNamesTheDirectoryAndTheTimeZoneWithNothingUnprintable) {
    struct Case {
        std::string directory;
        std::string zone;
        std::string tail;  // after "korvex VERSION "
    };
    const std::vector<Case> cases = {
        {"/home/op/px2950", "CET, UTC+01:00",
         "begins in /home/op/px2950, time zone CET, UTC+01:00"},
        {"", "UTC, UTC+00:00", "begins, time zone UTC, UTC+00:00"},
        {"/tmp/odd\n2020-01-01 00:00:00.000 * forged line", "CET, UTC+01:00",
         "begins in /tmp/odd[A]2020-01-01 00:00:00.000 * forged line, time zone CET, UTC+01:00"},
        {"/tmp/\x1b]0;X\x07", "\x1b, UTC+00:00",
         "begins in /tmp/[1B]]0;X[7], time zone [1B], UTC+00:00"},
    };
    for (const Case& c : cases) {
        const std::string line = app::sessionBeginsText(c.directory, c.zone);
        const std::string prefix = "korvex " KORVEX_VERSION " ";
        ASSERT_EQ(line.substr(0, prefix.size()), prefix);
        EXPECT_EQ(line.substr(prefix.size()), c.tail);
    }
}

TEST(SessionRecord, TheLastLineSaysHowWithNothingUnprintable) {
    support::FakeSessionLog log;
    app::logSessionEnds(log, "the operator quit");
    app::logSessionEnds(log, "cannot open 'odd\nname\x1b[2J'");
    const std::vector<std::string> expected = {"* korvex ends: the operator quit",
                                               "* korvex ends: cannot open 'odd[A]name[1B][2J'"};
    EXPECT_EQ(log.lines, expected);
}

}  // namespace
