// The instruction file dialog: the name ready for editing, the retry after a failed open,
// cancelling, DOS-style names, and the separator row before the lines of a new file.
#include "filemode/file_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "tests/filemode/file_mode_session.h"
#include "tests/support/character_locale.h"

namespace {

using filetest::numberedLines;
using screen::FilePage;

const std::string Quit(core::KeyEscape);
const std::string Backspace(core::KeyBackspace);

// The platform calls only queue a script. Nothing is typed and no check runs until visit(), and
// each then() body sees the state left by the keys queued before it. A test that ends in
// EXPECT_FALSE(visit()) therefore also shows that file mode was still waiting when the script ran
// out.
class FileDialogTest : public ::testing::Test, public filetest::FileModeSession {
protected:
    void SetUp() override { directory.write("T.TXT", numberedLines(3)); }

    void pressBackspace(int times) {
        for (int i = 0; i < times; ++i) platform.press(Backspace);
    }
};

TEST_F(FileDialogTest, AMissingFileIsReportedAndItsNameOfferedForCorrection) {
    platform.type("o").type("nosuch.txt\r").then([&] {
        EXPECT_EQ(row(25), "file not found.. press any key to continue");
        EXPECT_EQ(system.errors.lastFileError, 53);
    });
    platform.type(" ").then([&] {
        EXPECT_EQ(row(25), " Open file -> NOSUCH.TXT") << "stored upper-cased";
        // The prompt " Open file -> " fills 14 columns, so entry starts in column 15; the ten
        // characters of NOSUCH.TXT put the cursor at 15 + 10 = 25.
        EXPECT_EQ(cursorColumn(), 25);
        EXPECT_EQ(system.console.cell(FilePage, 1, 5).foreground,
                  screen::colorOf(system, screen::CommandLineText))
            << "the plain bar while the dialog asks";
    });
    // Two more presses than the name has characters: the surplus must neither move the cursor nor
    // eat into the prompt.
    pressBackspace(12);
    platform.then([&] {
        EXPECT_EQ(row(25), " Open file ->");
        EXPECT_EQ(cursorColumn(), 15) << "never left of the entry column";
        EXPECT_EQ(system.file.fileName, "");
    });
    platform.type("t.txt\r").then([&] {
        EXPECT_EQ(system.file.fileName, "T.TXT");
        EXPECT_EQ(system.errors.lastFileError, 0);
        EXPECT_TRUE(system.file.downloadFile.isOpen());
        EXPECT_EQ(row(25), " T.TXT");
        EXPECT_EQ(left(2), std::string(50, '-')) << "the separator row";
        EXPECT_EQ(character(2, 51), screen::ShadeGlyph);
        EXPECT_EQ(character(2, 80), '-');
        EXPECT_EQ(left(4), " 1  L1");
        EXPECT_EQ(system.file.lineNumber, 2);
    });
    EXPECT_FALSE(visit());
}

struct RefusedNameCase {
    std::string name;
    std::string message;
    int code;
};

// Every noted failure of the open has its own message and brings the name back to edit.
TEST(FileDialogRefusedNames, EachFailureIsShownAndTheNameAskedForAgain) {
    // The backslash separates directories as in DOS, so the second name fails on its directory.
    // SUB exists but is a directory, which gives 75 and not 53.
    const std::vector<RefusedNameCase> cases = {
        {"NOSUCH.TXT", "file not found", 53},
        {"NODIR\\T.TXT", "path not found", 76},
        {"SUB", "path to filename not found", 75},
        {"", "illegal filename", 64},
    };
    for (const RefusedNameCase& c : cases) {
        filetest::FileModeSession session;
        // A relative path, so the directory is made where the dialog will look for the typed name.
        std::filesystem::create_directory("SUB");
        session.platform.type("O").type(c.name + "\r").then([&] {
            EXPECT_EQ(session.row(25), c.message + ".. press any key to continue") << c.name;
            EXPECT_EQ(session.system.errors.lastFileError, c.code) << c.name;
        });
        session.platform.type(" ").then([&] {
            // Trailing blanks are not part of row(), so with no name the expected prompt ends at
            // the arrow.
            EXPECT_EQ(session.row(25), " Open file ->" + (c.name.empty() ? "" : " " + c.name))
                << c.name;
            EXPECT_EQ(session.system.file.lineNumber, 1) << c.name;
            EXPECT_FALSE(session.system.file.downloadFile.isOpen()) << c.name;
        });
        EXPECT_FALSE(session.visit()) << c.name;
    }
}

// The dialog offers T.TXT again, and five backspaces clear it. The failed open has by then closed
// the old file and put lineNumber back from 2 to 1; the later cancel drops the name but leaves
// error 53 noted.
TEST_F(FileDialogTest, CancellingAfterAFailedOpenLeavesWithNoFileAndNoName) {
    typeOpen("T.TXT");
    platform.type("o");
    pressBackspace(5);
    platform.type("nosuch\r").type(" ").press(Quit);
    EXPECT_TRUE(visit()) << "cancelling the dialog opened with O leaves file mode";
    EXPECT_EQ(system.file.fileName, "");
    EXPECT_FALSE(system.file.downloadFile.isOpen()) << "the old file was closed";
    EXPECT_EQ(system.errors.lastFileError, 53);
    EXPECT_EQ(system.file.lineNumber, 1);
}

TEST_F(FileDialogTest, CancellingAtOnceKeepsTheOpenFile) {
    typeOpen("T.TXT");
    platform.type("o").press(Quit);
    EXPECT_TRUE(visit());
    // The name is emptied even though the file stays open, so an empty fileName does not mean that
    // no file is open.
    EXPECT_EQ(system.file.fileName, "");
    EXPECT_TRUE(system.file.downloadFile.isOpen());
    EXPECT_EQ(system.file.lineNumber, 2);
}

TEST_F(FileDialogTest, ALowerCaseNameFindsALowerCaseFile) {
    directory.write("lower.txt", "first\r");
    platform.type("o").type("lower.txt\r").then([&] {
        EXPECT_EQ(system.file.fileName, "LOWER.TXT");
        EXPECT_EQ(left(4), " 1  first") << "the file's own bytes are shown unchanged";
    });
    EXPECT_FALSE(visit());
}

// The ö typed (code page 437's 0x94) finds the file whose name holds it in a UTF-8 locale;
// where the locale cannot spell it, the name is not found and offered for correction.
TEST_F(FileDialogTest, ANameWithALetterBeyondAsciiIsSpeltAsTheLocaleSpellsIt) {
    // In these literals the g or G after a hex escape ends it; a letter from a to f there would be
    // read as part of the byte.
    directory.write("pr\xC3\xB6g.txt", "first\r");
    // Optional, so that the locale can be exchanged in the middle of the script, from inside a
    // then() body.
    std::optional<support::CharacterLocale> locale;
    locale.emplace("C.UTF-8");
    platform.type("o").type("pr\x94g.txt\r").then([&] {
        // Upper-casing changes the ASCII letters only: 0x94 stays as typed.
        EXPECT_EQ(system.file.fileName, "PR\x94G.TXT");
        EXPECT_EQ(left(4), " 1  first");
        locale.reset();
        locale.emplace("C");
    });
    // Enter alone takes the offered name unchanged, so only the locale differs from the open that
    // succeeded.
    platform.type("o").type("\r").then(
        [&] { EXPECT_EQ(row(25), "file not found.. press any key to continue"); });
    platform.type(" ").then([&] { EXPECT_EQ(row(25), " Open file -> PR\x94G.TXT"); });
    EXPECT_FALSE(visit());
}

TEST_F(FileDialogTest, EnterAtOnceStartsTheLastFileAgainFromLineOne) {
    typeOpen("T.TXT");
    platform.type(" ").type("O\r").then([&] {
        EXPECT_EQ(left(6), std::string(50, '-'));
        EXPECT_EQ(left(8), " 1  L1");
        EXPECT_EQ(system.file.lineNumber, 2);
    });
    EXPECT_FALSE(visit());
}

TEST_F(FileDialogTest, AnEmptyFileAsksForAnotherAtOnce) {
    directory.write("EMPTY.TXT", "");
    typeOpen("EMPTY.TXT");
    // No key is scripted to dismiss a message: the dialog must come back without one.
    platform.then([&] { EXPECT_EQ(row(25), " Open file -> EMPTY.TXT"); });
    EXPECT_FALSE(visit());
}

// After a run the cursor is on the prompt line: the separator goes there, its line end
// scrolls the work area, and the name comes back over it.
TEST_F(FileDialogTest, FromThePromptLineTheSeparatorGivesWayToTheName) {
    typeOpen("T.TXT");
    platform.type("G").type("O\r").then([&] {
        EXPECT_EQ(left(22), " 3  L3");
        EXPECT_EQ(left(23), "");
        EXPECT_EQ(left(24), " 1  L1");
        EXPECT_EQ(row(25), " T.TXT");
    });
    EXPECT_FALSE(visit());
}

}  // namespace
