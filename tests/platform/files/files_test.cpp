#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/fault_codes.h"
#include "tests/support/character_locale.h"
#include "tests/support/fake_platform.h"
#include "tests/support/ordinary_user.h"

namespace {

namespace fs = std::filesystem;
using platform::FileHandle;
using platform::FileStatus;

std::string upperCased(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string contentOf(FileHandle& file) {
    std::string bytes(64, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(platform::readAt(file, 0, bytes, got).ok());
    return bytes.substr(0, got);
}

TEST(FileNames, FindsEachComponentWithoutRegardToCaseAndTakesBackslashes) {
    support::TempDirectory dir;
    fs::create_directories("Programs/axis");
    dir.write("Programs/axis/home.txt", "lower");
    dir.write("Programs/axis/HOME.TXT", "exact");
    dir.write("Programs/axis/park.txt", "park");
    dir.write("Programs/axis/Park.txt", "Park");

    struct Case {
        std::string typed;
        std::string path;
    };
    std::vector<Case> cases = {
        {"PROGRAMS\\AXIS\\HOME.TXT", "Programs/axis/HOME.TXT"},  // the exact entry wins
        {"programs/AXIS/home.txt", "Programs/axis/home.txt"},
        {"PROGRAMS\\AXIS\\PARK.TXT", "Programs/axis/Park.txt"},  // the first in byte order
        {".\\PROGRAMS\\..\\PROGRAMS\\AXIS\\", "./Programs/../Programs/axis/"},
        {"PROGRAMS\\\\AXIS\\NEW.TXT", "Programs/axis/NEW.TXT"},  // a new name as given
    };
    for (const Case& c : cases) {
        platform::ResolvedName resolved = platform::resolveName(c.typed);
        EXPECT_TRUE(resolved.status.ok()) << c.typed;
        EXPECT_EQ(resolved.path, c.path) << c.typed;
        EXPECT_FALSE(resolved.directoryMissing) << c.typed;
    }

    // An absolute name, upper-cased from the first component on.
    std::string absolute = upperCased(dir.path() + "\\programs\\axis\\park.txt");
    FileHandle file;
    ASSERT_TRUE(platform::openForReading(absolute, file).ok()) << absolute;
    EXPECT_EQ(contentOf(file), "Park");

    EXPECT_TRUE(platform::resolveName("NOWHERE\\FILE.TXT").directoryMissing);
}

// A typed name goes to the file system in the locale's character set: ö, typed as code
// page 437's 0x94, is C3 B6 in a UTF-8 locale and F6 in a Latin-1 one; without regard to
// case it also matches the accented capitals the code page has. A letter the locale cannot
// spell, or an entry holding a character without a glyph in the code page, matches nothing.
TEST(FileNames, SpellsTypedLettersInTheLocalesCharacterSet) {
    support::TempDirectory dir;
    dir.write("pr\xC3\xB6g.txt", "utf-8");
    dir.write("l\xF6we.txt", "latin-1");
    dir.write("\xC3\x84rger.txt", "capital");
    dir.write("pr\xC3\xB5g.txt", "o with tilde");  // no glyph in the code page
    dir.write("\xE2\x98\xBA.txt", "face");         // code 1's glyph
    struct Case {
        const char* locale;
        std::string typed;
        std::string opens;  // the file's content; empty: not found
    };
    const std::vector<Case> cases = {
        {"C.UTF-8", "PR\x94G.TXT", "utf-8"},     // ö
        {"C.UTF-8", "PR\x99G.TXT", "utf-8"},     // Ö
        {"C.UTF-8", "\x84RGER.TXT", "capital"},  // ä finds Ä
        {"C.UTF-8", "PROG.TXT", ""},             // õ is not o
        {"C.UTF-8", "L\x94WE.TXT", ""},          // F6 is no UTF-8
        {"C.UTF-8", "\x01.TXT", ""},             // a control byte is no glyph
        {"en_US.ISO-8859-1", "L\x94WE.TXT", "latin-1"},
        {"en_US.ISO-8859-1", "PR\x94G.TXT", ""},  // C3 B6 is two other letters there
        {"C", "PR\x94G.TXT", ""},                 // nothing beyond ASCII
        {"C", "NODIR\\PR\x94G.TXT", ""},          // not found, whatever follows
    };
    for (const Case& c : cases) {
        support::CharacterLocale locale(c.locale);
        const std::string what = std::string(c.locale) + " " + c.typed;
        FileHandle file;
        FileStatus status = platform::openForReading(c.typed, file);
        if (c.opens.empty()) {
            EXPECT_EQ(core::errorCodeOf(status), 53) << what;
        } else {
            ASSERT_TRUE(status.ok()) << what;
            EXPECT_EQ(contentOf(file), c.opens) << what;
        }
    }
    // A new name is spelt so too, to be created as typed.
    support::CharacterLocale utf8("C.UTF-8");
    EXPECT_EQ(platform::resolveName("NEU\x84.DAT").path, "NEU\xC3\xA4.DAT");
}

// Each failure gives the code the operator is told, with the errno kept beside it.
TEST(FileErrors, OpeningForReadingMapsEachFailureToItsCode) {
    support::TempDirectory dir;
    dir.write("PLAIN.TXT", "x");
    fs::create_directory("SUB");
    ASSERT_EQ(::mkfifo("PIPE", 0644), 0);
    fs::create_symlink("LOOP", "LOOP");

    struct Case {
        std::string name;
        int code;
        int osError;
    };
    std::vector<Case> cases = {
        {"MISSING.TXT", 53, ENOENT},
        {"NODIR\\PLAIN.TXT", 76, ENOENT},
        {"PLAIN.TXT\\INNER.TXT", 76, ENOTDIR},  // a file where a directory is wanted
        {"LOOP", 76, ELOOP},
        {"SUB", 75, EISDIR},  // a directory where a file is wanted
        {"PIPE", 75, 0},      // neither blocks nor is read
        {"", 64, 0},
        {std::string("PLAIN.TXT\0X", 11), 64, 0},  // e.g. an extended key in the name
        {std::string(300, 'A'), 64, ENAMETOOLONG},
        {"SUB\\" + std::string(5000, 'B'), 64, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        FileHandle file;
        FileStatus status = platform::openForReading(c.name, file);
        EXPECT_EQ(core::errorCodeOf(status), c.code) << c.name.substr(0, 40);
        EXPECT_EQ(status.osError, c.osError) << c.name.substr(0, 40);
        EXPECT_FALSE(file.isOpen()) << c.name.substr(0, 40);
    }
}

// The number the operator is told for each errno, by the step it was met in.
TEST(FileErrors, EachErrnoGivesTheCodeOfItsStep) {
    using platform::FileStep;
    struct Case {
        int osError;
        int openCode;
        int transferCode;  // reading or writing
    };
    const std::vector<Case> cases = {
        {ENOENT, 53, 53},  {ENOTDIR, 76, 76}, {ELOOP, 76, 76},        {EACCES, 75, 75},
        {EPERM, 75, 75},   {EISDIR, 75, 75},  {EBADF, 75, 75},        {EROFS, 70, 70},
        {ETXTBSY, 70, 70}, {EBUSY, 70, 70},   {ENAMETOOLONG, 64, 64}, {EINVAL, 64, 64},
        {EILSEQ, 64, 64},  {ENOSPC, 61, 61},  {EDQUOT, 61, 61},       {EFBIG, 61, 61},
        {EMFILE, 67, 67},  {ENFILE, 67, 67},  {EIO, 57, 57},          {ENXIO, 75, 57},
        {EAGAIN, 75, 57},
    };
    for (const Case& c : cases) {
        for (FileStep step : {FileStep::Open, FileStep::Read, FileStep::Write}) {
            const FileStatus status{platform::faultFor(c.osError, step), c.osError};
            EXPECT_EQ(core::errorCodeOf(status),
                      step == FileStep::Open ? c.openCode : c.transferCode)
                << "errno " << c.osError << " step " << static_cast<int>(step);
        }
    }
    EXPECT_EQ(core::errorCodeOf(FileStatus{}), 0);
}

TEST(FileErrors, RefusedAccessIs75) {
    support::TempDirectory dir;
    dir.write("SECRET.TXT", "x");
    fs::create_directory("LOCKED");
    dir.write("LOCKED/INNER.TXT", "x");
    ASSERT_EQ(::chmod("SECRET.TXT", 0), 0);
    ASSERT_EQ(::chmod("LOCKED", 0), 0);

    support::OrdinaryUser user;
    if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
    for (const char* name : {"SECRET.TXT", "LOCKED\\INNER.TXT"}) {
        FileHandle file;
        FileStatus status = platform::openForReading(name, file);
        EXPECT_EQ(core::errorCodeOf(status), 75) << name;
        EXPECT_EQ(status.osError, EACCES) << name;
    }
}

TEST(RecordFiles, CreatesAMissingFileEmptyAndFindsOneSpelledInLowerCase) {
    support::TempDirectory dir;
    FileHandle file;
    bool readOnly = true;
    ASSERT_TRUE(platform::openRecordFile("NEW.DAT", file, readOnly).ok());
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(fs::file_size("NEW.DAT"), 0u);

    dir.write("korvex.dat", "old");
    ASSERT_TRUE(platform::openRecordFile("KORVEX.DAT", file, readOnly).ok());
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "KORVEX.DAT"));
    ASSERT_TRUE(platform::writeAt(file, 1, std::string_view("LD")).ok());
    EXPECT_EQ(dir.read("korvex.dat"), "oLD");
}

TEST(RecordFiles, ReadOnlyFileOpensForReadingAndRefusesWrites) {
    support::TempDirectory dir;
    dir.write("LOCKED.DAT", "abc");
    ASSERT_EQ(::chmod("LOCKED.DAT", 0444), 0);
    FileHandle file;
    bool readOnly = false;
    {
        support::OrdinaryUser user;
        if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
        ASSERT_TRUE(platform::openRecordFile("LOCKED.DAT", file, readOnly).ok());
    }
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(contentOf(file), "abc");
    FileStatus status = platform::writeAt(file, 0, std::string_view("x"));
    EXPECT_EQ(core::errorCodeOf(status), 75);
    EXPECT_EQ(status.osError, EBADF);
    EXPECT_EQ(dir.read("LOCKED.DAT"), "abc");
}

// When the file can be had neither way, the refused read-write open says why.
TEST(RecordFiles, FileThatCanNeitherBeOpenedNorCreated) {
    support::TempDirectory dir;
    fs::create_directory("KORVEX.DAT");
    dir.write("SEALED.DAT", "x");
    ASSERT_EQ(::chmod("SEALED.DAT", 0), 0);
    fs::create_directory("READONLY");
    ASSERT_EQ(::chmod("READONLY", 0555), 0);

    struct Case {
        std::string name;
        bool asOrdinaryUser;
        int code;
        int osError;
    };
    std::vector<Case> cases = {
        {"KORVEX.DAT", false, 75, EISDIR},        // a directory
        {"SEALED.DAT", true, 75, EACCES},         // no access at all
        {"READONLY\\NEW.DAT", true, 75, EACCES},  // not 53: it could not be created
        {"NODIR\\NEW.DAT", false, 76, ENOENT},    // no directory to create it in
        {"", false, 64, 0},
    };
    for (const Case& c : cases) {
        FileHandle file;
        bool readOnly = false;
        FileStatus status;
        if (c.asOrdinaryUser) {
            support::OrdinaryUser user;
            if (!user.active()) GTEST_SKIP() << "cannot act as an ordinary user";
            status = platform::openRecordFile(c.name, file, readOnly);
        } else {
            status = platform::openRecordFile(c.name, file, readOnly);
        }
        EXPECT_EQ(core::errorCodeOf(status), c.code) << c.name;
        EXPECT_EQ(status.osError, c.osError) << c.name;
        EXPECT_FALSE(file.isOpen()) << c.name;
    }
}

// A name that leads to anything but a regular file is refused before it is opened: a FIFO
// would swallow the records, a socket cannot be opened at all (the refusal names what it
// is, not ENXIO), a device might act on its open.
TEST(RecordFiles, RefusesWhatIsNoRegularFile) {
    support::TempDirectory dir;
    ASSERT_EQ(::mkfifo("PIPE.DAT", 0644), 0);
    fs::create_symlink("/dev/null", "DEVICE.DAT");
    FileHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "SOCKET.DAT");
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"PIPE.DAT", "not a file but a FIFO"},
        {"DEVICE.DAT", "not a file but a character device"},
        {"SOCKET.DAT", "not a file but a socket"},
    };
    for (const Case& c : cases) {
        FileHandle file;
        bool readOnly = true;
        FileStatus status = platform::openRecordFile(c.name, file, readOnly);
        EXPECT_EQ(core::errorCodeOf(status), 75) << c.name;
        EXPECT_EQ(status.osError, 0) << c.name;
        EXPECT_EQ(platform::faultReason(status), c.reason) << c.name;
        EXPECT_FALSE(file.isOpen()) << c.name;
        EXPECT_FALSE(readOnly) << c.name;
    }
    EXPECT_EQ(platform::faultReason({platform::FileFault::Locked, EROFS}), "Read-only file system");
}

// A link is followed into the file only when it is the user's own, its directory owner's,
// or stands where nobody else may write; every link on the way is judged.
TEST(RecordFiles, FollowsALinkOnlyWhenItIsTrusted) {
    if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root to be made";
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t other = nobody != nullptr ? nobody->pw_uid : 65534;
    support::TempDirectory dir;
    fs::create_directory("outside");
    dir.write("outside/victim.dat", "VICTIM");
    const std::string victim = dir.path() + "/outside/victim.dat";
    // Owned by root; mode as made, whatever the umask.
    auto directory = [](const char* name, mode_t mode) {
        fs::create_directory(name);
        ASSERT_EQ(::chmod(name, mode), 0) << name;
    };
    auto link = [](const std::string& target, const std::string& name, uid_t owner) {
        fs::create_symlink(target, name);
        ASSERT_EQ(::lchown(name.c_str(), owner, static_cast<gid_t>(-1)), 0) << name;
    };
    directory("sticky", 01777);   // /tmp's mode
    directory("project", 02775);  // a shared project directory
    directory("private", 0755);   // only its owner writes it
    directory("theirs", 01777);   // world-writable, but owned by the other user
    ASSERT_EQ(::chown("theirs", other, static_cast<gid_t>(-1)), 0);
    link(victim, "sticky/planted.dat", other);
    link(dir.path() + "/outside/new.dat", "sticky/dangling.dat", other);
    link(victim, "sticky/mine.dat", 0);
    link(victim, "project/planted.dat", other);
    link(victim, "private/placed.dat", other);
    link(victim, "theirs/owners.dat", other);
    link("sticky/planted.dat", "chained.dat", 0);  // the user's own link to a planted one
    link(dir.path() + "/outside", "sticky/into", other);
    // A second name for the victim where others may write says nothing of who made it.
    ASSERT_EQ(::link(victim.c_str(), "sticky/hard.dat"), 0);
    ASSERT_EQ(::link(victim.c_str(), "private/hard.dat"), 0);

    struct Case {
        std::string name;
        bool follows;
    };
    const std::vector<Case> cases = {
        {"STICKY\\PLANTED.DAT", false}, {"STICKY\\DANGLING.DAT", false},
        {"STICKY\\MINE.DAT", true},     {"PROJECT\\PLANTED.DAT", false},
        {"PRIVATE\\PLACED.DAT", true},  {"THEIRS\\OWNERS.DAT", true},
        {"CHAINED.DAT", false},         {"STICKY\\INTO\\VICTIM.DAT", false},
        {"STICKY\\HARD.DAT", false},    {"PRIVATE\\HARD.DAT", true},
    };
    for (const Case& c : cases) {
        FileHandle file;
        bool readOnly = true;
        FileStatus status = platform::openRecordFile(c.name, file, readOnly);
        if (c.follows) {
            ASSERT_TRUE(status.ok()) << c.name << " errno " << status.osError;
            EXPECT_EQ(contentOf(file), "VICTIM") << c.name;
            EXPECT_FALSE(readOnly) << c.name;
        } else {
            EXPECT_EQ(core::errorCodeOf(status), 75) << c.name;
            EXPECT_EQ(status.osError, EACCES) << c.name;
            EXPECT_FALSE(file.isOpen()) << c.name;
        }
    }
    EXPECT_EQ(dir.read("outside/victim.dat"), "VICTIM");
    EXPECT_FALSE(fs::exists("outside/new.dat")) << "created through a dangling link";

    // The user's own dangling link still leads to where the file is to be created.
    link(dir.path() + "/outside/own.dat", "sticky/own.dat", 0);
    FileHandle created;
    bool readOnly = true;
    ASSERT_TRUE(platform::openRecordFile("STICKY\\OWN.DAT", created, readOnly).ok());
    EXPECT_TRUE(fs::exists("outside/own.dat"));

    // An instruction file is only read: it follows the link as named.
    FileHandle instructions;
    ASSERT_TRUE(platform::openForReading("STICKY\\PLANTED.DAT", instructions).ok());
    EXPECT_EQ(contentOf(instructions), "VICTIM");
}

TEST(RecordFiles, ReadsAndWritesAtOffsets) {
    support::TempDirectory dir;
    FileHandle file;
    bool readOnly = false;
    ASSERT_TRUE(platform::openRecordFile("R.DAT", file, readOnly).ok());
    // Writing past the end fills the gap with zeros.
    ASSERT_TRUE(platform::writeAt(file, 4, std::string_view("ab")).ok());
    EXPECT_EQ(dir.read("R.DAT"), std::string("\0\0\0\0ab", 6));

    std::string bytes(4, '?');
    std::size_t got = 99;
    ASSERT_TRUE(platform::readAt(file, 3, bytes, got).ok());
    EXPECT_EQ(got, 3u);  // short at the end of the file
    EXPECT_EQ(bytes.substr(0, got), std::string("\0ab", 3));

    std::int64_t size = 0;
    ASSERT_TRUE(platform::fileSize(file, size).ok());
    EXPECT_EQ(size, 6);

    file.close();
    EXPECT_EQ(core::errorCodeOf(platform::readAt(file, 0, bytes, got)), 52);
    EXPECT_EQ(core::errorCodeOf(platform::writeAt(file, 0, std::string_view("x"))), 52);
    EXPECT_EQ(core::errorCodeOf(platform::fileSize(file, size)), 52);
}

TEST(RecordFiles, SyncsToTheDisk) {
    support::TempDirectory dir;
    FileHandle file;
    bool readOnly = false;
    ASSERT_TRUE(platform::openRecordFile("S.DAT", file, readOnly).ok());
    ASSERT_TRUE(platform::writeAt(file, 0, std::string_view("ab")).ok());
    EXPECT_TRUE(platform::syncToDisk(file).ok());

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileHandle pipe(ends[0]);
    FileHandle other(ends[1]);
    EXPECT_TRUE(platform::syncToDisk(pipe).ok()) << "nothing to sync";

    file.close();
    EXPECT_EQ(core::errorCodeOf(platform::syncToDisk(file)), 52);
}

TEST(RecordFiles, FullDiskIs61) {
    FileHandle full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    if (!full.isOpen()) GTEST_SKIP() << "no /dev/full";
    FileStatus status = platform::writeAt(full, 0, std::string_view("x"));
    EXPECT_EQ(core::errorCodeOf(status), 61);
    EXPECT_EQ(status.osError, ENOSPC);
}

TEST(FileReading, ReadsTheNextBytesUntilTheEnd) {
    support::TempDirectory dir;
    dir.write("T.TXT", "hello");
    FileHandle file;
    ASSERT_TRUE(platform::openForReading("t.txt", file).ok());
    std::string buffer(3, '\0');
    std::string all;
    std::size_t got = 0;
    do {
        ASSERT_TRUE(platform::readNext(file, buffer, got).ok());
        all.append(buffer, 0, got);
    } while (got > 0);
    EXPECT_EQ(all, "hello");
    file.close();
    EXPECT_EQ(core::errorCodeOf(platform::readNext(file, buffer, got)), 52);
}

}  // namespace
