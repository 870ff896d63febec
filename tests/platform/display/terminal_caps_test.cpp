// The terminal facts the renderer and the painter act on, decided once from an entry:
// whether writing the last cell scrolls, whether autowrap goes off, whether a character
// can be inserted, whether sgr0 ends the alternate set, whether the cursor may move in
// attributes, the plain pen; and the controls' padding dropped.
#include "platform/display/terminal_caps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using platform::TerminalCaps;

std::string factsOf(const TerminalCaps& caps) {
    std::string facts;
    const auto add = [&](bool holds, const char* fact) {
        if (holds) facts += (facts.empty() ? "" : ", ") + std::string(fact);
    };
    add(caps.lastCellScrolls(), "the last cell scrolls");
    add(caps.autowrapSwitchedOff(), "autowrap off");
    add(caps.canInsertCharacter(), "inserts");
    add(caps.resetEndsGraphics(), "sgr0 ends the graphics set");
    add(caps.moveInAttributes, "moves in attributes");
    return facts;
}

void noXenl(TerminalCaps& caps) {
    caps.wrapGlitch = false;
}

struct Case {
    const char* label;
    const char* term;
    std::function<void(TerminalCaps&)> change;  // a terminal the entry does not describe
    const char* facts;
    const char* plainPen;
};

const Case Cases[] = {
    {"xterm-256color: the last column waits for the next character", "xterm-256color", nullptr,
     "inserts, sgr0 ends the graphics set, moves in attributes", "\x1b(B\x1b[m"},
    {"ansi: the last column moves on at once, no rmam to stop it", "ansi", nullptr,
     "the last cell scrolls, inserts, moves in attributes", "\x1b[0;10m"},
    {"vt100: no insertion; its sgr0 shifts the graphics set out", "vt100", nullptr,
     "sgr0 ends the graphics set, moves in attributes", "\x1b[m\x0f"},
    {"mach: no msgr, no insertion, the last column moves on at once", "mach", nullptr,
     "the last cell scrolls", "\x1b[0m"},
    {"xterm-256color without xenl: autowrap off while the screen is ours", "xterm-256color", noXenl,
     "autowrap off, inserts, sgr0 ends the graphics set, moves in attributes", "\x1b(B\x1b[m"},
    {"xterm-256color without xenl and rmam: the last cell scrolls", "xterm-256color",
     [](TerminalCaps& caps) {
         noXenl(caps);
         caps.autowrapOff.clear();
     },
     "the last cell scrolls, inserts, sgr0 ends the graphics set, moves in attributes",
     "\x1b(B\x1b[m"},
    {"no automatic margins: nothing wraps", "ansi",
     [](TerminalCaps& caps) { caps.autoMargins = false; }, "inserts, moves in attributes",
     "\x1b[0;10m"},
    {"insert mode alone inserts", "xterm-256color",
     [](TerminalCaps& caps) {
         caps.insertCharacter.clear();
         caps.insertCharacters.clear();
     },
     "inserts, sgr0 ends the graphics set, moves in attributes", "\x1b(B\x1b[m"},
    {"colours by setf and setb: op after sgr0", "ansi",
     [](TerminalCaps& caps) {
         caps.pcColorOrder = true;
         caps.originalPair = "\x1b[39;49m";
     },
     "the last cell scrolls, inserts, moves in attributes", "\x1b[0;10m\x1b[39;49m"},
    {"no colours at all: sgr0 alone", "vt100",
     [](TerminalCaps& caps) {
         caps.pcColorOrder = true;
         caps.originalPair = "\x1b[39;49m";
     },
     "sgr0 ends the graphics set, moves in attributes", "\x1b[m\x0f"},
};

TEST(TerminalCaps, DecidesEachFactOfTheTerminalOnce) {
    for (const Case& c : Cases) {
        TerminalCaps caps;
        ASSERT_TRUE(platform::loadTerminalCaps(c.term, caps)) << c.term;
        if (c.change) c.change(caps);
        EXPECT_EQ(factsOf(caps), c.facts) << c.label;
        EXPECT_EQ(platform::plainPen(caps), c.plainPen) << c.label;
    }
}

// The padding marks go, before any formatting; what looks like one but is not stays.
TEST(TerminalCaps, DropsThePaddingMarks) {
    struct Padded {
        const char* control;
        const char* sent;
    };
    for (Padded p :
         {Padded{"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"}, Padded{"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
          Padded{"$<5*/>\x1b[L", "\x1b[L"}, Padded{"a$b", "a$b"}, Padded{"$<", "$<"}}) {
        EXPECT_EQ(platform::withoutPadding(p.control), p.sent) << p.control;
    }
    TerminalCaps caps;
    ASSERT_TRUE(platform::loadTerminalCaps("vt100", caps));
    EXPECT_EQ(caps.clearScreen, "\x1b[H\x1b[J");  // vt100's entry pads it: $<50>
}

}  // namespace
