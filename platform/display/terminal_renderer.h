// Draws frames of the PC text screen in the program's terminal, through its terminfo
// entry. What goes out is the painter's (platform/display/frame_painter.h), in one write per
// frame; glyphs and colours are as platform/display/glyph_set.h and looks.h say, and
// blinking cells blink.
//
// A terminal smaller than 80 x 25 shows a notice of the size needed, and how to get it,
// until it is large enough. Keys typed meanwhile are not the console's (see showingNotice).
//
// The renderer owns the terminal from construction until stop() or destruction: the
// alternate screen, raw key input, autowrap (off where the caps say so), the scroll
// region, attributes and cursor. stop() gives them back and leaves the screen cleared,
// with the cursor at its top-left.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/display/terminal_frame.h"

namespace platform {

class TerminalRenderer {
public:
    // Takes over the terminal on standard input and output. Throws std::runtime_error when
    // they are not a terminal, or TERM names none that can be driven (unset, dumb, no
    // terminfo entry); the message names TERM and a value that works.
    TerminalRenderer();
    ~TerminalRenderer();
    TerminalRenderer(const TerminalRenderer&) = delete;
    TerminalRenderer& operator=(const TerminalRenderer&) = delete;

    // Draws one frame in one write: the changed cells, the cursor, and a bell for each bell
    // rung since the last frame (a handful at most). Does nothing once stopped.
    void draw(const TerminalFrame& frame);

    // Reads the terminal's new size; the next draw repaints everything.
    void resize();

    // True while the size notice is on the terminal instead of the screen: from when it is
    // drawn until a frame is drawn again, through any resize in between. Keys typed
    // meanwhile were typed blind and must not be acted on.
    bool showingNotice() const;

    // Gives the terminal back (restoreSequence(), then the key modes): attributes,
    // character set, scroll region, cursor, a cleared screen, the main screen. Safe to
    // call more than once.
    void stop();

    // Job control. suspend() gives the terminal back as stop() does, before the program
    // stops. resume() takes it again (key modes, alternate screen) and draws the last frame
    // whole at the current size. redraw() is for a stop that gave nothing back (SIGSTOP):
    // it sets the key modes again and draws the last frame whole, since anything may have
    // been written to the terminal meanwhile.
    void suspend();
    void resume();
    void redraw();
    bool suspended() const;

    // What a crash handler writes to put the terminal back (it changes with the size),
    // and the terminal modes it restores.
    const std::string& restoreSequence() const;
    const termios& originalModes() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
