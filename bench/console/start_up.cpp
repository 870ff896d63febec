/*
 * Drives a program under test by keystrokes to the state a measurement starts from.
 * passConsoleStartUp comes first and leaves the console on its main menu, from where
 * enterTerminalMode or openInFileMode goes on; awaitPortOpen instead waits on the process's open
 * files. Each key is typed only once the screen shows what it answers, and a screen that does not
 * come throws ScreenMissing.
 */
#include "bench/console/start_up.h"

#include <string_view>

#include "bench/console/process_meter.h"
#include "tests/e2e/start_up.h"

namespace bench {

namespace {

// Rows count from 1, so this is the bottom one of the 25.
constexpr int PromptRow = 25;

// The message carries the whole screen as it stood when the wait failed.
void expect(Session& session, bool shown, std::string_view what) {
    if (!shown) {
        throw ScreenMissing("no " + std::string(what) + " on the screen:\n" +
                            session.terminal().screenText());
    }
}

void awaitText(Session& session, std::string_view text) {
    expect(session, session.terminal().waitForText(text), "\"" + std::string(text) + "\"");
}

// Only the start of the row has to match, leading blanks included.
void awaitRowStart(Session& session, int row, std::string_view text) {
    e2e::TerminalSession& terminal = session.terminal();
    expect(session, terminal.waitUntil([&] { return terminal.row(row).rfind(text, 0) == 0; }),
           "\"" + std::string(text) + "\"");
}

}  // namespace

void passConsoleStartUp(Session& session) {
    e2e::TerminalSession& terminal = session.terminal();
    awaitText(session, e2e::PortQuestion);
    terminal.type("\r");
    awaitText(session, " ENTER BAUD RATE    (or just <Enter> for 1200)");
    terminal.type("\r");
    awaitText(session, " <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW");
    terminal.type("\r");
    awaitText(session, " POWER-UP PX2950(S), PRESS RETURN");
    terminal.type("\r");
    awaitText(session, " press any key to continue ..");
    terminal.type(" ");
    awaitRowStart(session, 1, "    Terminal");
    session.awaitSettled(200ms, 10s);
}

void enterTerminalMode(Session& session) {
    session.terminal().type("t");
    awaitRowStart(session, 1, "    <Alt>Repeat");
    session.awaitSettled(200ms, 10s);
    // Cleared only after the quiet, or late bytes would count towards the measurement.
    session.wire.clear();  // the wake-up and the clock commands
}

void openInFileMode(Session& session, const std::string& name) {
    e2e::TerminalSession& terminal = session.terminal();
    terminal.type("f");
    awaitRowStart(session, 1, "    Open");
    terminal.type("o");
    awaitRowStart(session, PromptRow, " Open file ->");
    terminal.type(name + "\r");
    // Until Enter is taken the row still starts with the prompt, so the typed name alone does not
    // match.
    awaitRowStart(session, PromptRow, " " + name);
    session.awaitSettled(200ms, 10s);
    session.wire.clear();
}

void awaitPortOpen(Session& session) {
    const std::string& device = session.port().devicePath();
    bool held = session.serviceUntil([&] { return holdsOpen(session.pid(), device); }, 10s);
    expect(session, held, "open port (the program does not hold " + device + ")");
    session.awaitSettled(300ms, 10s);
    session.wire.clear();
}

}  // namespace bench
