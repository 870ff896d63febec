// The settings file: loading a table of starting files, the exact bytes left behind, the
// two partial saves and the failures on the way.
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/system.h"
#include "platform/files/files.h"
#include "screen/error_message.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ordinary_user.h"

namespace {

using settings::Settings;

Settings fieldsOf(std::array<std::int16_t, 11> colors, std::string port, std::string baud,
                  std::int16_t divider) {
    Settings fields;
    fields.colors = colors;
    fields.portName = std::move(port);
    fields.baudText = std::move(baud);
    fields.dividerColumn = divider;
    return fields;
}

const Settings Defaults = fieldsOf({4, 8, 15, 7, 1, 8, 7, 7, 0, 7, 1}, "COM2:", "1200", 51);
// Every colour its own, one of them out of the console's range, and a negative one.
const Settings Custom = fieldsOf({2, 3, 5, 14, 40, 6, 9, 10, 11, 12, -1}, "COM1:", "9600", 60);

std::string littleEndian(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Writes the value bytes of every field into the file's bytes, extending it with zeros.
std::string overlay(std::string file, const Settings& fields) {
    auto put = [&file](std::size_t offset, const std::string& bytes) {
        if (file.size() < offset + bytes.size()) file.resize(offset + bytes.size(), '\0');
        file.replace(offset, bytes.size(), bytes);
    };
    for (std::size_t k = 0; k < 11; ++k) put(12 * k, littleEndian(fields.colors[k]));
    put(132, littleEndian(static_cast<int>(fields.portName.size())) + fields.portName);
    put(144, littleEndian(static_cast<int>(fields.baudText.size())) + fields.baudText);
    put(156, littleEndian(fields.dividerColumn));
    return file;
}

// A complete file of 158 bytes; `filler` stands behind every value.
std::string fileOf(const Settings& fields, char filler = '\0') {
    std::string file = overlay(std::string(14 * 12, filler), fields);
    file.resize(158);
    return file;
}

const std::string DefaultFile = overlay("", Defaults);

void expectFields(const Settings& actual, const Settings& expected, const std::string& what) {
    EXPECT_EQ(actual.colors, expected.colors) << what;
    EXPECT_EQ(actual.portName, expected.portName) << what;
    EXPECT_EQ(actual.baudText, expected.baudText) << what;
    EXPECT_EQ(actual.dividerColumn, expected.dividerColumn) << what;
}

std::string withRecord12Length(std::string file, int length) {
    file.replace(132, 2, littleEndian(length));
    return file;
}

class SettingsFileTest : public ::testing::Test {
protected:
    SettingsFileTest() {
        settings::applyColors(system);
        screen::selectPage(system, screen::MenuPage);
        screen::setScrollRegion(system, screen::workTop, screen::workBottom);
        screen::workColors(system);
    }

    // Arms the handler and answers each expected message with Enter, noting what row 25
    // showed.
    void expectMessages(const std::vector<std::string>& messages) {
        system.errors.armed = true;
        for (std::size_t i = 0; i < messages.size(); ++i) {
            platform
                .then([this] {
                    shown.push_back(support::trimmedRow(system.console, screen::MenuPage, 25));
                })
                .press("\r");
        }
        expected = messages;
    }

    void checkMessages(const std::string& what) {
        std::vector<std::string> full;
        for (const std::string& message : expected) {
            full.push_back(message + ".. press any key to continue");
        }
        EXPECT_EQ(shown, full) << what;
        EXPECT_TRUE(platform.scriptDone()) << what;
    }

    std::string fileNow() const { return dir.read(settings::SettingsFileName); }

    support::TempDirectory dir;
    support::FakePlatform platform;
    System system{platform};
    std::vector<std::string> shown;
    std::vector<std::string> expected;
};

TEST_F(SettingsFileTest, LoadsEachStartingFile) {
    const std::string junk = fileOf(Custom, 'J');
    struct Case {
        std::string what;
        std::optional<std::string> file;  // none: no file at all
        Settings fields;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, Defaults, DefaultFile},
        {"empty file", "", Defaults, DefaultFile},
        // Record 14 lacks its second byte: every field, also those read before, takes
        // its default; the bytes behind the values stay.
        {"157 bytes", junk.substr(0, 157), Defaults, overlay(junk.substr(0, 157), Defaults)},
        {"short in record 12's text", junk.substr(0, 136), Defaults,
         overlay(junk.substr(0, 136), Defaults)},
        {"short in record 3", junk.substr(0, 25), Defaults, overlay(junk.substr(0, 25), Defaults)},
        {"158 bytes", fileOf(Custom), Custom, fileOf(Custom)},
        {"longer", fileOf(Custom) + "TRAILING", Custom, fileOf(Custom) + "TRAILING"},
        {"junk behind the values", junk, Custom, junk},
        {"empty texts", fileOf(fieldsOf(Custom.colors, "", "", 0)),
         fieldsOf(Custom.colors, "", "", 0), fileOf(fieldsOf(Custom.colors, "", "", 0))},
    };
    for (const Case& c : cases) {
        support::TempDirectory fresh;
        support::FakePlatform freshPlatform;
        System freshSystem{freshPlatform};
        freshSystem.settings = fieldsOf({}, "OLD", "OLD", 0);
        if (c.file) fresh.write(settings::SettingsFileName, *c.file);

        settings::loadSettings(freshSystem);

        expectFields(freshSystem.settings, c.fields, c.what);
        EXPECT_EQ(fresh.read(settings::SettingsFileName), c.after) << c.what;
        // A file created or repaired reaches the disk once, whole; one left alone is not
        // synced.
        const bool rewritten = !c.file || *c.file != c.after;
        EXPECT_EQ(freshPlatform.synced,
                  rewritten ? std::vector<std::string>{c.after} : std::vector<std::string>{})
            << c.what;
        EXPECT_TRUE(freshSystem.settingsFile.file.isOpen()) << c.what;
        EXPECT_FALSE(freshSystem.settingsFile.readOnly) << c.what;
    }
}

TEST_F(SettingsFileTest, FindsTheFileSpelledInLowerCase) {
    dir.write("korvex.dat", fileOf(Custom));
    settings::loadSettings(system);
    expectFields(system.settings, Custom, "korvex.dat");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.path()) / "KORVEX.DAT"));
}

TEST_F(SettingsFileTest, ColoursAreAppliedAsLoaded) {
    dir.write(settings::SettingsFileName, fileOf(Custom));
    settings::loadSettings(system);
    EXPECT_EQ(screen::colorOf(system, screen::Background), 1) << "not before applyColors";
    settings::applyColors(system);
    EXPECT_EQ(screen::colorOf(system, screen::Background), 40);
    EXPECT_EQ(screen::colorOf(system, screen::Border), -1);
    EXPECT_EQ(screen::colorOf(system, screen::CommandLineHilite), 2);
}

// A text longer than 10 at first start ends the program; on a restart it is shown and
// the field keeps its value while the load goes on.
TEST_F(SettingsFileTest, TextLengthAbove10IsError59) {
    const std::string file = withRecord12Length(fileOf(Custom), 11);
    dir.write(settings::SettingsFileName, file);
    try {
        settings::loadSettings(system);
        FAIL() << "no FatalError at first start";
    } catch (const core::FatalError& error) {
        EXPECT_EQ(error.code, 59);
        EXPECT_NE(error.message.find("59"), std::string::npos) << error.message;
    }

    system.settings.portName = "KEPT";
    expectMessages({"ERROR NUMBER  59"});
    settings::loadSettings(system);
    checkMessages("length 11");
    Settings loaded = Custom;
    loaded.portName = "KEPT";
    expectFields(system.settings, loaded, "length 11");
    EXPECT_EQ(fileNow(), file) << "nothing is rewritten";

    // Length 10 is the longest that fits.
    const std::string longest = fileOf(fieldsOf(Custom.colors, "ABCDEFGHIJ", "9600", 60));
    dir.write(settings::SettingsFileName, longest);
    settings::loadSettings(system);
    EXPECT_EQ(system.settings.portName, "ABCDEFGHIJ");
}

TEST_F(SettingsFileTest, ReadOnlyFileLoadsAndEachSaveIsReported) {
    dir.write(settings::SettingsFileName, fileOf(Custom, 'J'));
    ASSERT_EQ(::chmod(settings::SettingsFileName, 0444), 0);
    {
        support::OrdinaryUser user;
        if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
        settings::loadSettings(system);
    }
    EXPECT_TRUE(system.settingsFile.readOnly);
    expectFields(system.settings, Custom, "read-only");

    system.settings.colors[screen::Foreground] = 3;
    system.settings.baudText = "300";
    expectMessages(std::vector<std::string>(12 + 2, "path to filename not found"));
    settings::saveColorSettings(system);
    settings::savePortSettings(system);
    checkMessages("saves into a read-only file");
    EXPECT_TRUE(platform.synced.empty()) << "nothing written, nothing to sync";
    EXPECT_EQ(system.errors.lastFileError, 75);
    EXPECT_EQ(fileNow(), fileOf(Custom, 'J'));
    EXPECT_EQ(system.settings.colors[screen::Foreground], 3) << "stays in force";
    EXPECT_EQ(system.settings.baudText, "300");
}

// On a read-only file system the file loads for reading only, and each save then fails
// for that reason (70), not as a file that may not be written (75).
TEST_F(SettingsFileTest, SavesOnAReadOnlyFileSystemSayWhy) {
    std::filesystem::create_directory("ro");
    if (::mount("tmpfs", "ro", "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    dir.write("ro/KORVEX.DAT", fileOf(Custom));
    const bool readOnly = ::mount("tmpfs", "ro", "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (readOnly) {
        ASSERT_EQ(::chdir("ro"), 0);
        settings::loadSettings(system);
        EXPECT_TRUE(system.settingsFile.readOnly);
        expectMessages({"ERROR NUMBER  70", "ERROR NUMBER  70"});
        settings::savePortSettings(system);
        checkMessages("a read-only file system");
        settings::closeSettingsFile(system);
        ASSERT_EQ(::chdir(".."), 0);
    }
    ASSERT_EQ(::umount("ro"), 0);
    if (!readOnly) GTEST_SKIP() << "cannot make the file system read-only";
}

TEST_F(SettingsFileTest, ReadOnlyShortFileEndsTheProgramAtFirstStart) {
    dir.write(settings::SettingsFileName, "");
    ASSERT_EQ(::chmod(settings::SettingsFileName, 0444), 0);
    support::OrdinaryUser user;
    if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
    try {
        settings::loadSettings(system);
        FAIL() << "no FatalError";
    } catch (const core::FatalError& error) {
        EXPECT_EQ(error.code, 75);
    }
}

// On a restart every failed write of the defaults is shown: each of the 14 short reads
// writes all 14 records again, and each write fails on its own.
TEST_F(SettingsFileTest, ReadOnlyShortFileOnARestartShowsEveryFailedWrite) {
    dir.write(settings::SettingsFileName, "");
    ASSERT_EQ(::chmod(settings::SettingsFileName, 0444), 0);
    support::OrdinaryUser user;
    if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
    expectMessages(std::vector<std::string>(14 * 14, "path to filename not found"));
    settings::loadSettings(system);
    checkMessages("read-only and empty");
    expectFields(system.settings, Defaults, "the defaults stay in force");
    EXPECT_EQ(fileNow(), "");
}

TEST_F(SettingsFileTest, FileThatCannotBeOpened) {
    std::filesystem::create_directory(settings::SettingsFileName);
    try {
        screen::FailureContext context(system, "loading KORVEX.DAT");
        settings::loadSettings(system);
        FAIL() << "no FatalError at first start";
    } catch (const core::FatalError& error) {
        // The end names the reason, which the prompt line has no room for.
        EXPECT_EQ(error.message,
                  "loading KORVEX.DAT: path to filename not found (error 75): not a file but a "
                  "directory");
    }

    // On a restart the failure is shown once and the settings in memory stay.
    system.settings = Custom;
    expectMessages({"path to filename not found"});
    settings::loadSettings(system);
    checkMessages("a directory named KORVEX.DAT");
    expectFields(system.settings, Custom, "kept");
    EXPECT_FALSE(system.settingsFile.file.isOpen());
}

// In a directory others may write, a KORVEX.DAT that is another user's link is a file
// that cannot be opened: what it leads to is left alone. The user's own link is used.
TEST_F(SettingsFileTest, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to be made";
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t other = nobody != nullptr ? nobody->pw_uid : 65534;
    dir.write("victim", "33 bytes of someone else's file.\n");
    const std::string victim = dir.path() + "/victim";
    std::filesystem::create_directory("shared");
    ASSERT_EQ(::chmod("shared", 01777), 0);
    std::filesystem::create_symlink(victim, "shared/KORVEX.DAT");
    ASSERT_EQ(::lchown("shared/KORVEX.DAT", other, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chdir("shared"), 0);

    try {
        settings::loadSettings(system);
        FAIL() << "no FatalError at first start";
    } catch (const core::FatalError& error) {
        EXPECT_EQ(error.code, 75);
    }
    system.settings = Custom;
    expectMessages({"path to filename not found"});
    settings::loadSettings(system);
    checkMessages("a planted link");
    expectFields(system.settings, Custom, "the settings in memory stay");
    EXPECT_FALSE(system.settingsFile.file.isOpen());
    EXPECT_EQ(dir.read("victim"), "33 bytes of someone else's file.\n");

    ASSERT_EQ(::lchown("KORVEX.DAT", ::geteuid(), static_cast<gid_t>(-1)), 0);
    settings::loadSettings(system);
    EXPECT_TRUE(system.settingsFile.file.isOpen());
    EXPECT_EQ(dir.read("victim"), overlay("33 bytes of someone else's file.\n", Defaults))
        << "the user's own link leads to the file";
}

// The colour save writes the value bytes of records 1-11 and 14 only.
TEST_F(SettingsFileTest, ColourSaveWritesOnlyItsRecords) {
    const std::string before = fileOf(Custom, 'J');
    dir.write(settings::SettingsFileName, before);
    settings::loadSettings(system);

    Settings changed = fieldsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}, "COM2:", "300", 300);
    system.settings = changed;
    EXPECT_TRUE(platform.synced.empty());
    settings::saveColorSettings(system);
    // In the file at once, while it stays open; synced once, after the last record.
    const std::string after =
        overlay(before, fieldsOf(changed.colors, Custom.portName, Custom.baudText, 300));
    EXPECT_EQ(fileNow(), after);
    EXPECT_EQ(platform.synced, std::vector<std::string>{after});
}

// A sync that fails is reported once, after the records; at first start it ends the
// program as a failed write of the defaults does.
TEST_F(SettingsFileTest, AFailedSyncIsReportedAfterTheRecords) {
    platform.syncFault = {platform::FileFault::DiskFull, ENOSPC};
    try {
        settings::loadSettings(system);
        FAIL() << "no FatalError at first start";
    } catch (const core::FatalError& error) {
        EXPECT_EQ(error.code, 61);
    }
    EXPECT_EQ(fileNow(), DefaultFile);

    system.settings.colors[screen::Border] = 4;
    system.settings.portName = "COM1:";
    expectMessages({"ERROR NUMBER  61", "ERROR NUMBER  61"});
    settings::saveColorSettings(system);
    settings::savePortSettings(system);
    checkMessages("two saves, a sync each");
    EXPECT_EQ(platform.synced.size(), 3u);
    EXPECT_EQ(platform.synced.back(), fileNow());
    EXPECT_EQ(fileNow(), overlay(DefaultFile, system.settings));
}

// "300" over "1200" leaves the old fourth character behind; the colours stay as stored.
TEST_F(SettingsFileTest, PortSaveWritesOnlyItsValueBytes) {
    const std::string before = fileOf(fieldsOf(Custom.colors, "COM1:", "1200", 60), 'J');
    dir.write(settings::SettingsFileName, before);
    settings::loadSettings(system);

    system.settings.colors.fill(9);
    system.settings.dividerColumn = 20;
    system.settings.portName = "COM2:";
    system.settings.baudText = "300";
    settings::savePortSettings(system);

    std::string after = before;
    after.replace(132, 7, littleEndian(5) + "COM2:");
    after.replace(144, 5, littleEndian(3) + "300");
    EXPECT_EQ(fileNow(), after);
    EXPECT_EQ(platform.synced, std::vector<std::string>{after});
    EXPECT_EQ(fileNow().substr(144, 7), littleEndian(3) + "3000J");

    // The next load reads back what was saved and nothing else.
    settings::loadSettings(system);
    expectFields(system.settings, fieldsOf(Custom.colors, "COM2:", "300", 60), "reloaded");
}

TEST_F(SettingsFileTest, TooLongTextIsNotWritten) {
    dir.write(settings::SettingsFileName, fileOf(Custom));
    settings::loadSettings(system);
    system.settings.portName = "COM12345678";  // 11 characters
    system.settings.baudText = "2400";
    expectMessages({"ERROR NUMBER  59"});
    settings::savePortSettings(system);
    checkMessages("port name of 11");
    EXPECT_EQ(fileNow(), fileOf(fieldsOf(Custom.colors, "COM1:", "2400", 60)));
}

TEST_F(SettingsFileTest, SavesAfterTheFileIsClosedReportFileNotOpen) {
    settings::loadSettings(system);
    settings::closeSettingsFile(system);
    EXPECT_FALSE(system.settingsFile.file.isOpen());
    expectMessages({"file not open", "file not open"});
    settings::savePortSettings(system);
    checkMessages("closed");
    EXPECT_EQ(system.errors.lastFileError, 52);
    EXPECT_EQ(platform.synced.size(), 1u) << "only the load's, of the file it created";
}

// A save whose file has gone since the load makes KORVEX.DAT again where it can and writes
// every record into it, the part saved and the part not; the file left open is never
// written into once it is no longer the one the name leads to.
TEST_F(SettingsFileTest, SaveIntoAFileThatHasGoneMakesKorvexDatAgain) {
    const Settings changed = fieldsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15}, "COM2:", "300", 30);
    const std::string other = fileOf(Defaults, 'J');
    struct Case {
        std::string what;
        std::function<void()> change;  // done to the file after the load
        std::string after;             // what KORVEX.DAT then holds
    };
    const std::vector<Case> cases = {
        {"removed", [] { std::filesystem::remove(settings::SettingsFileName); }, fileOf(changed)},
        {"replaced by rename",
         [&] {
             dir.write("NEW.DAT", other);
             std::filesystem::rename("NEW.DAT", settings::SettingsFileName);
         },
         overlay(other, changed)},
        {"moved away, another in its place",
         [&] {
             std::filesystem::rename(settings::SettingsFileName, "OLD.DAT");
             dir.write(settings::SettingsFileName, other);
         },
         overlay(other, changed)},
    };
    using Save = void (*)(System&);
    for (Save save : {Save{settings::saveColorSettings}, Save{settings::savePortSettings}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            std::filesystem::remove(settings::SettingsFileName);
            dir.write(settings::SettingsFileName, fileOf(Custom, 'K'));
            settings::loadSettings(system);
            platform::FileHandle left;  // the file as the load opened it
            left = platform::FileHandle(::dup(system.settingsFile.file.get()));
            c.change();
            platform.synced.clear();
            system.settings = changed;
            save(system);
            EXPECT_EQ(fileNow(), c.after);
            EXPECT_EQ(platform.synced, std::vector<std::string>{c.after});
            std::string bytes(200, '\0');
            std::size_t got = 0;
            ASSERT_TRUE(platform::readAt(left, 0, bytes, got).ok());
            EXPECT_EQ(bytes.substr(0, got), fileOf(Custom, 'K')) << "written into the old file";

            // The file found anew is the one kept from now on: the next save writes its part.
            system.settings.baudText = "4800";
            settings::savePortSettings(system);
            EXPECT_EQ(fileNow().substr(144, 6), littleEndian(4) + "4800");
        }
    }
}

// Where no descriptor is left to look at the name with, the kept file, still linked, takes
// the save as it is.
TEST_F(SettingsFileTest, SaveWithNoDescriptorLeftGoesIntoTheKeptFile) {
    dir.write(settings::SettingsFileName, fileOf(Custom));
    settings::loadSettings(system);
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &kept), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    {
        struct Limited {
            rlimit kept;
            ~Limited() { ::setrlimit(RLIMIT_NOFILE, &kept); }
        } limited{kept};
        const rlimit none{static_cast<rlim_t>(lowestFree), kept.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        system.settings.baudText = "300";
        settings::savePortSettings(system);  // unarmed: a failure throws and ends the test
    }
    EXPECT_EQ(fileNow(), overlay(fileOf(Custom), system.settings));
}

// With the working directory removed there is nowhere to make it: each save says so once
// and writes nothing, and the settings stay in force.
TEST_F(SettingsFileTest, SaveAfterTheWorkingDirectoryIsRemovedFailsWithAMessage) {
    std::filesystem::create_directory("work");
    dir.write("work/KORVEX.DAT", fileOf(Custom));
    ASSERT_EQ(::chdir("work"), 0);
    settings::loadSettings(system);
    std::filesystem::remove_all(dir.path() + "/work");

    system.settings.colors[screen::Border] = 2;
    expectMessages({"path not found", "path not found"});
    settings::saveColorSettings(system);
    settings::savePortSettings(system);
    checkMessages("no working directory");
    EXPECT_TRUE(platform.synced.empty()) << "nothing written";
    EXPECT_EQ(system.settings.colors[screen::Border], 2);
    EXPECT_EQ(system.errors.lastFileError, 76);
}

}  // namespace
