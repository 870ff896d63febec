// The real program on the terminals and locales of an ordinary Linux PC: every way out
// leaves the terminal as a shell expects it, with an alternate screen or without one (the
// Linux console, vt100, vt220, ansi, GNU screen with its altscreen off); outside a UTF-8
// locale not one byte above 127 goes out, the lines drawn through the terminal's alternate
// character set or in ASCII; a terminal without colours shows in bold and reverse what
// stands out in colour.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_given_back.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"

namespace {

using e2e::Launch;
using e2e::TerminalSession;

// What the shell showed before the program started; its cursor then on row 2.
constexpr std::string_view ShellLine = "$ korvex";

Launch launchOn(const char* term, bool utf8 = true, bool alternateScreen = true) {
    Launch launch;
    launch.environment = {std::string("TERM=") + term};
    if (!utf8) {
        launch.environment.insert(launch.environment.end(), {"LC_ALL=C", "LANG=C"});
    }
    launch.alternateScreen = alternateScreen;
    return launch;
}

bool plainInDefaultColours(const VTermScreenCell& cell) {
    return VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
           !cell.attrs.bold && !cell.attrs.reverse && !cell.attrs.blink;
}

// The first cell from `fromRow` on that is not a blank in the terminal's own colours.
std::string firstNonBlank(const TerminalSession& session, int fromRow, int rows, int columns) {
    for (int row = fromRow; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const VTermScreenCell cell = session.cell(row, column);
            const bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
            if (!blank || !plainInDefaultColours(cell))
                return std::to_string(row) + "," + std::to_string(column);
        }
    }
    return {};
}

VTermPos cursorOf(const TerminalSession& session) {
    VTermPos cursor{};
    vterm_state_get_cursorpos(session.state(), &cursor);
    return cursor;
}

// Whatever the shell writes next shows as written: letters that are lines in the VT100
// graphics stay letters, in the terminal's own colours.
void expectPlainCharacters(TerminalSession& session) {
    const VTermPos cursor = cursorOf(session);
    session.takeOutput("lqkx");
    EXPECT_EQ(session.row(cursor.row + 1).substr(static_cast<std::size_t>(cursor.col)), "lqkx")
        << "the alternate character set left on";
    EXPECT_TRUE(plainInDefaultColours(session.cell(cursor.row + 1, cursor.col + 1)));
}

struct Terminal {
    const char* name;
    const char* term;
    bool utf8 = true;
    bool alternateScreen = true;    // as the terminal itself treats the switch
    bool keepsShellScreen = false;  // the program drew on an alternate screen
    // Where the cursor is left: the top-left, or where the switch to the alternate screen
    // saved it (the emulator restores it even when it ignores the switch itself).
    int cursorRow = 0;
};

void PrintTo(const Terminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

class KorvexQuitOn : public testing::TestWithParam<Terminal> {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

TEST_P(KorvexQuitOn, LeavesTheTerminalPlainAndClearedWithTheCursorTopLeft) {
    const Terminal& terminal = GetParam();
    TerminalSession session(
        KORVEX_BINARY, launchOn(terminal.term, terminal.utf8, terminal.alternateScreen), 25, 80);
    session.takeOutput(std::string(ShellLine) + "\r\n");
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    session.type("\x1b");
    ASSERT_TRUE(session.waitForText(" press <Esc> again to confirm exit")) << session.screenText();
    session.type("\x1b");
    EXPECT_EQ(session.waitForExit(), 0);
    e2e::expectTerminalGivenBack(session);
    if (terminal.keepsShellScreen) {
        // The shell's screen comes back as it was: nothing of the program's is seen.
        EXPECT_EQ(session.row(1), ShellLine);
        EXPECT_EQ(firstNonBlank(session, 2, 25, 80), "") << session.screenText();
    } else {
        EXPECT_EQ(firstNonBlank(session, 1, 25, 80), "") << session.screenText();
    }
    EXPECT_EQ(cursorOf(session).row, terminal.cursorRow);
    EXPECT_EQ(cursorOf(session).col, 0);
    expectPlainCharacters(session);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KorvexQuitOn,
    testing::Values(Terminal{"XtermWithAlternateScreen", "xterm-256color", true, true, true, 1},
                    Terminal{"XtermInTheCLocale", "xterm-256color", false, true, true, 1},
                    Terminal{"LinuxConsole", "linux"}, Terminal{"Vt220", "vt220"},
                    Terminal{"Vt100InTheCLocale", "vt100", false}, Terminal{"Ansi", "ansi"},
                    Terminal{"ScreenWithAltscreenOff", "screen", true, false, false, 1},
                    Terminal{"ScreenWithAltscreenOffInTheCLocale", "screen", false, false, false,
                             1}),
    [](const testing::TestParamInfo<Terminal>& tested) { return std::string(tested.param.name); });

class KorvexWithoutAlternateScreen : public testing::Test {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

// The other ways out give the terminal back the same way; the last words then stand on
// the first row of the cleared screen.
TEST_F(KorvexWithoutAlternateScreen, ASignalAndCtrlCAtTheSizeNoticeLeaveTheScreenClearedToo) {
    {
        TerminalSession session(KORVEX_BINARY, launchOn("linux"), 25, 80);
        ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
        session.signal(SIGTERM);
        EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
        e2e::expectTerminalGivenBack(session);
        EXPECT_TRUE(e2e::rowStartsWith(session, 1, "korvex: ended by signal 15"))
            << session.screenText();
        EXPECT_EQ(firstNonBlank(session, 2, 25, 80), "") << session.screenText();
    }
    {
        TerminalSession session(KORVEX_BINARY, launchOn("vt220"), 24, 80);
        ASSERT_TRUE(session.waitForText("Ctrl-C quits.")) << session.screenText();
        session.type("\x03");
        EXPECT_EQ(session.waitForExit(), 128 + SIGINT);
        e2e::expectTerminalGivenBack(session);
        EXPECT_TRUE(e2e::rowStartsWith(session, 1, "korvex: ended by signal 2"))
            << session.screenText();
        EXPECT_EQ(firstNonBlank(session, 2, 24, 80), "") << session.screenText();
    }
}

// Outside a UTF-8 locale: the tour of the screens that draw lines, arrows and pointers.
struct GlyphsShown {
    const char* name;
    const char* term;
    char32_t divider;     // the divider's shade
    char32_t corner;      // a help window's top-left corner (a double line)
    char32_t horizontal;  // its top edge
    char32_t vertical;    // its left edge
    char32_t upArrow;     // in the colour editor's bar
    char32_t pointer;     // its list's pointer, a right-pointing triangle
};

void PrintTo(const GlyphsShown& glyphs, std::ostream* out) {
    *out << glyphs.name;
}

class KorvexOutsideAUtf8Locale : public testing::TestWithParam<GlyphsShown> {
protected:
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
};

std::string byteAbove127(const std::string& output) {
    for (std::size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        if (byte > 127)
            return "byte " + std::to_string(byte) + " at " + std::to_string(i) + " of " +
                   std::to_string(output.size());
    }
    return {};
}

char32_t glyphAt(const TerminalSession& session, int row, int column) {
    const uint32_t glyph = session.cell(row, column).chars[0];
    return glyph == 0 ? U' ' : glyph;
}

TEST_P(KorvexOutsideAUtf8Locale, WritesNoByteAbove127AndDrawsTheLinesAsTheTerminalCan) {
    const GlyphsShown& want = GetParam();
    TerminalSession session(KORVEX_BINARY, launchOn(want.term, false), 25, 80);
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    EXPECT_EQ(glyphAt(session, 2, 51), want.divider) << session.screenText();

    session.type("h");
    ASSERT_TRUE(session.waitForText("press any key to quit help")) << session.screenText();
    EXPECT_EQ(glyphAt(session, 6, 5), want.corner) << session.screenText();
    EXPECT_EQ(glyphAt(session, 6, 6), want.horizontal) << session.screenText();
    EXPECT_EQ(glyphAt(session, 7, 5), want.vertical) << session.screenText();
    EXPECT_TRUE(session.waitForText("The KORVEX program")) << "letters drawn as lines";

    session.type("x");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Terminal"); }));
    session.type("s");
    ASSERT_TRUE(session.waitForText("COMMAND LINE HI-LITE")) << session.screenText();
    EXPECT_EQ(glyphAt(session, 1, 5), want.upArrow) << session.screenText();
    EXPECT_EQ(glyphAt(session, 12, 6), want.pointer) << session.screenText();

    // Replies with bytes above 126 are shown as their codes, as in every locale.
    session.type("\x1b");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Terminal"); }));
    session.type("t");
    ASSERT_TRUE(session.waitUntil([&] {
        return e2e::rowStartsWith(session, 1, "    <Alt>Repeat");
    })) << session.screenText();
    controller.say("\xE9\xFF\r\n");
    EXPECT_TRUE(session.waitForText("[E9][FF]")) << session.screenText();

    session.type("\x1b");
    ASSERT_TRUE(session.waitUntil([&] { return e2e::rowStartsWith(session, 1, "    Terminal"); }));
    ASSERT_NO_FATAL_FAILURE(e2e::quitFromTheMenu(session));
    EXPECT_EQ(session.waitForExit(), 0);
    EXPECT_EQ(byteAbove127(session.output), "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, KorvexOutsideAUtf8Locale,
    testing::Values(
        // The VT100 graphics, as the emulator shows them; no arrows among them.
        GlyphsShown{"XtermAlternateCharacters", "xterm-256color", U'\u2592', U'\u250C', U'\u2500',
                    U'\u2502', U'^', U'>'},
        // The entry's alternate set names bytes above 127 only: ASCII.
        GlyphsShown{"AnsiAscii", "ansi", U'#', U'+', U'-', U'|', U'^', U'>'}),
    [](const testing::TestParamInfo<GlyphsShown>& tested) {
        return std::string(tested.param.name);
    });

// Without colours: the title bar, the windows and the prompt line reverse, the work area
// and the border around it plain, the title bar's key letters bold.
TEST(KorvexWithoutColours, ShowsTheKeyLettersBoldTheBarsAndWindowsReverseTheWorkAreaPlain) {
    support::TempDirectory directory;
    e2e::ControllerLine controller{"COM2"};
    TerminalSession session(KORVEX_BINARY, launchOn("vt220"), 26, 82);
    ASSERT_NO_FATAL_FAILURE(e2e::passStartUp(session));
    struct Place {
        const char* what;
        int row, column;
        bool bold, reverse;
    };
    const auto expectLooks = [&](const std::vector<Place>& places) {
        for (const Place& place : places) {
            const VTermScreenCell cell = session.cell(place.row, place.column);
            EXPECT_EQ(cell.attrs.bold != 0, place.bold) << place.what;
            EXPECT_EQ(cell.attrs.reverse != 0, place.reverse) << place.what;
        }
    };
    expectLooks({{"a key letter of the bar", 1, 5, true, true},
                 {"the bar's other letters", 1, 6, false, true},
                 {"the bar's blanks", 1, 14, false, true},
                 {"the work area's text", 18, 2, false, false},
                 {"the work area's blanks", 20, 10, false, false},
                 {"the divider", 2, 51, false, false},
                 {"the prompt line", 25, 10, false, true},
                 {"the border, blue as the work area", 26, 1, false, false},
                 {"the border beside the bar", 1, 81, false, false}});

    session.type("h");
    ASSERT_TRUE(session.waitForText("press any key to quit help")) << session.screenText();
    expectLooks({{"a help window's frame", 6, 5, false, true},
                 {"a help window's text", 8, 12, false, true},
                 {"the work area beside it", 8, 2, false, false},
                 {"the prompt line's text", 25, 2, false, true}});
}

}  // namespace
