// Runs a program in a pseudo-terminal and reads what it draws back through a terminal
// emulator (libvterm), as a person at that terminal would see it. Also a stand-in for
// the controller: a pseudo-terminal whose far end the program opens as a serial port.
#pragma once

#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// How long any awaited screen or exit may take before the test gives up on it.
inline constexpr std::chrono::milliseconds Patience = 15s;

// What a program is started with besides its name.
struct Launch {
    std::vector<std::string> arguments;
    // Changes to the session's environment: "NAME=value" sets NAME, "NAME" alone unsets it.
    std::vector<std::string> environment;
    // False: a terminal that ignores the switch to the alternate screen and back, as GNU
    // screen does with its altscreen off.
    bool alternateScreen = true;
};

class TerminalSession {
public:
    // Starts `program` with no arguments in the current directory, on a terminal of this
    // size of type xterm-256color in a UTF-8 locale.
    TerminalSession(const std::string& program, int rows, int columns);
    TerminalSession(const std::string& program, const Launch& launch, int rows, int columns);
    // Runs `child` in a forked copy of this process instead, in the same environment;
    // its result is the exit status.
    TerminalSession(const std::function<int()>& child, int rows, int columns);
    ~TerminalSession();  // ends the program if it still runs: SIGTERM, after 2 s SIGKILL
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    void type(std::string_view bytes);
    // Changes the terminal's size; the program gets SIGWINCH.
    void resize(int rows, int columns);
    void signal(int number);
    // Closes the terminal's far end, as a window closed: the kernel hangs the program's
    // terminal up (SIGHUP). Nothing is read from it afterwards.
    void hangUp();
    int pid() const { return pid_; }  // the program's process id

    // Waits until the program has read everything typed so far; false when Patience ran
    // out first.
    bool waitUntilTypedIsRead();

    // For a caller that waits on more than the program: the descriptor on which the
    // program's output arrives, and what the caller read there, taken as if read here.
    int outputDescriptor() const { return master_; }
    void takeOutput(std::string_view bytes);

    // Reads the program's output until `done` holds; false when Patience ran out first.
    bool waitUntil(const std::function<bool()>& done);
    bool waitForText(std::string_view text) {
        return waitUntil([&] { return screenText().find(text) != std::string::npos; });
    }

    // Waits for the program to end: its exit status, or 128 + the signal that killed
    // it, or -1 when it did not end in time.
    int waitForExit();

    // A row of the screen (from 1) as UTF-8, trailing blanks removed; all rows, one per line.
    std::string row(int number) const;
    std::string screenText() const;
    VTermScreenCell cell(int row, int column) const;  // from 1
    VTermState* state() const { return vterm_obtain_state(terminal_); }
    // The line discipline's modes of the terminal, as the program left them.
    termios modes() const;

    // False: the program's output is left unread, as by a terminal that has stopped
    // taking it; the waits then only let time pass.
    bool reading = true;

    bool altScreen = false;
    bool cursorVisible = true;
    int bells = 0;
    std::string output;  // every byte the program wrote

private:
    void start(const std::function<void()>& child, bool alternateScreen = true);
    bool pump(std::chrono::milliseconds slice);
    static int onTermProp(VTermProp property, VTermValue* value, void* user);
    static int onBell(void* user);

    int rows_, columns_;
    int master_ = -1;
    int pid_ = -1;
    int exitStatus_ = -1;
    VTerm* terminal_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
};

// The line to a controller: a pseudo-terminal linked as `name` in the current directory.
class ControllerLine {
public:
    explicit ControllerLine(const std::string& name);
    ~ControllerLine();
    ControllerLine(const ControllerLine&) = delete;
    ControllerLine& operator=(const ControllerLine&) = delete;

    // Everything the program has sent so far.
    const std::string& received();
    // What the program has sent that received() has not read yet.
    std::size_t unread() const;
    // The controller sends these bytes, as many as the line takes now; returns how many.
    std::size_t say(std::string_view bytes);
    int descriptor() const { return master_; }  // the controller's end of the line

private:
    int master_ = -1;
    std::string received_;
};

// A UTF-8 text of one code point.
std::string utf8(char32_t codePoint);

}  // namespace e2e
