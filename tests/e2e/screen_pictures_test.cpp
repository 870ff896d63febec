// The screens of the operator's guide, taken from the real program against the controller
// simulator in one tour: at each picture the screen must still be what docs/screens holds
// for it. With KORVEX_WRITE_SCREENS=1 the tour writes what it sees there instead;
// tools/screenshots.sh does that and draws the pictures from what was written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/screen_dump.h"
#include "tests/e2e/start_up.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/fake_platform.h"
#include "tests/support/simulator_process.h"

namespace {

using e2e::TerminalSession;
using namespace std::chrono_literals;

constexpr std::string_view Regenerate = "tools/screenshots.sh";
const std::string ScreensFolder = KORVEX_SCREENS_DIR;
constexpr int PaneColumn = 53;  // right of the divider in its default column, 51

// Keys as an xterm sends them.
constexpr std::string_view F1 = "\x1bOP", Esc = "\x1b", Backspace = "\x7f";

using Ready = std::function<bool(const TerminalSession&)>;

Ready rowStarts(int row, std::string text) {
    return [=](const TerminalSession& session) { return rowStartsWith(session, row, text); };
}

Ready rowIs(int row, std::string text) {
    return [=](const TerminalSession& session) { return session.row(row) == text; };
}

Ready shows(std::string text) {
    return [=](const TerminalSession& session) {
        return session.screenText().find(text) != std::string::npos;
    };
}

Ready showsNot(std::string text) {
    return [=](const TerminalSession& session) {
        return session.screenText().find(text) == std::string::npos;
    };
}

Ready both(Ready first, Ready second) {
    return [=](const TerminalSession& session) { return first(session) && second(session); };
}

// The simulator's "OK" replies shown in the receive pane.
Ready replies(int count) {
    return [=](const TerminalSession& session) {
        int shown = 0;
        for (int row = 2; row <= 24; ++row) {
            shown += session.cell(row, PaneColumn).chars[0] == 'O' &&
                     session.cell(row, PaneColumn + 1).chars[0] == 'K';
        }
        return shown == count;
    };
}

// One step of the tour: keys typed once the previous step's screen has come, the screen
// they lead to, and the picture taken of it (none when `picture` is empty).
struct Stop {
    std::string keys;
    Ready ready;
    std::string picture;
    std::string caption;
};

const std::string HelpPrompt = " press any key to quit help";

std::vector<Stop> tour() {
    return {
        {"", rowStarts(e2e::PortQuestionRow, std::string(e2e::PortQuestion)), "", ""},
        {"\r", shows(" ENTER BAUD RATE"), "", ""},
        {"\r", shows(" <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW"), "port-dialog",
         "The port dialog at every start: port and baud rate as offered, the open string they "
         "make, the request to confirm."},
        {"\r", shows(" POWER-UP PX2950(S), PRESS RETURN"), "", ""},
        {"\r", shows(" press any key to continue .."), "", ""},
        {"x", rowStarts(1, "    Terminal"), "main-menu",
         "The main menu after start-up, the start-up's lines still in its work area."},
        {"h", rowIs(25, HelpPrompt), "general-help",
         "The general help, from H on the main menu or F1 there."},
        {"x", showsNot(HelpPrompt), "", ""},
        {"t", rowStarts(1, "    <Alt>Repeat"), "", ""},
        {"move 10\r", replies(1), "", ""},
        {"speed 5\r", replies(2), "", ""},
        {"go", rowStarts(4, "GO"), "terminal-mode",
         "Terminal mode: two instructions sent, the controller's replies right of the divider, "
         "a third being typed."},
        {std::string(F1), rowIs(25, HelpPrompt), "terminal-help",
         "The terminal mode help, from F1 in terminal mode."},
        {"x", showsNot(HelpPrompt), "", ""},
        {std::string(Esc), rowStarts(1, "    Terminal"), "", ""},
        {"f", rowStarts(1, "    Open"), "", ""},
        {"o", rowStarts(25, " Open file ->"), "", ""},
        {"nosuch.txt\r", rowStarts(25, "file not found"), "file-not-found",
         "An error message on the prompt line: the instruction file named does not exist."},
        {"\r", rowIs(25, " Open file -> NOSUCH.TXT"), "", ""},
        {std::string(10, Backspace[0]) + "moves.txt\r",
         both(rowIs(25, " MOVES.TXT"), shows(" 1  SPEED 5")), "", ""},
        {"\r", both(shows(" 2  MOVE 10"), replies(1)), "", ""},
        {"\r", both(shows(" 3  WAIT 500"), replies(2)), "file-mode",
         "File mode: an instruction file open, two lines sent and answered, the third shown and "
         "not yet sent; the file's name on the prompt line."},
        {std::string(F1), rowIs(25, HelpPrompt), "file-help",
         "The file mode help, from F1 in file mode."},
        {"x", showsNot(HelpPrompt), "", ""},
        {"3", rowIs(25, " enter # of instructions to send -> 3"), "counted-run",
         "A counted run in file mode: a digit asks how many lines to send."},
        {std::string(Backspace), rowIs(25, " enter # of instructions to send ->"), "", ""},
        {"\r", rowIs(25, " MOVES.TXT"), "", ""},
        {std::string(Esc), rowStarts(1, "    Terminal"), "", ""},
        {"s", shows("COMMAND LINE HI-LITE"), "colour-editor",
         "The screen colours editor, from S on the main menu."},
        {std::string(Esc), rowStarts(1, "    Terminal"), "", ""},
        {std::string(Esc), rowIs(25, " press <Esc> again to confirm exit"), "quit-prompt",
         "The quit prompt, from Esc or Alt-Q on the main menu."},
    };
}

const std::string InstructionFile = "SPEED 5\r\nMOVE 10\r\nWAIT 500\r\nMOVE -10\r\nGO\r\n";

// Nothing to the start-up's wake-up and clock commands (instructions 1 to 4), whose
// replies would race the start-up's own lines; "OK" to the two typed instructions and
// the two file lines sent.
std::vector<std::string> simulatorArguments() {
    std::vector<std::string> arguments = {"--port", "COM2", "--quiet", "--silent"};
    for (int instruction = 5; instruction <= 8; ++instruction) {
        arguments.emplace_back("--raw");
        arguments.push_back("4F4B0D0A@" + std::to_string(instruction));
    }
    return arguments;
}

std::string captionList(const std::vector<Stop>& stops) {
    std::string list = "Pictures of the console's screens, drawn from the real program by " +
                       std::string(Regenerate) +
                       " (do not edit; run it again when the screens change).\n\n";
    for (const Stop& stop : stops) {
        if (!stop.picture.empty()) list += "- `" + stop.picture + ".png`: " + stop.caption + "\n";
    }
    return list;
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// Keys with the control characters made visible, for failure messages.
std::string visible(std::string_view keys) {
    std::string text = "\"";
    for (char key : keys) {
        auto code = static_cast<unsigned char>(key);
        if (code < 32 || code == 127) {
            text += "\\x" + std::string(1, "0123456789ABCDEF"[code / 16]) +
                    "0123456789ABCDEF"[code % 16];
        } else {
            text += key;
        }
    }
    return text + "\"";
}

bool writingScreens() {
    const char* value = std::getenv("KORVEX_WRITE_SCREENS");
    return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

// Reads on until the program has written nothing for `quiet`.
bool waitForQuiet(TerminalSession& session, std::chrono::milliseconds quiet) {
    std::size_t seen = session.output.size();
    auto since = std::chrono::steady_clock::now();
    return session.waitUntil([&] {
        auto now = std::chrono::steady_clock::now();
        if (session.output.size() != seen) {
            seen = session.output.size();
            since = now;
        }
        return now - since >= quiet;
    });
}

// The screen as committed, once the last of its frame has come; a failure, naming the
// command that takes the pictures again, when the program no longer shows it.
void expectCommittedScreen(TerminalSession& session, const std::string& picture) {
    const std::string path = ScreensFolder + "/" + picture + ".txt";
    const std::string committed = readFile(path);
    std::string shown;
    auto deadline = std::chrono::steady_clock::now() + 3s;
    session.waitUntil([&] {
        shown = e2e::screenDump(session, picture);
        return shown == committed || std::chrono::steady_clock::now() > deadline;
    });
    EXPECT_TRUE(shown == committed)
        << "The screen \"" << picture << "\" of the operator's guide is no longer what the "
        << "program shows (docs/screens/" << picture << ".txt"
        << (committed.empty() ? " is missing" : "") << "). If the change is meant, run "
        << Regenerate << " and commit docs/screens.\n"
        << e2e::dumpDifferences(committed, shown);
    EXPECT_FALSE(readFile(ScreensFolder + "/" + picture + ".png").empty())
        << "docs/screens/" << picture << ".png is missing: run " << Regenerate;
}

class OperatorsGuidePictures : public testing::Test {
protected:
    support::TempDirectory directory;
};

TEST_F(OperatorsGuidePictures, AreTheScreensTheProgramShows) {
    const bool writing = writingScreens();
    const std::vector<Stop> stops = tour();
    directory.write("moves.txt", InstructionFile);
    support::SimulatorProcess simulator(simulatorArguments());
    ASSERT_TRUE(simulator.awaitLink("COM2", e2e::Patience));
    TerminalSession session(KORVEX_BINARY, e2e::DumpRows, e2e::DumpColumns);

    for (const Stop& stop : stops) {
        session.type(stop.keys);
        ASSERT_TRUE(session.waitUntil([&] { return stop.ready(session); }))
            << "step " << &stop - stops.data() << " of the tour: the screen after typing "
            << visible(stop.keys) << " did not come:\n"
            << session.screenText();
        if (stop.picture.empty()) continue;
        if (writing) {
            waitForQuiet(session, 300ms);
            writeFile(ScreensFolder + "/" + stop.picture + ".txt",
                      e2e::screenDump(session, stop.picture));
        } else {
            expectCommittedScreen(session, stop.picture);
        }
    }
    session.type(Esc);
    EXPECT_EQ(session.waitForExit(), 0);

    const std::string captions = ScreensFolder + "/captions.md";
    if (writing) {
        writeFile(captions, captionList(stops));
    } else {
        EXPECT_EQ(readFile(captions), captionList(stops))
            << "docs/screens/captions.md is stale: run " << Regenerate;
    }
}

}  // namespace
