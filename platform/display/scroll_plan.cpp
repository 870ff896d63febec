#include "platform/display/scroll_plan.h"

namespace platform {

namespace {

// A scroll is worth its few bytes once it saves this many cells.
constexpr int MinimumScrollGain = 8;
// The most scroll steps in a frame. Rows may move more than once (replies in two places).
constexpr int ScrollsPerFrame = 3;
// The most bands looked at in a frame. A frame with many rows alike has many.
constexpr int MaximumSeeds = 48;

struct Candidate {
    ScrollStep step;
    int gain = 0;  // cells that need no drawing after it
};

// For each row, the cells left to draw if it were blanked in its first cell's colours;
// counted when first needed.
class BlankCosts {
public:
    explicit BlankCosts(const std::array<TerminalCell, FrameCells>& wanted) : wanted_(wanted) {
        costs_.fill(Unknown);
    }

    int operator()(int row) {
        int& cost = costs_[static_cast<std::size_t>(row)];
        if (cost == Unknown) {
            const TerminalCell& first = wanted_[cellIndex(row, 0)];
            const TerminalCell blank{' ', first.foreground, first.background, false};
            cost = 0;
            for (int column = 0; column < FrameColumns; ++column)
                cost += wanted_[cellIndex(row, column)] == blank ? 0 : 1;
        }
        return cost;
    }

private:
    static constexpr int Unknown = -1;
    const std::array<TerminalCell, FrameCells>& wanted_;
    std::array<int, FrameRows> costs_{};
};

// The band that, moved up by some count, leaves the fewest cells to draw.
Candidate bestScroll(const ShownCells& shown, const std::array<TerminalCell, FrameCells>& wanted) {
    std::array<int, FrameRows> toDraw{};
    BlankCosts blankCost(wanted);
    int differing = 0;
    for (int row = 0; row < FrameRows; ++row) {
        const bool same = shown.rowShows(row, wanted, row);
        toDraw[static_cast<std::size_t>(row)] = same ? 0 : shown.cellsToDraw(row, wanted, row);
        differing += same ? 0 : 1;
    }
    Candidate best;
    if (differing < 2) return best;
    std::array<int, FrameRows> moved{};
    int seeds = 0;
    for (int top = 0; top < FrameRows - 1; ++top) {
        if (toDraw[static_cast<std::size_t>(top)] == 0) continue;
        // The rows a band found here moves exactly. A band starting among them is part of it.
        int exactUntil = top;
        for (int count = 1; top + count < FrameRows && seeds < MaximumSeeds; ++count) {
            if (!shown.rowShows(top + count, wanted, top)) continue;
            // A row that a blank would show costs nothing to draw, so it need not move.
            if (blankCost(top) == 0) break;
            ++seeds;
            for (int row = top; row + count < FrameRows; ++row) {
                const int cells = shown.cellsToDraw(row + count, wanted, row);
                moved[static_cast<std::size_t>(row)] = cells;
                if (cells == 0 && row == exactUntil + 1) exactUntil = row;
            }
            // The band's bottom row: rows top..bottom-count moved, the rest blanked.
            for (int bottom = top + count; bottom < FrameRows; ++bottom) {
                int gain = 0;
                for (int row = top; row <= bottom; ++row) {
                    const auto at = static_cast<std::size_t>(row);
                    gain += toDraw[at] - (row + count <= bottom ? moved[at] : blankCost(row));
                }
                if (gain > best.gain) best = {{top, bottom, count}, gain};
            }
        }
        top = exactUntil;
    }
    return best;
}

}  // namespace

std::vector<ScrollStep> planScrolls(const ShownCells& shown,
                                    const std::array<TerminalCell, FrameCells>& wanted,
                                    const ScrolledInBlank& blank) {
    std::vector<ScrollStep> steps;
    std::optional<ShownCells> after;  // what the terminal shows after the steps so far
    for (int turn = 0; turn < ScrollsPerFrame; ++turn) {
        const Candidate candidate = bestScroll(after ? *after : shown, wanted);
        if (candidate.gain < MinimumScrollGain) break;
        const ScrollStep& step = candidate.step;
        steps.push_back(step);
        if (!after) after = shown;
        after->scrollUp(step.top, step.bottom, step.count, blank(incomingCell(wanted, step)));
    }
    return steps;
}

const TerminalCell& incomingCell(const std::array<TerminalCell, FrameCells>& wanted,
                                 const ScrollStep& step) {
    return wanted[cellIndex(step.bottom - step.count + 1, 0)];
}

}  // namespace platform
