// The include check (tools/check-includes.sh) on a copy of the system's folders: the tree
// as it is passes; an include planted against the floors or the kinds fails, naming the
// file and the header, and so does a named climb that the code no longer has; what the
// floors allow (a floor down, a records header or a model from below) passes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_platform.h"

namespace {

namespace fs = std::filesystem;

// The folders copied for each planted case; the copy holds nothing else of the project, so it has
// no tests folder.
const std::vector<std::string> SystemFolders = {"app",    "core",     "screen",   "settings",
                                                "serial", "terminal", "filemode", "platform"};

// The status stays -1 unless the script exited normally, which keeps it apart from the 0 and 1 the
// tests expect.
struct Verdict {
    int status = -1;
    std::string output;
};

// Runs the script on `root` through the shell. Its errors are merged into the output, so a test
// that expects empty output covers both streams. The path stands between single quotes and so must
// not contain one.
Verdict checkIncludes(const std::string& root) {
    const std::string command =
        "bash '" KORVEX_PROJECT_DIR "/tools/check-includes.sh' '" + root + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return {};
    Verdict verdict;
    char buffer[4096];
    // Reads until the script closes its end of the pipe, so that pclose does not cut off a script
    // that is still writing.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        verdict.output.append(buffer, got);
    const int status = pclose(pipe);
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return verdict;
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The stream is a temporary, closed at the end of the statement, so the content is in the file
// before the script reads it.
void write(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
}

// One change to one file of the copied tree and the verdict expected of it. Both flags matter: a
// failure can come from an added include or from a missing one.
struct Case {
    const char* label;
    std::string file;    // where the include is planted, or taken out
    std::string header;  // the header of the include
    bool takenOut;       // the include is taken out rather than planted
    bool passes;
};

class CheckIncludesTest : public ::testing::Test {
protected:
    // Each case on a fresh copy of the system's folders.
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            const fs::path root = fs::path(directory.path()) / "tree";
            // Clears the previous case's change, so that each verdict comes from a single edit. On
            // the first case there is nothing to remove, which is no error.
            fs::remove_all(root);
            fs::create_directories(root);
            for (const std::string& folder : SystemFolders)
                fs::copy(fs::path(KORVEX_PROJECT_DIR) / folder, root / folder,
                         fs::copy_options::recursive);
            // The whole line with its newline, so that taking it out leaves no empty line. The
            // search below needs exactly this spelling in the file.
            const std::string include = "#include \"" + c.header + "\"\n";
            std::string content = contentOf(root / c.file);
            if (c.takenOut) {
                const std::size_t at = content.find(include);
                // Without the include the case would test nothing. The assertion leaves
                // expectCases, so the cases after it do not run either.
                ASSERT_NE(at, std::string::npos) << c.file << " has no " << include;
                content.erase(at, include.size());
            } else {
                content += include;
            }
            write(root / c.file, content);

            const Verdict verdict = checkIncludes(root.string());
            // A failing case needs exactly 1: a script that bash cannot find ends with 127 and is
            // not mistaken for a rejected include.
            EXPECT_EQ(verdict.status, c.passes ? 0 : 1) << verdict.output;
            // The output is searched only in failing cases, where it has to name both the changed
            // file and the header.
            if (c.passes) continue;
            EXPECT_NE(verdict.output.find(c.file), std::string::npos) << verdict.output;
            EXPECT_NE(verdict.output.find(c.header), std::string::npos) << verdict.output;
        }
    }

    support::TempDirectory directory;
};

// Checks the project's own folders rather than a copy. The failing cases rest on this: since the
// unchanged tree passes, a failure there comes from the edit.
TEST_F(CheckIncludesTest, TheTreeAsItIsPasses) {
    const Verdict verdict = checkIncludes(KORVEX_PROJECT_DIR);
    EXPECT_EQ(verdict.status, 0) << verdict.output;
    EXPECT_EQ(verdict.output, "");
}

// The last two cases belong together. The same header, serial/channel.h, is rejected when added to
// core/keyboard.cpp and also when removed from core/events.cpp, so a named climb holds for one
// file and has to be in use.
TEST_F(CheckIncludesTest, AnOperationOfAFloorAboveFails) {
    expectCases({
        {"the event core calling the help windows", "core/keyboard.cpp", "screen/help.h", false,
         false},
        {"the screen calling the top", "screen/layout.cpp", "app/core.h", false, false},
        {"the settings calling the serial link, which calls them", "settings/color_editor.cpp",
         "serial/channel.h", false, false},
        {"terminal mode calling file mode, which calls it", "terminal/terminal_mode.cpp",
         "filemode/file_mode.h", false, false},
        {"a climb named for another file", "core/keyboard.cpp", "serial/channel.h", false, false},
        {"a named climb the code no longer has", "core/events.cpp", "serial/channel.h", true,
         false},
    });
}

// These includes are rejected for the kind of file or header involved. The last case names a
// header that lies in no folder of the copy.
TEST_F(CheckIncludesTest, TheKindsStillHold) {
    expectCases({
        {"the platform including the system", "platform/files.cpp", "core/error_codes.h", false,
         false},
        {"records including an operation", "serial/serial_state.h", "screen/layout.h", false,
         false},
        {"an operation's header including another folder's operations", "terminal/terminal_mode.h",
         "serial/channel.h", false, false},
        {"a model including records", "screen/shown_frame.h", "screen/screen_state.h", false,
         false},
        {"a header outside the system's folders", "screen/layout.cpp",
         "tests/support/fake_platform.h", false, false},
    });
}

// The counterpart of the failing cases: core/keyboard.cpp may include screen/console.h, a model,
// though screen/help.h from the same folder is rejected there. Without these cases a script that
// rejected every added include would go unnoticed.
TEST_F(CheckIncludesTest, WhatTheFloorsAllowPasses) {
    expectCases({
        {"an operation of a floor below", "filemode/file_mode.cpp", "screen/help.h", false, true},
        {"a records header from below", "core/events.cpp", "terminal/terminal_state.h", false,
         true},
        {"a model from below", "core/keyboard.cpp", "screen/console.h", false, true},
    });
}

}  // namespace
