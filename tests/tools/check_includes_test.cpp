// The include check (tools/check-includes.sh) on a copy of the system's folders: the tree
// as it is passes; an include planted against the floors, the kinds or the platform's
// rooms fails, naming the file and the header, also in a sub-folder; what the floors and
// the rooms allow (a floor or a room down, a model from below, the platform's interface
// from a room) passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"
#include "tests/support/shell_command.h"

namespace {

namespace fs = std::filesystem;

// The folders copied for each planted case.
const std::vector<std::string> SystemFolders = {"app",    "core",     "screen",   "settings",
                                                "serial", "terminal", "filemode", "platform"};

using Verdict = support::CommandResult;

// The project's own script is run and given the tree to check as its argument, so a copy needs no
// script of its own. Error output is merged in because the tests search it as well. `root` stands
// in single quotes: it may hold spaces but no single quote.
Verdict checkIncludes(const std::string& root) {
    return support::runCommand("bash '" KORVEX_PROJECT_DIR "/tools/check-includes.sh' '" + root +
                               "' 2>&1");
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Replaces the whole content, so a caller that wants to add to a file must pass the old content
// along.
void write(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

// Both paths are relative to the root of the tree, and `header` is also the text between the
// quotes of the include.
struct Case {
    const char* label;
    std::string file;    // where the include is planted; planted itself when missing
    std::string header;  // the header of the include; planted empty when missing
    bool passes;
};

class CheckIncludesTest : public ::testing::Test {
protected:
    // Each case on a fresh copy of the system's folders.
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const fs::path root = fs::path(directory.path()) / "tree";
            // Without this, the files and includes planted by an earlier case would still be there
            // and could decide the verdict of this one.
            fs::remove_all(root);
            fs::create_directories(root);
            for (const std::string& folder : SystemFolders)
                fs::copy(fs::path(KORVEX_PROJECT_DIR) / folder, root / folder,
                         fs::copy_options::recursive);
            // Only a missing file is written, so one that the tree already has keeps its content.
            // An empty header is enough, since the include only has to name a file that exists.
            for (const fs::path& planted : {root / c.file, root / c.header}) {
                fs::create_directories(planted.parent_path());
                if (!fs::exists(planted)) write(planted, "");
            }
            // Added after the existing content: in the first floor case core/keyboard.cpp keeps
            // its own includes and ends with one of screen/help.h.
            const std::string include = "#include \"" + c.header + "\"\n";
            write(root / c.file, contentOf(root / c.file) + include);

            const Verdict verdict = checkIncludes(root.string());
            // A refusal must be exactly 1, so a script that bash cannot find, which ends with 127,
            // does not count as one.
            EXPECT_EQ(verdict.status, c.passes ? 0 : 1) << verdict.output;
            if (c.passes) continue;
            // Both names are looked for, so a refusal over some other file does not pass for this
            // one.
            EXPECT_NE(verdict.output.find(c.file), std::string::npos) << verdict.output;
            EXPECT_NE(verdict.output.find(c.header), std::string::npos) << verdict.output;
        }
    }

    // Googletest makes a new fixture for each test, so each test has a directory of its own, while
    // the cases within a test share it.
    support::TempDirectory directory;
};

// Checks the project itself rather than a copy. Passing also means printing nothing, on the error
// output either.
TEST_F(CheckIncludesTest, TheTreeAsItIsPasses) {
    const Verdict verdict = checkIncludes(KORVEX_PROJECT_DIR);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_EQ(verdict.output, "");
}

// The last case plants a new folder inside serial, so the check has to look deeper than the files
// directly in a system folder.
TEST_F(CheckIncludesTest, AnOperationOrARecordOfAFloorAboveFails) {
    expectCases({
        {"the event core calling the help windows", "core/keyboard.cpp", "screen/help.h", false},
        {"the screen calling the top", "screen/layout.cpp", "app/core.h", false},
        {"the settings calling the serial link, which calls them", "settings/color_editor.cpp",
         "serial/channel.h", false},
        {"terminal mode calling file mode, which calls it", "terminal/terminal_mode.cpp",
         "filemode/file_mode.h", false},
        {"the event core taking in the serial link", "core/events.cpp", "serial/channel.h", false},
        {"the event core reporting an error", "core/keyboard.cpp", "screen/error_message.h", false},
        {"the screen reading the settings' records", "screen/layout.h", "settings/settings_state.h",
         false},
        {"the event core reading terminal mode's records", "core/events.cpp",
         "terminal/terminal_state.h", false},
        {"a file in a sub-folder", "serial/planted/planted.cpp", "app/core.h", false},
    });
}

// The rooms are the platform's sub-folders, planted here where the tree has none yet.
TEST_F(CheckIncludesTest, ARoomIncludesOnlyTheRoomsBelowItAndTheInterface) {
    // The rooms files and keyboard are tried in both directions: files including keyboard fails,
    // keyboard including files passes, which pins down their order. Likewise platform/platform.h
    // is refused to platform/planted but allowed to platform/files, so it is the including folder
    // that decides.
    expectCases({
        {"a room including a room above it", "platform/files/planted.cpp",
         "platform/keyboard/planted.h", false},
        {"a room including the wiring", "platform/files/planted.cpp", "platform/real_platform.h",
         false},
        {"a sub-folder that is no room", "platform/planted/planted.cpp", "platform/platform.h",
         false},
        {"a room including a room below it", "platform/keyboard/planted.cpp",
         "platform/files/planted.h", true},
        {"a room including its own", "platform/display/planted.cpp", "platform/display/planted.h",
         true},
        {"a room including the interface", "platform/files/planted.cpp", "platform/platform.h",
         true},
        {"the wiring including a room", "platform/real_platform.cpp", "platform/files/planted.h",
         true},
    });
}

// In the last case the tests folder is not among those copied, so its header is planted empty.
TEST_F(CheckIncludesTest, TheKindsStillHold) {
    expectCases({
        {"the platform including the system", "platform/files/files.cpp", "core/error_codes.h",
         false},
        {"records including an operation", "serial/serial_state.h", "screen/layout.h", false},
        {"an operation's header including another folder's operations", "terminal/terminal_mode.h",
         "serial/channel.h", false},
        {"a model including records", "screen/shown_frame.h", "screen/screen_state.h", false},
        {"a header outside the system's folders", "screen/layout.cpp",
         "tests/support/fake_platform.h", false},
    });
}

// The counterpart of the refusals above: screen/help.h is refused to core/keyboard.cpp but allowed
// to filemode/file_mode.cpp, and core/keyboard.cpp may take screen/console.h from the same folder
// because that is a model.
TEST_F(CheckIncludesTest, WhatTheFloorsAllowPasses) {
    expectCases({
        {"an operation of a floor below", "filemode/file_mode.cpp", "screen/help.h", true},
        {"records of a floor below", "serial/channel.cpp", "screen/screen_state.h", true},
        {"a model from below", "core/keyboard.cpp", "screen/console.h", true},
    });
}

}  // namespace
