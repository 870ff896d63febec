// The session log's file: its stamps, lines appended to what the file held, its mode,
// the opens it refuses, lines that cannot be written, and the quiet timer.
#include "platform/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

// A std::tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
// The fields are never passed through mktime, which keeps the result free of the machine's time
// zone; the weekday, day of the year and daylight-saving fields stay zero.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(LogFile, StampsTheLocalDateAndTimeToTheMillisecond) {
    struct Case {
        std::tm time;
        int millisecond;
        std::string stamp;
    };
    // The small values check the padding with zeros, 7 milliseconds giving "007", and the others
    // the ends of the ranges.
    const std::vector<Case> cases = {
        {localTime(2026, 12, 25, 11, 8, 32), 123, "2026-12-25 11:08:32.123"},
        {localTime(1999, 1, 2, 3, 4, 5), 7, "1999-01-02 03:04:05.007"},
        {localTime(2000, 2, 29, 0, 0, 0), 0, "2000-02-29 00:00:00.000"},
        {localTime(2038, 10, 31, 23, 59, 59), 999, "2038-10-31 23:59:59.999"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::logStamp(c.time, c.millisecond), c.stamp);
}

TEST(LogFile, AppendsOneStampedLinePerEventToWhatTheFileHeld) {
    support::TempDirectory directory;
    directory.write("session.log", "an earlier session\n");
    std::unique_ptr<platform::LogFile> log;
    ASSERT_EQ(platform::LogFile::open("session.log", log), 0);
    log->writeLine('>', "MOVE 10");
    log->writeLine('<', "");
    log->writeLine('*', "COM2: closed");
    EXPECT_EQ(log->unwrittenLines(), 0);

    // The log is still open while the file is read, so each line must have reached the file by the
    // time writeLine returns, not only at closing.
    std::istringstream content(directory.read("session.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(content, line);) lines.push_back(line);
    // The old line and three new ones. This is an ASSERT because the checks below index into the
    // vector.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "an earlier session");
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + " > MOVE 10"))) << lines[1];
    // An event without text still keeps the space after its mark.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + " < "))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + R"( \* COM2: closed)"))) << lines[3];
}

TEST(LogFile, IsCreatedReadableByAllAndWritableByItsOwner) {
    support::TempDirectory directory;
    // With the usual mask of 022, a file created with 0666 would end up as 0644 as well; a mask of
    // 0 shows the mode that was really asked for.
    const mode_t previous = umask(0);
    std::unique_ptr<platform::LogFile> log;
    const int error = platform::LogFile::open("new.log", log);
    // The mask belongs to the whole process, so it is put back before an ASSERT can leave the
    // test.
    umask(previous);
    ASSERT_EQ(error, 0);
    struct stat file {};
    ASSERT_EQ(stat("new.log", &file), 0);
    // Masks off the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(file.st_mode & 07777, 0644u);
}

TEST(LogFile, RefusesWhatCannotBeOpenedForAppending) {
    support::TempDirectory directory;
    std::filesystem::create_directory("folder");
    struct Case {
        std::string path;
        int error;
    };
    const std::vector<Case> cases = {
        {"no/such/folder/x.log", ENOENT},
        {"folder", EISDIR},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        std::unique_ptr<platform::LogFile> log;
        EXPECT_EQ(platform::LogFile::open(c.path, log), c.error) << c.path;
        // A refused open must leave the caller's pointer null as well as return the errno value.
        EXPECT_EQ(log, nullptr) << c.path;
    }
}

// A terminal may be the serial line itself: the controller would get the log.
TEST(LogFile, RefusesATerminal) {
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. The master
    // stays open during the attempt, because the other side exists only as long as it does.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::unique_ptr<platform::LogFile> log;
    EXPECT_EQ(platform::LogFile::open(ptsname(master), log), ENOTTY);
    EXPECT_EQ(log, nullptr);
    close(master);
}

// A full disk: the writer goes on, counting what it could not write and why.
TEST(LogFile, CountsTheLinesItCouldNotWrite) {
    std::unique_ptr<platform::LogFile> log;
    // This Linux device can be opened, but writes to it fail with ENOSPC.
    if (platform::LogFile::open("/dev/full", log) != 0) GTEST_SKIP() << "no /dev/full";
    log->writeLine('>', "MOVE 10");
    log->writeLine('<', "OK");
    EXPECT_EQ(log->unwrittenLines(), 2);
    EXPECT_EQ(log->firstWriteError(), ENOSPC);
}

TEST(LogFile, TheQuietTimerRunsOutAfterItsTime) {
    support::TempDirectory directory;
    std::unique_ptr<platform::LogFile> log;
    ASSERT_EQ(platform::LogFile::open("timer.log", log), 0);
    // -1 stands for no timer running, as distinct from 0, which is a timer that has run out.
    EXPECT_EQ(log->quietTimerRemainingMs(), -1);
    EXPECT_FALSE(log->quietTimerRanOut());

    log->startQuietTimer(60'000);
    // A range, since some time passes between the start and the question; a whole second is
    // allowed for a slow machine.
    EXPECT_GT(log->quietTimerRemainingMs(), 59'000);
    EXPECT_LE(log->quietTimerRemainingMs(), 60'000);
    EXPECT_FALSE(log->quietTimerRanOut());

    // Starts over a timer that is still running: the new time replaces the 60 seconds left.
    log->startQuietTimer(0);
    EXPECT_EQ(log->quietTimerRemainingMs(), 0);
    EXPECT_TRUE(log->quietTimerRanOut());

    // Stopping also clears a timer that has already run out.
    log->stopQuietTimer();
    EXPECT_EQ(log->quietTimerRemainingMs(), -1);
    EXPECT_FALSE(log->quietTimerRanOut());
}

}  // namespace
