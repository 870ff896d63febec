// The console's line input, driven by the scripted keyboard: echo, Backspace, Esc, Enter.
#include "screen/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/keys.h"
#include "core/system.h"
#include "tests/support/fake_platform.h"

namespace {

using support::trimmedRow;

// Each test writes a question on the console, scripts keys on the fake platform and then calls
// screen::readLine, which takes keys until Enter. The script has to be complete before that call,
// because it returns only at the end of the input. Results are checked as the returned string and
// as screen cells or cursor position. To look at the screen in mid-input, a test puts a callback
// between two keys with then().
const std::string Backspace(core::KeyBackspace);
const std::string Esc(core::KeyEscape);
const std::string Enter(core::KeyEnter);

// The question stands in the work area, the cursor right after it.
void askQuestion(System& system, int row, std::string_view question) {
    // Rows 2 to 24 scroll, so echo that runs past row 24 moves the question up one row.
    system.console.setScrollRegion(2, 24);
    system.console.moveCursor(row, 1);
    system.console.writeText(question);
}

void pressKeys(support::FakePlatform& platform, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) platform.press(key);
}

class LineInputTest : public ::testing::Test {
protected:
    void ask(int row, std::string_view question) { askQuestion(system, row, question); }
    void press(const std::vector<std::string>& keys) { pressKeys(platform, keys); }

    support::FakePlatform platform;
    System system{platform};
};

TEST(LineInput, EditsTheLineAsTyped) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        std::string line;  // returned, and shown after the question
    };
    // A NUL key is built with std::string(1, '\0'), since the literal "\0" would convert to an
    // empty string.
    const std::vector<Case> cases = {
        {"echo, Enter ends", {"1", "2", Enter}, "12"},
        {"empty answer", {Enter}, ""},
        {"letters are not upper-cased", {"c", "o", "m", "1", Enter}, "com1"},
        {"Backspace removes the last character", {"1", "2", Backspace, "3", Enter}, "13"},
        {"Backspace never goes before the input", {"1", Backspace, Backspace, "2", Enter}, "2"},
        {"Esc erases everything typed", {"9", "6", Esc, "1", "2", Esc, Esc, "3", Enter}, "3"},
        {"blanks and codes 32-255 are kept", {" ", "1", "\x84", "\xff", Enter}, " 1\x84\xff"},
        {"extended and other control keys are ignored",
         {std::string(core::KeyLeft), std::string(core::KeyQuit), std::string(core::KeyF1), "\t",
          "\n", std::string(1, '\0'), "\x1f", "a", Enter},
         "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        support::FakePlatform platform;
        System system{platform};
        askQuestion(system, 5, " ENTER? ");
        pressKeys(platform, c.keys);
        EXPECT_EQ(screen::readLine(system), c.line);
        // The expected row is padded to full width, so a character that was erased from the input
        // but left on the screen fails the comparison.
        std::string shown = " ENTER? " + c.line;
        shown.resize(screen::Columns, ' ');
        EXPECT_EQ(support::rowText(system.console, 1, 5), shown);
        EXPECT_EQ(system.console.cursorRow(), 5);
        // The question fills columns 1 to 8, so input starts in column 9; the answer "12" leaves
        // the cursor in column 11.
        EXPECT_EQ(system.console.cursorColumn(), 9 + static_cast<int>(c.line.size()))
            << "right after the line, no line end";
        EXPECT_TRUE(platform.scriptDone());
    }
}

TEST_F(LineInputTest, WaitsForEachKeyWithoutSpinning) {
    ask(5, "?");
    platform.type("ab\r");
    EXPECT_EQ(screen::readLine(system), "ab");
    // Three keys, a, b and CR, give exactly three waits.
    EXPECT_EQ(platform.waits, 3);
}

TEST_F(LineInputTest, ARequestedSwitchDoesNotEndTheInput) {
    ask(5, "?");
    system.keyboard.switchRequested = true;
    platform.type("1\r");
    EXPECT_EQ(screen::readLine(system), "1");
}

TEST_F(LineInputTest, BackspaceFollowsTheEchoAcrossTheRowEnd) {
    // With 78 dots the input starts in column 79: a and b fill columns 79 and 80, and c goes to
    // row 6. The second Backspace must therefore step back over the row end to erase b.
    ask(5, std::string(78, '.'));
    press({"a", "b", "c", Backspace, Backspace});
    platform.then([&] {
        EXPECT_EQ(trimmedRow(system.console, 1, 5), std::string(78, '.') + "a");
        EXPECT_EQ(trimmedRow(system.console, 1, 6), "");
    });
    press({"Z", Enter});
    EXPECT_EQ(screen::readLine(system), "aZ");
    EXPECT_EQ(trimmedRow(system.console, 1, 5), std::string(78, '.') + "aZ");
    EXPECT_TRUE(system.console.pendingWrap());
}

TEST_F(LineInputTest, EscErasesAnEchoThatScrolledTheWorkArea) {
    // Echoing c wraps below row 24 and scrolls the question to row 23. Esc has to erase from
    // there, not from the row where the input began.
    ask(24, std::string(78, '.'));
    press({"a", "b", "c"});
    platform.then([&] {
        EXPECT_EQ(trimmedRow(system.console, 1, 23), std::string(78, '.') + "ab");
        EXPECT_EQ(trimmedRow(system.console, 1, 24), "c");
    });
    press({Esc, Enter});
    EXPECT_EQ(screen::readLine(system), "");
    EXPECT_EQ(trimmedRow(system.console, 1, 23), std::string(78, '.'));
    EXPECT_EQ(trimmedRow(system.console, 1, 24), "");
    EXPECT_EQ(system.console.cursorRow(), 23);
    EXPECT_EQ(system.console.cursorColumn(), 79);
}

TEST_F(LineInputTest, BackspaceBlanksInTheColoursInForce) {
    ask(5, "?");
    // The colours change after the question is written, so the blanked cell in column 2 shows 14
    // on 1 only if the input used the new colours.
    system.console.setColors(14, 1);
    press({"x", Backspace, Enter});
    EXPECT_EQ(screen::readLine(system), "");
    EXPECT_EQ(system.console.cell(5, 2), (screen::ScreenCell{' ', 14, 1, false}));
}

}  // namespace
