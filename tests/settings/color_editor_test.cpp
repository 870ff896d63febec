// The screen colours editor: its screen, the keys and their wrap rules, the divider's
// bounds, and what leaving it writes and draws.
#include "settings/color_editor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/keys.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/screen_ops.h"
#include "settings/settings_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"
#include "tests/support/screen_setup.h"

namespace {

// The same byte as the "\xB1" in the row texts below: 0xB1 is 177. It is unsigned so that it
// compares equal to a cell's character, where a plain char may be negative.
constexpr std::uint8_t Shade = 177;
// Two characters, which fill columns 5 and 6 of the selected role's row, between the left frame in
// column 4 and the label from column 8.
const std::string Pointer = "\xCD\x10";

// Holds one system whose settings file lives in a temporary directory. A test queues keys and
// checks on the platform, runs the editor to its end, then reads the console, the system and the
// file. What must be seen while the editor is open has to be queued with platform.then before
// runEditor, because leaving scrolls the editor's screen away.
class ColorEditorTest : public ::testing::Test {
protected:
    // The order matters: the settings must be loaded before applyColors can put them in force, and
    // both come before the page is prepared. Port number 2 goes with events.receive[1], whose
    // state two tests check.
    ColorEditorTest() {
        settings::loadSettings(system);  // creates the file with the defaults
        settings::applyColors(system);
        system.errors.armed = true;
        system.port.comNumber = 2;
        enterMenu();
    }

    // As the main menu leaves its page before "S".
    void enterMenu() {
        support::preparePages(system, screen::MenuPage, 5, 1);
        system.currentPage = screen::MenuPage;
    }

    // Runs the editor: the keys, then Esc to leave.
    void runEditor(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) platform.press(key);
        platform.press("\x1b");
        settings::colorEditor(system);
        EXPECT_TRUE(platform.scriptDone());
    }

    // Page 3 is the menu page. The text starts at column 1, so substr(n) begins at column n + 1:
    // substr(7) reads from column 8.
    std::string menuRow(int row) const { return support::rowText(system.console, 3, row); }
    // Names no page, unlike the three-argument form used for the bars. The tests call it from
    // queued checks, while the editor is waiting on the menu page.
    const screen::ScreenCell& cell(int row, int column) const {
        return system.console.cell(row, column);
    }
    // The colour in force, which is separate from system.settings.colors: a changed setting shows
    // here once it has been applied.
    int colorOf(screen::ColorRole role) const { return screen::colorOf(system, role); }
    std::int16_t& divider() { return system.divider.column; }  // the column in use

    // Stops at the first row that differs, so a missing bar gives one failure for the page and not
    // one for each row. ASSERT_EQ leaves just this helper; the calling test goes on.
    void expectBarOnPage(int page, int column) const {
        for (int row = screen::workTop; row <= screen::workBottom; ++row)
            ASSERT_EQ(system.console.cell(page, row, column).character, Shade)
                << "page " << page << ", row " << row;
    }

    // The bar's old cells blank in Background, whatever colours were in force before.
    void expectNoBarOnPage(int page, int column) const {
        for (int row = screen::workTop; row <= screen::workBottom; ++row) {
            const screen::ScreenCell& shown = system.console.cell(page, row, column);
            ASSERT_EQ(shown.character, ' ') << "page " << page << ", row " << row;
            ASSERT_EQ(shown.background, colorOf(screen::Background))
                << "page " << page << ", row " << row;
        }
    }

    // The divider is record 14 of 12-byte records, so it starts at 13 * 12 = 156, low byte first:
    // 35 is stored as 0x23 0x00. Each char goes through uint8_t, or a byte above 0x7F could be
    // sign-extended and spoil the other half. The last cast gives a negative column its sign back.
    int storedDivider() const {
        const std::string file = directory.read("KORVEX.DAT");
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(file[156]) |
                                         static_cast<std::uint8_t>(file[157]) << 8);
    }

    // Declared first so that the directory is there before the constructor body creates the
    // settings file, and is destroyed after the platform and the system.
    support::TempDirectory directory;
    support::FakePlatform platform;
    System system{platform};
};

// Up adds one and gives 0 when the result is above 15; Down subtracts one and gives 15 when the
// result is below 0. An out-of-range value is therefore not treated alike by both: 40 goes to 0
// with Up but just to 39 with Down, and -3 goes to -2 with Up but to 15 with Down.
TEST(ColorEditorRules, ColoursAndTheSelectionWrapBothWays) {
    struct Case {
        int value;
        int up;
        int down;
    };
    // Values above 15 or below 0 come only from a hand-edited file.
    const std::vector<Case> colors = {{0, 1, 15},   {1, 2, 0},   {7, 8, 6},
                                      {14, 15, 13}, {15, 0, 14}, {16, 0, 15},
                                      {40, 0, 39},  {-1, 0, 15}, {-3, -2, 15}};
    for (const Case& c : colors) {
        EXPECT_EQ(settings::colorAfterUp(c.value), c.up) << c.value;
        EXPECT_EQ(settings::colorAfterDown(c.value), c.down) << c.value;
    }
    // Here up means the row above, so it lowers the index, the reverse of the colours. The eleven
    // roles are 0 to 10: up from 0 gives 10, and down from 10 gives 0.
    const std::vector<Case> roles = {{0, 10, 1}, {4, 3, 5}, {9, 8, 10}, {10, 9, 0}};
    for (const Case& c : roles) {
        EXPECT_EQ(settings::roleAfterUp(c.value), c.up) << c.value;
        EXPECT_EQ(settings::roleAfterDown(c.value), c.down) << c.value;
    }
}

// A case gives one role a starting colour, selects it and runs the keys. Where the selection
// moves, a U or D follows so that the colour change proves which role the editor now acts on. Its
// result counts from that role's default: up from role 0 reaches Border, whose 1 becomes 2, and
// down from Border reaches role 0, whose 4 becomes 5.
TEST_F(ColorEditorTest, KeysChangeTheSelectedColourAndTheSelection) {
    struct Case {
        std::string name;
        int role;
        int start;
        std::vector<std::string> keys;
        int role_after;
        int color_after;
    };
    const std::string up(core::KeyUp);
    const std::string down(core::KeyDown);
    const std::vector<Case> cases = {
        {"U", screen::Foreground, 7, {"U"}, screen::Foreground, 8},
        {"u as U", screen::Foreground, 7, {"u"}, screen::Foreground, 8},
        {"d as D", screen::Foreground, 7, {"d"}, screen::Foreground, 6},
        {"U on 15", screen::CommandLineBackground, 15, {"U"}, screen::CommandLineBackground, 0},
        {"D on 0", screen::PromptLineText, 0, {"D"}, screen::PromptLineText, 15},
        {"U above 15", screen::VerticalBar, 20, {"U"}, screen::VerticalBar, 0},
        {"D above 15", screen::VerticalBar, 20, {"D"}, screen::VerticalBar, 19},
        {"up from the first", 0, 1, {up, "U"}, screen::Border, 2},
        {"down from the last", screen::Border, 1, {down, "U"}, 0, 5},
        {"down then D", screen::Foreground, 7, {down, "D"}, screen::Background, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one system, so colours changed by the case before must be reset. The
        // selection also outlives a visit, which is why it is set by hand below.
        system.settings = settings::Settings{};
        system.settings.colors[c.role] = static_cast<std::int16_t>(c.start);
        settings::applyColors(system);
        system.editor.selectedRole = c.role;
        enterMenu();
        // The count runs on over the life of the console, so each case compares with its own
        // starting value.
        const std::uint64_t bells = system.console.bellCount();
        runEditor(c.keys);
        EXPECT_EQ(system.editor.selectedRole, c.role_after);
        EXPECT_EQ(system.settings.colors[c.role_after], c.color_after);
        EXPECT_EQ(colorOf(static_cast<screen::ColorRole>(c.role_after)), c.color_after)
            << "in use at once";
        EXPECT_EQ(system.console.bellCount(), bells) << "no beep, no error";
    }
}

// Four keys must give exactly four beeps, which also shows that the Esc sent by runEditor adds
// none. The colours are compared with fresh defaults, the values the constructor loaded.
TEST_F(ColorEditorTest, OtherKeysOnlyBeep) {
    const std::uint64_t bells = system.console.bellCount();
    runEditor({"X", "\r", " ", std::string(core::KeyRepeat)});
    EXPECT_EQ(system.console.bellCount(), bells + 4);
    EXPECT_EQ(system.settings.colors, settings::Settings{}.colors);
}

// All checks run in one queued step at the first key wait, with the default colours and the
// divider in column 51.
TEST_F(ColorEditorTest, TheScreenShowsTheInstructionsTheListThePointerAndTheMark) {
    platform.then([&] {
        const std::vector<std::string> instructions = {
            "   Use the LEFT or RIGHT ARROW keys to move",
            " the vertical bar that divides your input",
            " and the response from the PX2950.",
            "   Use the up/down cursors to choose the item",
            " you wish to change the color of.",
            "   Use the 'U' or 'D' keys to change the color.",
            " The window displays the # for each parameter."};
        // The seven lines stand on rows 3 to 9. Each is compared over its own length, so the
        // divider and the pane to the right of it do not matter here.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(menuRow(3 + i).substr(0, instructions[i].size()), instructions[i]);
        // Rows 10 and 2 carry nothing but the bar: 50 blanks put it in column 51.
        EXPECT_EQ(support::trimmedRow(system.console, 3, 10), std::string(50, ' ') + "\xB1");
        EXPECT_EQ(support::trimmedRow(system.console, 3, 2), std::string(50, ' ') + "\xB1");

        // The entries stand in the order of the role indexes. Each number has its first digit in
        // column 33, so a two-digit value such as 15 grows to the right and makes its entry one
        // character longer.
        const std::vector<std::string> list = {
            "COMMAND LINE HI-LITE     4 ",  "COMMAND LINE TEXT        8 ",
            "COMMAND LINE BACKGROUND  15 ", "FOREGROUND               7 ",
            "BACKGROUND               1 ",  "WINDOW TEXT              8 ",
            "WINDOW BACKGROUND        7 ",  "VERTICAL BAR             7 ",
            "PROMPT LINE TEXT         0 ",  "PROMPT LINE BACKGROUND   7 ",
            "BORDER                   1 "};
        // Role r is on row 12 + r, which puts the list on rows 12 to 22 and the frame on rows 11
        // and 23. The frame's sides are columns 4 and 36, with 31 characters between the corners.
        for (int role = 0; role < 11; ++role) {
            const int row = 12 + role;
            EXPECT_EQ(menuRow(row).substr(7, list[role].size()), list[role]) << row;
            EXPECT_EQ(cell(row, 8).foreground, colorOf(screen::WindowText));
            EXPECT_EQ(cell(row, 8).background, colorOf(screen::WindowBackground));
            EXPECT_EQ(menuRow(row).substr(3, 1), "\xBA");
            EXPECT_EQ(menuRow(row).substr(35, 1), "\xBA");
        }
        EXPECT_EQ(menuRow(11).substr(3, 33), "\xC9" + std::string(31, '\xCD') + "\xBB");
        EXPECT_EQ(menuRow(23).substr(3, 33), "\xC8" + std::string(31, '\xCD') + "\xBC");
        EXPECT_EQ(menuRow(12).substr(4, 2), Pointer) << "the first visit points at the first";
        for (int column : {5, 6}) {
            EXPECT_EQ(cell(12, column).foreground, colorOf(screen::WindowText));
            EXPECT_EQ(cell(12, column).background, colorOf(screen::WindowBackground));
        }

        // The three-character mark is centred on the divider: index 49 is column 50, so its middle
        // character falls in column 51.
        const std::string prompt = menuRow(25);
        EXPECT_EQ(prompt.substr(0, 20), " press <Esc> to quit");
        EXPECT_EQ(prompt.substr(49, 3), "\x11-\x10") << "the '-' under column 51";
        EXPECT_EQ(cell(25, 51).background, colorOf(screen::PromptLineBackground));
        EXPECT_EQ(menuRow(1).substr(24, 7), "Up    D");
        EXPECT_EQ(system.console.border(), colorOf(screen::Border));
    });
    runEditor({});
}

// The selection is kept in system.editor and not in the editor's run. Two Downs leave it on role
// 2, so the second visit must draw the pointer on row 12 + 2 = 14 and leave rows 12 and 13 without
// one.
TEST_F(ColorEditorTest, ThePointerStaysWhereItWasLeftForTheNextVisit) {
    const std::string down(core::KeyDown);
    runEditor({down, down});
    enterMenu();
    platform.then([&] {
        EXPECT_EQ(menuRow(14).substr(4, 2), Pointer);
        EXPECT_EQ(menuRow(12).substr(4, 2), "  ");
        EXPECT_EQ(menuRow(13).substr(4, 2), "  ");
    });
    runEditor({});
    EXPECT_EQ(system.editor.selectedRole, screen::CommandLineBackground);
}

TEST_F(ColorEditorTest, AColourChangeRedrawsTheScreenInTheNewColour) {
    const std::string down(core::KeyDown);
    // Four Downs lead from role 0 to role 4, Background, on row 16, and U turns its default 1 into
    // 2. Cell (5, 60) lies right of the divider and outside the list box, so it shows the work
    // area's colour and not the window's.
    platform.press(down).press(down).press(down).press(down).press("U").then([&] {
        EXPECT_EQ(cell(5, 60).background, 2) << "the work area in the new Background";
        EXPECT_EQ(menuRow(16).substr(7, 27), "BACKGROUND               2 ");
        EXPECT_EQ(menuRow(16).substr(4, 2), Pointer);
    });
    runEditor({});
}

// The two moves take the bar from 37 through 36, the right frame of the list box, to 35. A move
// blanks the column it leaves and does not redraw the box, so the frame is left with a gap. The
// mark follows to columns 34 to 36, while the rest of the prompt row stays readable.
TEST_F(ColorEditorTest, ArrowsMoveTheDividerAndTheMarkAndLeaveBlankCellsBehind) {
    divider() = 37;  // right of the list box, whose right frame is column 36
    platform.press(std::string(core::KeyLeft)).press(std::string(core::KeyLeft)).then([&] {
        EXPECT_EQ(divider(), 35);
        EXPECT_EQ(system.settings.dividerColumn, 35) << "the settings keep the column moved to";
        expectBarOnPage(screen::MenuPage, 35);
        expectNoBarOnPage(screen::MenuPage, 37);
        EXPECT_EQ(cell(12, 36).character, ' ') << "the frame cell the bar left stays blank";
        EXPECT_EQ(cell(12, 36).background, colorOf(screen::Background));
        EXPECT_EQ(menuRow(25).substr(33, 3), "\x11-\x10");
        EXPECT_EQ(menuRow(25).substr(0, 20), " press <Esc> to quit");
        EXPECT_EQ(menuRow(1).substr(44, 36), std::string(27, ' ') + "<Esc>    ");
        EXPECT_EQ(system.events.receive[1].state, core::EventState::Stopped)
            << "the prompt after a move stops the event until the next full redraw";
    });
    runEditor({});
    EXPECT_EQ(storedDivider(), 35);
}

// The bounds are 8 and 78. The test sets just the column in use, and that is the number expected
// in the file after Esc, even though the arrow changed nothing.
TEST_F(ColorEditorTest, AtABoundTheArrowOnlyBeeps) {
    struct Case {
        int start;
        std::string key;
    };
    for (const Case& c : {Case{screen::MinimumDividerColumn, std::string(core::KeyLeft)},
                          Case{screen::MaximumDividerColumn, std::string(core::KeyRight)}}) {
        SCOPED_TRACE(c.start);
        divider() = static_cast<std::int16_t>(c.start);
        enterMenu();
        const std::uint64_t bells = system.console.bellCount();
        runEditor({c.key});
        EXPECT_EQ(system.console.bellCount(), bells + 1);
        EXPECT_EQ(divider(), c.start);
        EXPECT_EQ(storedDivider(), c.start);
    }
}

// Everything beside the divider stays drawable at the bounds: the mark and a pane
// column at the right one, a file line's split width of one at the left one.
TEST_F(ColorEditorTest, TheBoundsKeepEverythingBesideTheDividerOnTheScreen) {
    // With a left bound of 8, the mark starts in column 7 and a split width of 8 - 7 = 1 remains.
    // With a right bound of 78, the pane's first column is 80, the last of the screen. The usual
    // column, 51, must lie within both.
    EXPECT_GE(screen::MinimumDividerColumn - 1, 1);
    EXPECT_GE(screen::MinimumDividerColumn - 7, 1);
    EXPECT_LE(screen::MaximumDividerColumn + 2, screen::Columns);
    EXPECT_GE(51, screen::MinimumDividerColumn);
    EXPECT_LE(51, screen::MaximumDividerColumn);
    // At the left bound the mark stands over the prompt text, written after it.
    for (int column : {screen::MinimumDividerColumn, screen::MaximumDividerColumn}) {
        SCOPED_TRACE(column);
        divider() = static_cast<std::int16_t>(column);
        enterMenu();
        platform.then([&] {
            // The mark starts one column left of the divider, which is index column - 2: for
            // column 8 that is index 6, or columns 7 to 9.
            EXPECT_EQ(menuRow(25).substr(static_cast<std::size_t>(column - 2), 3), "\x11-\x10");
        });
        runEditor({});
    }
}

// No arrow is pressed, so entering and leaving must be enough to bring the column to the nearer
// bound, redraw the bars and store the new column: 3 becomes 8 and 200 becomes 78.
TEST_F(ColorEditorTest, AColumnOutsideTheBoundsFromTheFileIsBroughtWithinThem) {
    struct Case {
        int loaded;
        int kept;
    };
    for (const Case& c :
         {Case{0, 8}, Case{-4, 8}, Case{3, 8}, Case{79, 78}, Case{80, 78}, Case{200, 78}}) {
        SCOPED_TRACE(c.loaded);
        divider() = static_cast<std::int16_t>(c.loaded);
        enterMenu();
        // Columns such as 0, -4 and 200 have no cells on the page, so there is no old bar to draw
        // beforehand or to look for afterwards. For 3, 79 and 80 the old bar is drawn on the other
        // two pages and must be gone at the end.
        const bool onScreen = c.loaded >= 1 && c.loaded <= screen::Columns;
        if (onScreen) {
            for (int page : {screen::TerminalPage, screen::FilePage}) {
                screen::selectPage(system, page);
                screen::drawDivider(system);
            }
            // Drawing the bars selected other pages, so the menu page, its scroll region and the
            // cursor at row 5, column 1 have to be put back before the editor starts.
            screen::selectPage(system, screen::MenuPage);
            screen::setScrollRegion(system, screen::workTop, screen::workBottom);
            screen::moveCursor(system, 5, 1);
        }
        const std::uint64_t bells = system.console.bellCount();
        runEditor({});
        EXPECT_EQ(system.console.bellCount(), bells) << "no error on the way";
        EXPECT_EQ(divider(), c.kept);
        EXPECT_EQ(storedDivider(), c.kept);
        for (int page : {screen::TerminalPage, screen::FilePage}) {
            expectBarOnPage(page, c.kept);
            if (onScreen) expectNoBarOnPage(page, c.loaded);
        }
    }
}

// Every drawing routine leaves the cursor where it found it: at each key wait it stands
// after the prompt's mark under the divider, never in the list.
TEST_F(ColorEditorTest, TheCursorWaitsAfterThePromptsMark) {
    std::vector<std::string> seen;
    // Records row and column at each key wait. The expected column is the divider plus 2, just
    // behind the mark: 51 gives 53, and after Right moves the divider to 52 it gives 54.
    const auto look = [this, &seen] {
        seen.push_back(std::to_string(screen::cursorRow(system)) + "," +
                       std::to_string(screen::cursorColumn(system)));
    };
    platform.then(look);
    // Each look is queued behind its key, so it sees the state after that key was handled. With
    // the look before the first key, that makes six entries for five keys.
    for (std::string_view key : {std::string_view("U"), std::string_view("D"), core::KeyDown,
                                 core::KeyUp, core::KeyRight}) {
        platform.press(key);
        platform.then(look);
    }
    runEditor({});
    EXPECT_EQ(seen,
              (std::vector<std::string>{"25,53", "25,53", "25,53", "25,53", "25,53", "25,54"}))
        << "after S, U, D, Down, Up and Right (the divider from 51 to 52)";
}

TEST_F(ColorEditorTest, LeavingMovesTheBarOnEveryPageAndScrollsTheEditorAway) {
    // The menu page comes last so that it is the page selected when the editor starts. Each page
    // gets a text and a bar in column 51, which shows later what leaving has kept and what it has
    // cleared.
    for (int page : {screen::TerminalPage, screen::FilePage, screen::MenuPage}) {
        screen::selectPage(system, page);
        screen::workColors(system);
        screen::moveCursor(system, 6, 1);
        screen::writeText(system, "kept text");
        screen::drawDivider(system);
    }
    screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    system.currentPage = screen::MenuPage;
    // The pointer moves last: it must put the cursor back, and it leaves the window
    // colours in force.
    runEditor(
        {std::string(core::KeyRight), std::string(core::KeyRight), std::string(core::KeyDown)});

    EXPECT_EQ(system.console.shownPage(), screen::MenuPage);
    EXPECT_EQ(system.currentPage, screen::MenuPage);
    // The bar moves from 51 to 53 on the pages that were not shown as well, and their text has to
    // survive it.
    for (int page : {screen::TerminalPage, screen::FilePage}) {
        expectBarOnPage(page, 53);
        expectNoBarOnPage(page, 51);
        EXPECT_EQ(support::trimmedRow(system.console, page, 6).substr(0, 9), "kept text");
    }
    // On the menu page nothing but the bar may remain, so the text written on row 6 has to be gone
    // along with the list: 52 blanks, then the bar in column 53.
    for (int row = screen::workTop; row <= screen::workBottom; ++row)
        EXPECT_EQ(support::trimmedRow(system.console, screen::MenuPage, row),
                  std::string(52, ' ') + "\xB1")
            << "row " << row;
    // Moving the divider stops this event while the editor is open, so leaving has to turn it on
    // again or replies would no longer be handled as they arrive.
    EXPECT_EQ(system.events.receive[1].state, core::EventState::On);
}

// Records 1-11 and 14 are written on leaving, changed or not; 12 and 13 and every byte
// behind a record's value keep what the file holds.
TEST_F(ColorEditorTest, LeavingWritesTheColoursAndTheDividerAndNothingElse) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        int firstColor;
        int divider;
    };
    const std::vector<Case> cases = {
        {"leaving at once", {}, 4, 51},
        {"after a colour and the divider changed", {"U", std::string(core::KeyLeft)}, 5, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        system.settings = settings::Settings{};
        settings::applyColors(system);
        enterMenu();
        // 168 bytes are 14 records of 12. The filler runs from 0xA0 to 0xC4 and repeats every 37
        // bytes, out of step with the records, so a byte that was cleared, shifted or copied from
        // another record shows up in the comparison.
        std::string disk(168, '\0');
        for (std::size_t index = 0; index < disk.size(); ++index)
            disk[index] = static_cast<char>(0xA0 + index % 37);
        // Record 12 starts at 11 * 12 = 132 and holds a two-byte length and then the text. The
        // literal is split because the C of COM1 is a hexadecimal digit and would be read as part
        // of \x00. The explicit length 7 is needed because the text contains a zero byte, where
        // the constructor would otherwise stop.
        disk.replace(132, 7,
                     std::string("\x05\x00"
                                 "COM1:",
                                 7));
        // Record 13, at 12 * 12 = 144, is built in the same way: the 9 would be taken into the
        // escape too.
        disk.replace(144, 6,
                     std::string("\x04\x00"
                                 "9600",
                                 6));
        directory.write("KORVEX.DAT", disk);  // the file the editor finds, unlike memory

        runEditor(c.keys);

        std::string expected = disk;
        // The records of the colours begin at role * 12 and only their first two bytes, low byte
        // first, are expected to change. The values come from memory after the run, so firstColor
        // is checked separately to prove that U really took 4 to 5.
        for (int role = 0; role < screen::ColorRoleCount; ++role) {
            const auto value = static_cast<std::uint16_t>(system.settings.colors[role]);
            expected[role * 12] = static_cast<char>(value & 0xFF);
            expected[role * 12 + 1] = static_cast<char>(value >> 8);
        }
        expected[156] = static_cast<char>(c.divider);
        expected[157] = 0;
        EXPECT_EQ(system.settings.colors[0], c.firstColor);
        EXPECT_EQ(directory.read("KORVEX.DAT"), expected);
    }
}

}  // namespace

namespace {

// With the cursor after the prompt's mark, a reply that comes while the editor waits is
// written on the work area's last row, not into the list beside its last label.
TEST(ColorEditorReplies, AReplyWhileTheEditorWaitsGoesBelowTheList) {
    // The reply needs two waits: the first step makes the controller send it, and the second looks
    // at the rows once the editor has been waiting again in between.
    support::ModeSession session;
    System& system = session.system;
    screen::selectPage(system, screen::MenuPage);
    system.currentPage = screen::MenuPage;
    std::string listRow, lastRow;
    session.platform.then([&] { session.platform.controller.say("OK"); });
    session.platform.then([&] {
        // Row 22 holds the list's last label, role 10 on row 12 + 10. A reply starts no higher
        // than the operator's cursor, so a cursor left there would put the text beside the label.
        // From row 25, below the work area, it goes to row 24.
        listRow = session.row(screen::MenuPage, 22);
        lastRow = session.row(screen::MenuPage, 24);
    });
    session.platform.press("\x1b");
    // If the run does not finish, the two rows may still be empty and the checks below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(session.run(settings::colorEditor));
    EXPECT_EQ(listRow.find("OK"), std::string::npos) << listRow;
    EXPECT_NE(lastRow.find("OK"), std::string::npos) << lastRow;
}

}  // namespace
