// Draws frames of the PC text screen in the terminal the program runs in, driven through
// its terminfo entry. The 80 x 25 screen sits at the terminal's top-left corner; whatever
// lies beyond it is painted in the border colour. Code page 437 is drawn as Unicode
// (UTF-8) in a UTF-8 locale, else in ASCII and the terminal's alternate character set
// (platform/display/glyph_set.h); PC colours go to the terminal's 16 colours in PC order (with
// fewer than 16, the bright forms are the dark ones in bold; without colours, see
// platform/display/looks.h); blinking cells blink. A terminal smaller than 80 x 25 shows a notice
// of the size needed, and how to get it, until it is made large enough; what is typed meanwhile is
// not the console's (see showingNotice).
//
// Each frame goes out in one write of only what changed (see FramePainter): rows that
// moved up are scrolled by the terminal, the pen is left as the last cell needed it. The
// renderer owns the terminal from construction until stop() (or destruction): the
// alternate screen, raw key input, autowrap (switched off where the caps say so), the
// scroll region, attributes and cursor are given back there, and the screen is left
// cleared with the cursor at its top-left.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/display/terminal_frame.h"

namespace platform {

class TerminalRenderer {
public:
    // Takes over the terminal on standard input and output. Throws std::runtime_error
    // when they are no terminal, or TERM names none that can be driven (unset, dumb, no
    // terminfo entry); the message names TERM and a value that works.
    TerminalRenderer();
    ~TerminalRenderer();
    TerminalRenderer(const TerminalRenderer&) = delete;
    TerminalRenderer& operator=(const TerminalRenderer&) = delete;

    // Pushes one frame: the changed cells, the cursor and a bell for each bell rung since
    // the last frame (a handful at most), in one write. Does nothing once stopped.
    void draw(const TerminalFrame& frame);

    // Takes the terminal's new size; the next draw repaints everything.
    void resize();

    // The size notice stands on the terminal in place of the screen: from its drawing
    // until a frame is drawn again, a resize in between included. Keys typed meanwhile
    // were typed blind and are not to be acted on.
    bool showingNotice() const;

    // Gives the terminal back (restoreSequence(), then the key modes): attributes,
    // character set, scroll region, cursor, the screen cleared, main screen. Safe to call
    // more than once.
    void stop();

    // Job control. suspend() gives the terminal back as stop() does, for the program to
    // stop; resume() takes it again (key modes, the alternate screen) and draws the last
    // frame whole at the terminal's size now. redraw() is for a stop that gave nothing
    // back (SIGSTOP): the key modes taken again and the last frame drawn whole, since
    // anything may have been written on the terminal meanwhile.
    void suspend();
    void resume();
    void redraw();
    bool suspended() const;

    // What a crash handler writes to put the terminal back (it changes with the size),
    // and the modes it restores.
    const std::string& restoreSequence() const;
    const termios& originalModes() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
