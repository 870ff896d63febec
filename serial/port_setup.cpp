#include "serial/port_setup.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "core/keyboard.h"
#include "core/keys.h"
#include "core/receive_event.h"
#include "core/system.h"
#include "screen/divider.h"
#include "screen/layout.h"
#include "screen/line_input.h"
#include "screen/screen_ops.h"
#include "serial/channel.h"
#include "serial/receive_display.h"
#include "settings/settings_file.h"

namespace serial {

namespace {

inline constexpr std::array<std::string_view, 6> BaudTexts = {"300",  "600",  "1200",
                                                              "2400", "4800", "9600"};
inline constexpr std::string_view EscapeHintText = " press <Esc> to quit";
inline constexpr std::string_view ConfirmText = " <Enter> TO CONFIRM or ANYTHING ELSE TO REVIEW";
inline constexpr std::string_view PowerUpText = " POWER-UP PX2950(S), PRESS RETURN";
inline constexpr std::string_view BaudRateSetText = " BAUD RATE SET";

// Once the port has been opened, the port and confirmation questions are asked again. The
// bar is redrawn before each, so scrolled lines keep it.
void redrawDividerIfOpened(System& system) {
    if (system.port.portOpened) screen::drawDivider(system);
}

// The number in the last two characters of a port name: leading digits, the rest ignored
// ("1:" of "COM1:" gives 1).
int comNumberOf(std::string_view portName) {
    std::string_view tail = portName.size() > 2 ? portName.substr(portName.size() - 2) : portName;
    int value = 0;
    for (char c : tail) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The port name at the head of an open string: everything up to its colon.
std::string_view portNameOf(std::string_view openString) {
    std::size_t colon = openString.find(':');
    return colon == std::string_view::npos ? openString : openString.substr(0, colon + 1);
}

void askPort(System& system) {
    std::string& portName = system.settings.portName;
    screen::writeText(system, " ENTER COM PORT #   (or just <Enter> for " + portName + ")");
    std::string answer = screen::readLine(system);
    if (answer == "1") portName = "COM1:";
    if (answer == "2") portName = "COM2:";
    screen::writeLine(system);
}

void askBaudRate(System& system) {
    std::string& baudText = system.settings.baudText;
    screen::writeText(system, " ENTER BAUD RATE    (or just <Enter> for " + baudText + ")");
    std::string answer = screen::readLine(system);
    for (std::string_view known : BaudTexts) {
        if (answer == known) baudText = answer;
    }
}

// The port is closed here, so the receive event is left alone, unlike openPrompt.
void showEscapeHint(System& system) {
    int row = screen::cursorRow(system);
    int column = screen::cursorColumn(system);
    screen::moveCursor(system, screen::PromptLineRow, 1);
    screen::setScrollRegion(system, screen::PromptLineRow, screen::PromptLineRow);
    screen::promptColors(system);
    screen::writeLine(system);
    screen::writeText(system, EscapeHintText);
    screen::setScrollRegion(system, screen::workTop, screen::workBottom);
    screen::workColors(system);
    screen::moveCursor(system, row, column);
}

void showOpenString(System& system) {
    screen::writeLine(system);
    screen::writeLine(system);
    screen::writeLine(system, " " + system.port.newOpenString);
    screen::writeLine(system);
    screen::writeLine(system, ConfirmText);
}

// The receive event of a port on, with the receive display as its handler.
void attachReceiveDisplay(System& system, int port) {
    core::receiveEvent(system, port, core::EventState::On);
    if (port == 1 || port == 2) system.events.receive[port - 1].handler = displayReceived;
}

// Leaving with KeyQuit reopens the current port. Before any confirmed set-up, that port
// would have no port number and no handler, so nothing it sends would be shown. It gets
// both here. portOpened stays clear: the next dialog still builds the open string from the
// values in memory, and the file keeps its settings.
void leaveDialog(System& system) {
    PortState& port = system.port;
    openPort(system, port.openString);
    if (port.portOpened) return;
    int inForce = comNumberOf(portNameOf(port.openString));
    if (inForce != 1 && inForce != 2) return;  // a port the machine lacks: nothing to show
    if (port.comNumber != 0 && port.comNumber != inForce)
        core::receiveEvent(system, port.comNumber, core::EventState::Off);
    port.comNumber = inForce;
    attachReceiveDisplay(system, inForce);
}

// Asks both questions and shows the open string until the operator confirms it with
// Enter. Returns false when the operator leaves with KeyQuit.
bool reviewUntilConfirmed(System& system) {
    for (;;) {
        redrawDividerIfOpened(system);
        askPort(system);
        redrawDividerIfOpened(system);
        askBaudRate(system);
        const settings::Settings& chosen = system.settings;
        system.port.newOpenString = chosen.portName + chosen.baudText + std::string(optionText);
        showEscapeHint(system);
        showOpenString(system);
        redrawDividerIfOpened(system);
        core::Key key = core::readKey(system);
        if (key == core::KeyQuit) return false;
        if (key == core::KeyEnter) return true;
    }
}

// Returns false when the operator leaves with KeyQuit; any other key goes on.
bool awaitPowerUp(System& system) {
    screen::writeLine(system);
    screen::writeLine(system, PowerUpText);
    redrawDividerIfOpened(system);
    return core::readKey(system) != core::KeyQuit;
}

void putInForce(System& system) {
    PortState& port = system.port;
    port.comNumber = comNumberOf(system.settings.portName);
    core::receiveEvent(system, port.comNumber, core::EventState::Off);
    port.openString = port.newOpenString;
    openPort(system, port.openString);
    attachReceiveDisplay(system, port.comNumber);
}

// 24-hour time rounded to the nearest second; past 23:59:59 it wraps to midnight.
platform::LocalTime roundedToSecond(platform::LocalTime time) {
    if (time.hundredths >= 50) ++time.second;
    time.hundredths = 0;
    time.minute += time.second / 60;
    time.second %= 60;
    time.hour += time.minute / 60;
    time.minute %= 60;
    time.hour %= 24;
    return time;
}

std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

void setUpPort(System& system) {
    PortState& port = system.port;
    closePort(system);
    for (int line = 0; line < 3; ++line) screen::writeLine(system);
    if (port.portOpened) {
        screen::drawDivider(system);
    } else {
        port.openString =
            system.settings.portName + system.settings.baudText + std::string(optionText);
    }

    if (!reviewUntilConfirmed(system) || !awaitPowerUp(system)) {
        leaveDialog(system);
        return;
    }
    screen::writeLine(system);
    redrawDividerIfOpened(system);

    putInForce(system);
    sendLine(system, "\r");  // the wake-up: two CRs on the wire
    screen::writeLine(system);
    screen::writeLine(system, BaudRateSetText);
    screen::writeLine(system);
    redrawDividerIfOpened(system);
    port.portOpened = true;
    settings::savePortSettings(system);
}

std::string dateCommandText(const platform::LocalTime& time) {
    return "D=" + twoDigits(time.month) + "/" + twoDigits(time.day) + "/" +
           twoDigits(time.year % 100);
}

std::string timeCommandText(const platform::LocalTime& time) {
    platform::LocalTime rounded = roundedToSecond(time);
    return "T=" + twoDigits(rounded.hour) + ":" + twoDigits(rounded.minute) + "." +
           twoDigits(rounded.second);
}

void sendDateCommand(System& system) {
    sendLine(system, dateCommandText(system.platform.localTime()));
    screen::writeLine(system, " DATE SET");
}

void sendTimeCommand(System& system) {
    sendLine(system, timeCommandText(system.platform.localTime()));
    screen::writeLine(system, " TIME SET");
}

}  // namespace serial
