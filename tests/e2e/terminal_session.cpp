/*
 * Runs a program or a function on a pseudo-terminal and lets a test act as the person in front of
 * it. start() forks the child and gives the parent the master end; pump() reads what the child
 * writes and hands it to takeOutput(), which keeps the raw bytes and feeds libvterm, whose screen
 * row() and cell() then read. Nothing reads in the background, so the screen advances only while a
 * wait or the destructor pumps. ControllerLine is a separate pseudo-terminal, reached by the other
 * side through a symbolic link.
 */
#include "tests/e2e/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace e2e {

namespace {

// A small, fixed environment: the program's look must not depend on the caller's.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes = {}) {
    std::vector<std::string> environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8",
                                            "LANG=C.UTF-8"};
    for (const char* name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    // "HOME=/tmp" replaces the entry, while a bare "HOME" only removes it: with no '=' the name is
    // the whole text, so the size test below fails and nothing is added.
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        std::erase_if(environment, [&](const std::string& entry) {
            // The '=' is part of the comparison, so changing PATH leaves a longer name that starts
            // with PATH alone.
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (change.size() > name.size()) environment.push_back(change);
    }
    return environment;
}

// The pointers borrow from the strings, so the vector passed in must outlive them unchanged. The
// null at the end is what execve needs to find the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

[[noreturn]] void runProgram(const std::string& program, const Launch& launch) {
    std::vector<std::string> environment = childEnvironment(launch.environment);
    std::vector<std::string> arguments = {program};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> envp = pointersTo(environment);
    std::vector<char*> argv = pointersTo(arguments);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only if execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent by the fork.
    _exit(127);
}

// Runs in the forked copy of the test process, so the environment is replaced in place. The
// function's result becomes the exit status; text it leaves in stdio buffers is lost, because
// _exit does not flush them.
[[noreturn]] void runFunction(const std::function<int()>& child) {
    clearenv();
    for (std::string entry : childEnvironment()) {
        std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    _exit(child());
}

// Follows the shell's convention for signals: death by SIGKILL (9) gives 137. Results for an ended
// child are never negative, which lets a negative exitStatus_ mean "not collected yet".
int statusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// A terminal may take only part of the bytes, so the rest is offered again. Any error but an
// interruption drops what is left.
void writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Gets the address of master_, not its value: it is registered before forkpty fills the descriptor
// in, and hangUp() changes it later.
void answerTerminalQuery(const char* bytes, std::size_t length, void* user) {
    writeAll(*static_cast<int*>(user), std::string_view(bytes, length));
}

}  // namespace

std::string utf8(char32_t c) {
    std::string text;
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // The euro sign, 0x20AC, becomes E2 82 AC: the top 4 bits, then 6 and 6.
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    return text;
}

TerminalSession::TerminalSession(const std::string& program, int rows, int columns)
    : TerminalSession(program, Launch{}, rows, columns) {}

TerminalSession::TerminalSession(const std::string& program, const Launch& launch, int rows,
                                 int columns)
    : rows_(rows), columns_(columns) {
    start([&] { runProgram(program, launch); }, launch.alternateScreen);
}

TerminalSession::TerminalSession(const std::function<int()>& child, int rows, int columns)
    : rows_(rows), columns_(columns) {
    start([&] { runFunction(child); });
}

void TerminalSession::start(const std::function<void()>& child, bool alternateScreen) {
    terminal_ = vterm_new(rows_, columns_);
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    callbacks_.settermprop = onTermProp;
    callbacks_.bell = onBell;
    // libvterm keeps `this`, and further down the address of master_, so the session must stay
    // where it is in memory. Registered before the reset so that properties announced by it reach
    // onTermProp().
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, alternateScreen ? 1 : 0);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(terminal_, answerTerminalQuery, &master_);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    std::fflush(nullptr);  // nothing buffered here may come out of the child
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        rlimit noCore{0, 0};  // a crash test leaves no core file behind
        setrlimit(RLIMIT_CORE, &noCore);
        child();
        _exit(127);
    }
}

TerminalSession::~TerminalSession() {
    // Once the status has been collected the process id may belong to another process, so it must
    // not be signalled.
    if (pid_ > 0 && exitStatus_ < 0) {
        // Asked to end first, so that it gives back what it holds (the port's lock file).
        kill(pid_, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + 2s;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            // Keeps draining the terminal, since a child blocked on writing to a full one could
            // not finish.
            pump(10ms);
        }
    }
    if (master_ >= 0) close(master_);
    vterm_free(terminal_);
}

void TerminalSession::hangUp() {
    // From here on pump() only sleeps, and the -1 below keeps the destructor from closing the
    // descriptor twice.
    reading = false;
    if (master_ >= 0) close(master_);
    master_ = -1;
}

void TerminalSession::type(std::string_view bytes) {
    writeAll(master_, bytes);
}

void TerminalSession::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator changes size before the program is told, so the redraw lands on a screen of the
    // new size.
    vterm_set_size(terminal_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void TerminalSession::signal(int number) {
    kill(pid_, number);
}

// Reads what the program wrote within `slice`; false once the program's side is closed.
bool TerminalSession::pump(std::chrono::milliseconds slice) {
    if (!reading) {
        // Still uses up the slice, so that the loops calling pump() do not spin.
        poll(nullptr, 0, static_cast<int>(slice.count()));
        return true;
    }
    pollfd entry{master_, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(slice.count())) <= 0) return true;
    char bytes[4096];
    ssize_t count = read(master_, bytes, sizeof bytes);
    // End of file or an error such as EIO, which Linux reports once the far end is closed, means
    // closed; an interrupted read does not.
    if (count <= 0) return count < 0 && errno == EINTR;
    takeOutput(std::string_view(bytes, static_cast<std::size_t>(count)));
    return true;
}

// The bytes typed that wait in the terminal's input queue, as its far end counts them.
bool TerminalSession::waitUntilTypedIsRead() {
    // O_NOCTTY keeps this terminal from becoming the test process's own controlling terminal.
    int far = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (far < 0) return false;
    bool read = waitUntil([&] {
        int waiting = 0;
        return ioctl(far, FIONREAD, &waiting) == 0 && waiting == 0;
    });
    close(far);
    return read;
}

void TerminalSession::takeOutput(std::string_view bytes) {
    output.append(bytes);
    // May call onTermProp(), onBell() and answerTerminalQuery() before it returns, so replies to
    // the program's queries go out from here.
    vterm_input_write(terminal_, bytes.data(), bytes.size());
}

bool TerminalSession::waitUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Asked once more after the close, as a condition that does not depend on output may have
        // come true meanwhile.
        if (!pump(20ms)) return done();
    }
    return true;
}

int TerminalSession::waitForExit() {
    if (exitStatus_ >= 0) return exitStatus_;
    auto deadline = std::chrono::steady_clock::now() + Patience;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        // exitStatus_ stays unset on a timeout, so a later call can wait again and the destructor
        // still ends the child.
        if (std::chrono::steady_clock::now() > deadline) return -1;
        pump(20ms);
    }
    exitStatus_ = statusOf(status);
    while (reading) {  // what it wrote before it ended
        pollfd entry{master_, POLLIN, 0};
        // pump() also returns true when nothing came, so this poll is what stops the loop once the
        // terminal is empty.
        if (poll(&entry, 1, 0) <= 0 || !pump(0ms)) break;
    }
    return exitStatus_;
}

// Rows and columns count from 1. A wide glyph adds its text once though it fills two cells, so a
// position in the result need not equal a column.
std::string TerminalSession::row(int number) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        VTermScreenCell c = cell(number, column);
        if (c.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
        if (c.chars[0] == 0) {
            text += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
            text += utf8(c.chars[i]);
    }
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the whole
    // text.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TerminalSession::screenText() const {
    std::string text;
    for (int number = 1; number <= rows_; ++number) text += row(number) + "\n";
    return text;
}

VTermScreenCell TerminalSession::cell(int row, int column) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
}

termios TerminalSession::modes() const {
    termios modes{};
    // On Linux, asking the master end gives the modes the program set on its own end.
    tcgetattr(master_, &modes);
    return modes;
}

int TerminalSession::onTermProp(VTermProp property, VTermValue* value, void* user) {
    auto* session = static_cast<TerminalSession*>(user);
    if (property == VTERM_PROP_ALTSCREEN) session->altScreen = value->boolean != 0;
    if (property == VTERM_PROP_CURSORVISIBLE) session->cursorVisible = value->boolean != 0;
    return 1;
}

int TerminalSession::onBell(void* user) {
    ++static_cast<TerminalSession*>(user)->bells;
    return 1;
}

ControllerLine::ControllerLine(const std::string& name) {
    // Non-blocking, so that received() can read until nothing is left and say() returns at once
    // when the line is full.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("cannot open a pseudo-terminal for the controller");
    }
    // Fails if the name already exists.
    if (symlink(ptsname(master_), name.c_str()) != 0) {
        throw std::runtime_error("cannot link the controller's line as " + name);
    }
}

std::size_t ControllerLine::unread() const {
    int count = 0;
    if (ioctl(master_, FIONREAD, &count) != 0) return 0;
    return static_cast<std::size_t>(count);
}

// May take only part of the bytes and does not retry, unlike writeAll(); the caller learns how
// many went out, with 0 for an error too.
std::size_t ControllerLine::say(std::string_view bytes) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

ControllerLine::~ControllerLine() {
    close(master_);
}

// Returns everything received since the start, not just the new bytes. The reference is to the
// member itself, so a later call can change the text behind it.
const std::string& ControllerLine::received() {
    char bytes[1024];
    for (;;) {
        ssize_t count = read(master_, bytes, sizeof bytes);
        if (count <= 0) break;
        received_.append(bytes, static_cast<std::size_t>(count));
    }
    return received_;
}

}  // namespace e2e
