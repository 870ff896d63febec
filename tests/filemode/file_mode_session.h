// A system ready for file mode, with instruction files written into its own directory.
#pragma once

#include <string>

#include "core/system.h"
#include "filemode/file_mode.h"
#include "screen/layout.h"
#include "tests/support/fake_platform.h"
#include "tests/support/mode_session.h"

namespace filetest {

// "L1\rL2\r...": a file of `count` numbered instructions.
inline std::string numberedLines(int count) {
    std::string text;
    for (int line = 1; line <= count; ++line) text += "L" + std::to_string(line) + "\r";
    return text;
}

struct FileModeSession : support::ModeSession {
    // One visit of file mode; true when it returned before the script was used up.
    bool visit() { return run(filemode::fileModeLoop); }

    std::string row(int number) const { return ModeSession::row(screen::FilePage, number); }

    // The part of a row left of the divider, trailing blanks removed.
    std::string left(int number) const {
        std::string text = support::rowText(system.console, screen::FilePage, number);
        text.resize(static_cast<std::size_t>(system.divider.column - 1));
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    std::uint8_t character(int rowNumber, int column) const {
        return system.console.cell(screen::FilePage, rowNumber, column).character;
    }

    // "O", the name and Enter.
    void typeOpen(const std::string& name) { platform.type("O").type(name + "\r"); }

    const std::string& wire() const { return platform.controller.wire; }
    int cursorRow() const { return system.console.cursorRow(); }
    int cursorColumn() const { return system.console.cursorColumn(); }
};

}  // namespace filetest
