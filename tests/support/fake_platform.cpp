/*
 * Drives the program under test from a script and records what it does, in place of a real
 * terminal, serial line and disk sync. Keys and actions are queued first; wait() then releases one
 * step per call, a key going into available_ for takeKeys() to deliver and an action running on
 * the spot. The serial device and the platform share one controller: sent bytes land in its wire,
 * replies gather in outgoing until receive() collects them, and wait() looks there before it
 * touches the script. The temporary directory is also the working directory while it lives, so
 * relative file names resolve inside it.
 */
#include "tests/support/fake_platform.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace support {

namespace {

// The device the system holds; it forwards to the controller that the test owns.
class SimulatedDevice : public platform::SerialDevice {
public:
    explicit SimulatedDevice(SimulatedController& controller) : controller_(controller) {
        controller_.open = true;
    }
    ~SimulatedDevice() override { controller_.open = false; }

    // A sendFault rejects everything before a byte reaches the wire. With cutAfter set, only that
    // many bytes get out and no reply is made: cutAfter 3 on "ATDT\r" leaves "ATD" on the wire and
    // reports 3.
    platform::SerialStatus send(std::string_view bytes, int, int) override {
        if (controller_.sendFault != platform::SerialFault::None) return {controller_.sendFault, 0};
        if (controller_.cutAfter) {
            const std::size_t out = std::min(*controller_.cutAfter, bytes.size());
            controller_.wire.append(bytes.substr(0, out));
            const int error =
                controller_.cutFault == platform::SerialFault::Abandoned ? EINTR : ETIMEDOUT;
            return {controller_.cutFault, error, out};
        }
        for (char byte : bytes) {
            controller_.wire.push_back(byte);
            if (byte == '\r') {
                // The reply sees the line without its '\r'. partial_ outlives the call, so a
                // command sent in several pieces is still answered as one.
                if (controller_.reply)
                    controller_.outgoing += controller_.reply(controller_.partial_);
                controller_.partial_.clear();
            } else {
                controller_.partial_.push_back(byte);
            }
        }
        return {};
    }

    void drain(int, int) override {}

    // Takes one flood and one piece per call, so a test can spread input over several reads. Bytes
    // are appended before the fault is looked at, so what arrived ahead of a hang-up is still
    // delivered.
    platform::SerialStatus receive(std::string& received) override {
        received += controller_.outgoing;
        controller_.outgoing.clear();
        if (controller_.floodReceives > 0) {
            --controller_.floodReceives;
            received += controller_.flood;
        }
        if (!controller_.pieces.empty()) {
            received += controller_.pieces.front();
            controller_.pieces.pop_front();
        }
        if (controller_.hungUp) return {platform::SerialFault::DeviceGone, 0};
        // The exchange makes this fault fire once; the next receive reports None again.
        return {std::exchange(controller_.faultOnNextReceive, platform::SerialFault::None), 0};
    }

    int waitDescriptor() const override { return -1; }

private:
    SimulatedController& controller_;
};

}  // namespace

FakePlatform::FakePlatform() {
    clock = platform::LocalTime{1994, 3, 7, 14, 5, 9, 0};
}

FakePlatform& FakePlatform::type(std::string_view characters) {
    for (char c : characters) script_.emplace_back(std::string(1, c));
    return *this;
}

// The whole string is one step and reaches the program as one key, whereas type() makes a step of
// each character.
FakePlatform& FakePlatform::press(std::string_view key) {
    script_.emplace_back(std::string(key));
    return *this;
}

FakePlatform& FakePlatform::then(std::function<void()> action) {
    script_.emplace_back(std::move(action));
    return *this;
}

void FakePlatform::takeKeys(const platform::KeySink& deliver) {
    while (!available_.empty()) {
        std::string key = std::move(available_.front());
        available_.pop_front();
        typingPausedNow = false;
        deliver(std::move(key));
    }
}

void FakePlatform::present(const platform::TerminalFrame& frame) {
    ++frames;
    heldFrameDue_ = false;
    // Noting the wire size and wait count with the frame lets a test tell what had been sent when
    // it was shown. Only the last 32 frames are kept, while the frames counter goes on.
    shown.push_back({frame, controller.wire.size(), waits});
    if (shown.size() > 32) shown.pop_front();
    if (onFrame) onFrame(frame);
}

void FakePlatform::wait(const platform::SerialDevice*, bool frameHeld) {
    ++waits;
    typingPausedNow = true;
    if (frameHeld) {
        ++heldWaits;
        heldFrameDue_ = true;
    }
    // Pending keys or serial input end the wait without using up a step, so the program handles
    // these before the script moves on.
    if (!available_.empty()) return;
    if (controller.open && (!controller.outgoing.empty() ||
                            controller.faultOnNextReceive != platform::SerialFault::None ||
                            controller.floodReceives > 0 || !controller.pieces.empty()))
        return;
    if (script_.empty()) throw ScriptEnded{};
    log.pause();
    // The step leaves the script before it runs, so steps added by its action queue behind those
    // still waiting.
    Step step = std::move(script_.front());
    script_.pop_front();
    if (auto* key = std::get_if<std::string>(&step)) {
        available_.push_back(std::move(*key));
    } else {
        std::get<std::function<void()>>(step)();
    }
}

platform::SerialStatus FakePlatform::openSerial(const platform::SerialSettings& settings,
                                                std::unique_ptr<platform::SerialDevice>& device) {
    // A refused open is not recorded in opens and leaves hungUp as it was.
    if (openFault != platform::SerialFault::None) return {openFault, openError};
    opens.push_back(settings);
    controller.hungUp = false;
    device = std::make_unique<SimulatedDevice>(controller);
    return {};
}

// Records the file's first 4096 bytes at the moment of the sync, also when syncFault makes the
// sync fail.
platform::FileStatus FakePlatform::syncFile(const platform::FileHandle& file) {
    std::string bytes(4096, '\0');
    std::size_t got = 0;
    platform::readAt(file, 0, bytes, got);
    bytes.resize(got);
    synced.push_back(std::move(bytes));
    return syncFault;
}

platform::SerialPortFacts FakePlatform::serialPortFacts(int portNumber) {
    ++portLookups;
    if (portNumber != 1 && portNumber != 2) return {};
    return portFacts[static_cast<std::size_t>(portNumber - 1)];
}

void FakeSessionLog::writeLine(char mark, std::string_view text) {
    lines.push_back(std::string(1, mark) + " " + std::string(text));
}

void FakeSessionLog::startQuietTimer(int ms) {
    quietMs = ms;
    quietRuns_ = true;
    pausedSinceStart_ = false;
}

std::string rowText(const screen::Console& console, int page, int row) {
    std::string text;
    for (int column = 1; column <= screen::Columns; ++column)
        text.push_back(static_cast<char>(console.cell(page, row, column).character));
    return text;
}

std::string trimmedRow(const screen::Console& console, int page, int row) {
    std::string text = rowText(console, page, row);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern, which is why path_ is set only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Undo a read-only mode a test may have set, so that everything can be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(std::filesystem::path(path_) / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, the same as an empty one. Names are resolved against
// path_, so this works after a test has changed directory.
std::string TempDirectory::read(const std::string& name) const {
    std::ifstream in(std::filesystem::path(path_) / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace support
