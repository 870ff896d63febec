// The session log's file: its stamps, lines appended to what the file held, its mode,
// the opens it refuses, lines that cannot be written or only in part, the reopen, and the
// quiet timer.
#include "platform/files/log_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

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
    ASSERT_TRUE(platform::LogFile::open("session.log", log).ok());
    log->writeLine('>', "MOVE 10");
    log->writeLine('<', "");
    log->writeLine('*', "COM2: closed");
    EXPECT_EQ(directory.read("session.log"), "an earlier session\n")
        << "gathered until the platform's next handling point";
    log->flush();
    EXPECT_EQ(log->unwrittenLines(), 0);

    std::istringstream content(directory.read("session.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(content, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "an earlier session");
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + " > MOVE 10"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + " < "))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + R"( \* COM2: closed)"))) << lines[3];
}

TEST(LogFile, IsCreatedReadableByAllAndWritableByItsOwner) {
    support::TempDirectory directory;
    const mode_t previous = umask(0);
    std::unique_ptr<platform::LogFile> log;
    const bool opened = platform::LogFile::open("new.log", log).ok();
    umask(previous);
    ASSERT_TRUE(opened);
    struct stat file {};
    ASSERT_EQ(stat("new.log", &file), 0);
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
        const platform::LogOpening opening = platform::LogFile::open(c.path, log);
        EXPECT_EQ(opening.refusal, platform::LogRefusal::System) << c.path;
        EXPECT_EQ(opening.osError, c.error) << c.path;
        EXPECT_EQ(log, nullptr) << c.path;
    }
}

// A terminal may be the serial line itself: the controller would get the log.
TEST(LogFile, RefusesATerminal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::unique_ptr<platform::LogFile> log;
    EXPECT_EQ(platform::LogFile::open(ptsname(master), log).refusal,
              platform::LogRefusal::Terminal);
    EXPECT_EQ(log, nullptr);
    close(master);
}

// A full disk: the writer goes on, counting what it could not write and why.
TEST(LogFile, CountsTheLinesItCouldNotWrite) {
    std::unique_ptr<platform::LogFile> log;
    if (!platform::LogFile::open("/dev/full", log).ok()) GTEST_SKIP() << "no /dev/full";
    log->writeLine('>', "MOVE 10");
    log->writeLine('<', "OK");
    log->flush();
    EXPECT_EQ(log->unwrittenLines(), 2);
    EXPECT_EQ(log->firstWriteError(), ENOSPC);
}

TEST(LogFile, TheQuietTimerRunsOutAfterItsTime) {
    support::TempDirectory directory;
    std::unique_ptr<platform::LogFile> log;
    ASSERT_TRUE(platform::LogFile::open("timer.log", log).ok());
    EXPECT_EQ(log->quietTimerRemainingMs(), -1);
    EXPECT_FALSE(log->quietTimerRanOut());

    log->startQuietTimer(60'000);
    EXPECT_GT(log->quietTimerRemainingMs(), 59'000);
    EXPECT_LE(log->quietTimerRemainingMs(), 60'000);
    EXPECT_FALSE(log->quietTimerRanOut());

    log->startQuietTimer(0);
    EXPECT_EQ(log->quietTimerRemainingMs(), 0);
    EXPECT_TRUE(log->quietTimerRanOut());

    log->stopQuietTimer();
    EXPECT_EQ(log->quietTimerRemainingMs(), -1);
    EXPECT_FALSE(log->quietTimerRanOut());
}

std::vector<std::string> linesOf(const std::string& content) {
    std::istringstream stream(content);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// "2026-12-25 11:08:32.123 ..." as milliseconds since midnight.
long millisecondOfDay(const std::string& stamped) {
    return ((std::stol(stamped.substr(11, 2)) * 60 + std::stol(stamped.substr(14, 2))) * 60 +
            std::stol(stamped.substr(17, 2))) *
               1000 +
           std::stol(stamped.substr(20, 3));
}

const std::string Stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";

// In a directory that others may write, whatever another user put there under the log's
// name is refused, and nothing is written through it.
TEST(LogFile, InADirectoryOthersMayWriteRefusesWhatAnotherUserPlanted) {
    if (geteuid() != 0) GTEST_SKIP() << "planting another user's files needs root";
    constexpr uid_t Nobody = 65534;
    support::TempDirectory directory;
    directory.write("root-owned", "kept\n");
    std::filesystem::create_directory("shared");
    std::filesystem::create_directory("closed");
    ASSERT_EQ(chmod("shared", 01777), 0);
    ASSERT_EQ(chmod("closed", 0755), 0);
    const std::string target = directory.path() + "/root-owned";
    auto plantFile = [&](const char* path) {
        std::FILE* file = std::fopen(path, "w");
        std::fclose(file);
        ASSERT_EQ(chown(path, Nobody, Nobody), 0);
    };
    auto plantFifo = [&](const char* path) {
        ASSERT_EQ(mkfifo(path, 0666), 0);
        ASSERT_EQ(chown(path, Nobody, Nobody), 0);
    };
    auto plantLink = [&](const char* path) {
        ASSERT_EQ(symlink(target.c_str(), path), 0);
        ASSERT_EQ(lchown(path, Nobody, Nobody), 0);
    };
    // A second name for root's own file: who made it does not show.
    auto plantHardLink = [&](const char* path) { ASSERT_EQ(link(target.c_str(), path), 0); };
    struct Case {
        const char* path;
        std::function<void(const char*)> plant;
        platform::LogRefusal refusal;
    };
    using platform::LogRefusal;
    const std::vector<Case> cases = {
        {"shared/file.log", plantFile, LogRefusal::OthersFile},
        {"shared/fifo.log", plantFifo, LogRefusal::OthersFile},
        {"shared/link.log", plantLink, LogRefusal::UntrustedLink},
        {"shared/hard.log", plantHardLink, LogRefusal::OtherNames},
        {"shared/new.log", [](const char*) {}, LogRefusal::None},
        // No one else may write there: the owner of the directory put it there.
        {"closed/file.log", plantFile, LogRefusal::None},
        {"closed/link.log", plantLink, LogRefusal::None},
        {"closed/hard.log", plantHardLink, LogRefusal::None},
    };
    for (const Case& c : cases) {
        c.plant(c.path);
        std::unique_ptr<platform::LogFile> log;
        const platform::LogOpening opening = platform::LogFile::open(c.path, log);
        EXPECT_EQ(opening.refusal, c.refusal) << c.path;
        EXPECT_EQ(log != nullptr, c.refusal == LogRefusal::None) << c.path;
        if (log != nullptr) log.reset();  // closed before the next
    }
    // The two that were allowed wrote nothing yet (no line given); the link's target is
    // as it was after the refused open.
    EXPECT_EQ(directory.read("root-owned"), "kept\n");
    EXPECT_NE(platform::logRefusalText({LogRefusal::UntrustedLink, EACCES, 0, {}}).find("link"),
              std::string::npos);
}

// One file is one console's record at a time: another process's open log is refused with
// the process named.
TEST(LogFile, RefusesAFileThatAnotherConsoleKeepsItsRecordIn) {
    support::TempDirectory directory;
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::unique_ptr<platform::LogFile> log;
        const char opened = platform::LogFile::open("shared.log", log).ok() ? 'y' : 'n';
        [[maybe_unused]] ssize_t written = write(ready[1], &opened, 1);
        char byte;
        [[maybe_unused]] ssize_t got = read(done[0], &byte, 1);
        _exit(0);
    }
    char opened = 0;
    ASSERT_EQ(read(ready[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'y');
    std::unique_ptr<platform::LogFile> log;
    const platform::LogOpening held = platform::LogFile::open("shared.log", log);
    EXPECT_EQ(held.refusal, platform::LogRefusal::Held);
    EXPECT_EQ(held.holder, child);
    EXPECT_EQ(log, nullptr);
    EXPECT_NE(platform::logRefusalText(held).find("(process " + std::to_string(child) + ")"),
              std::string::npos)
        << platform::logRefusalText(held);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(platform::LogFile::open("shared.log", log).ok()) << "free once it has ended";
    // A device is no console's own record: /dev/null takes any number of them.
    std::unique_ptr<platform::LogFile> first;
    std::unique_ptr<platform::LogFile> second;
    ASSERT_TRUE(platform::LogFile::open("/dev/null", first).ok());
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) _exit(platform::LogFile::open("/dev/null", second).ok() ? 0 : 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "/dev/null refused";
    for (int end : {ready[0], ready[1], done[0], done[1]}) close(end);
}

// The file may grow only so far (as a full disk lets it): a batch that goes in part keeps
// its whole lines, and once there is room the first line says what was lost and since when.
TEST(LogFile, ALineIsInTheFileWholeOrNotAtAllAndTheLossIsSaid) {
    support::TempDirectory directory;
    std::unique_ptr<platform::LogFile> log;
    ASSERT_TRUE(platform::LogFile::open("full.log", log).ok());
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit full{100, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &full);
    // 38 bytes a line: two go in whole, the third is torn at byte 100 and taken back.
    for (const char* text : {"LINE 0 ....", "LINE 1 ....", "LINE 2 ....", "LINE 3 ...."})
        log->writeLine('<', text);
    log->flush();
    // Later, so that the notice's "since" can tell the first loss from the last.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    log->writeLine('<', "LINE 4 ....");
    log->flush();
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_EQ(log->unwrittenLines(), 3);
    EXPECT_EQ(log->firstWriteError(), EFBIG);
    log->writeLine('<', "AFTER ROOM");
    log->flush();

    const std::vector<std::string> lines = linesOf(directory.read("full.log"));
    ASSERT_EQ(lines.size(), 4u) << directory.read("full.log");
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(Stamp + " < LINE 0 ....")));
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(Stamp + " < LINE 1 ....")));
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(Stamp + " ! 3 lines could not be written to this log since " + Stamp +
                             ": File too large")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(Stamp + " < AFTER ROOM"))) << lines[3];
    const std::string since = lines[2].substr(lines[2].find("since ") + 6, 23);
    EXPECT_GE(since, lines[1].substr(0, 23)) << "the first line lost came after the last kept";
    EXPECT_LT(millisecondOfDay(since), millisecondOfDay(lines[1]) + 10)
        << "since the first line lost, not the last";
}

// A pipe cannot take a torn line back: the rest of it goes first in the next write, so
// that the reader still gets whole lines; the lines beyond it are lost and said so.
TEST(LogFile, APipeThatTakesPartOfALineGetsTheRestOfItNextTime) {
    support::TempDirectory directory;
    ASSERT_EQ(mkfifo("pipe.log", 0600), 0);
    const int reader = ::open("pipe.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GE(capacity, 4096);
    std::unique_ptr<platform::LogFile> log;
    ASSERT_TRUE(platform::LogFile::open("pipe.log", log).ok());
    const std::string text(70, '=');  // 97 bytes a line: one is torn at the pipe's end
    const int lines = capacity / 97 + 5;
    for (int line = 0; line < lines; ++line) log->writeLine('<', text);
    log->flush();
    std::string got;
    auto drain = [&] {
        char bytes[8192];
        for (ssize_t count; (count = read(reader, bytes, sizeof bytes)) > 0;)
            got.append(bytes, static_cast<std::size_t>(count));
    };
    drain();
    EXPECT_EQ(got.size(), static_cast<std::size_t>(capacity));
    log->writeLine('>', "AFTER");
    log->flush();
    drain();
    const std::vector<std::string> taken = linesOf(got);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(capacity / 97 + 3)) << got;
    for (std::size_t i = 0; i + 2 < taken.size(); ++i)
        EXPECT_TRUE(std::regex_match(taken[i], std::regex(Stamp + " < " + text))) << i;
    const long lost = lines - (capacity / 97 + 1);
    EXPECT_EQ(log->unwrittenLines(), lost);
    EXPECT_NE(taken[taken.size() - 2].find("! " + std::to_string(lost) + " lines could not"),
              std::string::npos)
        << taken[taken.size() - 2];
    EXPECT_EQ(taken.back().substr(24), "> AFTER");
    close(reader);
}

// A rotation: the file renamed, the log goes on in a new one by its name, each with a line
// that says so; a rotation by copy and truncation leaves the same file under the name.
TEST(LogFile, ReopensByItsNameAndSaysSoInBothFiles) {
    support::TempDirectory directory;
    std::unique_ptr<platform::LogFile> log;
    ASSERT_TRUE(platform::LogFile::open("x.log", log).ok());
    log->setReopenLines("closing", "opening");
    log->writeLine('>', "BEFORE");
    std::filesystem::rename("x.log", "x.log.1");
    EXPECT_TRUE(log->reopen().ok());
    log->writeLine('>', "AFTER");
    log->flush();
    const std::vector<std::string> old = linesOf(directory.read("x.log.1"));
    const std::vector<std::string> renewed = linesOf(directory.read("x.log"));
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[0].substr(24), "> BEFORE");
    EXPECT_EQ(old[1].substr(24), "* closing");
    ASSERT_EQ(renewed.size(), 2u);
    EXPECT_EQ(renewed[0].substr(24), "* opening");
    EXPECT_EQ(renewed[1].substr(24), "> AFTER");

    // The same file under the name: it keeps its lock, and says it was asked.
    EXPECT_TRUE(log->reopen().ok());
    log->writeLine('>', "SAME");
    log->flush();
    EXPECT_EQ(linesOf(directory.read("x.log")).size(), 4u);

    // A name that cannot be opened now: the log goes on in the file it has.
    std::filesystem::rename("x.log", "x.log.2");
    std::filesystem::create_directory("x.log");
    EXPECT_EQ(log->reopen().osError, EISDIR);
    log->writeLine('>', "STILL");
    log->flush();
    const std::vector<std::string> kept = linesOf(directory.read("x.log.2"));
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(kept[4].substr(24, 45), "! the log cannot be opened again as x.log: Is");
    EXPECT_EQ(kept[5].substr(24), "> STILL");
}

TEST(LogFile, NamesTheTimeZoneAndItsOffsetFromUtc) {
    struct Case {
        long offset;
        const char* zone;
        std::string text;
    };
    const std::vector<Case> cases = {
        {3600, "CET", "CET, UTC+01:00"},      {7200, "CEST", "CEST, UTC+02:00"},
        {0, "UTC", "UTC, UTC+00:00"},         {-12600, "NDT", "NDT, UTC-03:30"},
        {20700, "+0545", "+0545, UTC+05:45"},
    };
    for (const Case& c : cases) {
        std::tm local{};
        local.tm_gmtoff = c.offset;
        local.tm_zone = c.zone;
        EXPECT_EQ(platform::zoneText(local), c.text);
    }
}

}  // namespace
