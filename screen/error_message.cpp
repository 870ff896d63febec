#include "screen/error_message.h"

#include <string>
#include <utility>

#include "core/error_codes.h"
#include "core/errors.h"
#include "core/flag_raised.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "screen/layout.h"
#include "screen/number_text.h"
#include "screen/screen_ops.h"

namespace screen {

namespace {

inline constexpr std::string_view ContinueText = ".. press any key to continue";
inline constexpr char MessageMark = '!';

bool isFileCode(int code) {
    switch (code) {
        case core::FileNotOpen:
        case core::FileNotFound:
        case core::InputPastEnd:
        case core::IllegalFileName:
        case core::PathFileAccess:
        case core::PathNotFound: return true;
        default: return false;
    }
}

// The message, the work under way and the failing step's reason. On the way out there is
// room for what the prompt line cannot hold.
std::string endOfProgramMessage(const System& system, int code, std::string_view detail,
                                const char* situation) {
    std::string message = errorMessage(code);
    if (!system.errors.activity.empty()) message = system.errors.activity + ": " + message;
    message += " (error " + std::to_string(code) + ")";
    if (!detail.empty()) message.append(": ").append(detail);
    return message + situation;
}

// Where the cursor was before the message, so it goes back exactly. A wrap pending in the
// work area stays pending. A cursor above the work area (on row 1, right after the
// console's reset or a change of page) gets back its scroll region, the only one it can
// stand in.
struct CursorPlace {
    CursorState cursor;
    int scrollTop = workTop;
    int scrollBottom = workBottom;
};

CursorPlace cursorPlace(const System& system) {
    return {cursorState(system), system.console.scrollTop(), system.console.scrollBottom()};
}

// closePrompt, then the cursor as the message found it.
void closeMessage(System& system, const CursorPlace& place) {
    const core::ErrorState& errors = system.errors;
    const bool aboveWorkArea = place.cursor.row < workTop;
    closePrompt(system, aboveWorkArea ? workTop : errors.errorRow,
                aboveWorkArea ? 1 : errors.errorColumn);
    if (aboveWorkArea) setScrollRegion(system, place.scrollTop, place.scrollBottom);
    putCursorBack(system, place.cursor);
}

// The message as the log has it, with what the prompt line cannot hold.
void logMessage(System& system, int code, std::string_view detail) {
    platform::SessionLog* log = system.platform.sessionLog();
    if (log == nullptr) return;
    std::string line = errorMessage(code);
    if (!detail.empty()) line.append(" -- ").append(detail);
    log->writeLine(MessageMark, line);
}

}  // namespace

FailureContext::FailureContext(System& system, std::string activity)
    : system_(system), previous_(std::exchange(system.errors.activity, std::move(activity))) {}

FailureContext::~FailureContext() {
    system_.errors.activity = std::move(previous_);
}

std::string errorMessage(int code) {
    switch (code) {
        case core::IllegalFunctionCall: return "illegal function call";
        case core::SerialTimeout: return "serial port time-out";
        case core::FileNotOpen: return "file not open";
        case core::FileNotFound: return "file not found";
        case core::DeviceIoError: return "device I/O error";
        case core::InputPastEnd: return "input past end of file";
        case core::IllegalFileName: return "illegal filename";
        case core::PathFileAccess: return "path to filename not found";
        case core::PathNotFound: return "path not found";
        default: return "ERROR NUMBER " + signedNumber(code);
    }
}

void reportError(System& system, int code, std::string_view detail) {
    core::ErrorState& errors = system.errors;
    if (!errors.armed) throw core::FatalError{code, endOfProgramMessage(system, code, detail, "")};
    if (errors.atWork) {
        throw core::FatalError{
            code, endOfProgramMessage(system, code, detail, " while reporting an error")};
    }
    bool restart = false;
    {
        core::FlagRaised atWork(errors.atWork);  // until it returns or restarts
        beep(system);
        errors.restartNeeded = false;
        const CursorPlace place = cursorPlace(system);
        openPrompt(system, errors.errorRow, errors.errorColumn);
        if (isFileCode(code)) errors.lastFileError = code;
        if (code == core::DeviceIoError) errors.restartNeeded = true;
        writeText(system, errorMessage(code));
        writeText(system, ContinueText);
        logMessage(system, code, detail);
        // The operator answers; a requested switch waits for whatever reads a key next.
        core::Key key = core::readAnswerKey(system);
        closeMessage(system, place);
        restart = errors.restartNeeded || key == core::KeyQuit;
    }
    if (restart) throw core::Restart{};
}

}  // namespace screen
