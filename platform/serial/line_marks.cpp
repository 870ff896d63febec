#include "platform/serial/line_marks.h"

namespace platform {

namespace {

inline constexpr char Ff = '\xFF';

}  // namespace

bool LineMarkDecoder::decode(std::string_view marked, std::string& data) {
    bool condition = false;
    for (std::size_t next = 0; next < marked.size(); ++next) {
        const char byte = marked[next];
        switch (state_) {
            case State::Data: {
                // The bytes up to the next 0xFF are data: taken in one piece.
                const std::size_t ff = marked.find(Ff, next);
                const std::size_t end = ff == std::string_view::npos ? marked.size() : ff;
                data.append(marked.data() + next, end - next);
                next = end;
                if (ff != std::string_view::npos) state_ = State::AfterFf;
                break;
            }
            case State::AfterFf:
                if (byte == '\0') {
                    state_ = State::AfterFf00;
                    break;
                }
                // 0xFF 0xFF is a real 0xFF. The driver never marks anything else this way;
                // should it, both bytes are kept rather than lost.
                data.push_back(Ff);
                if (byte != Ff) data.push_back(byte);
                state_ = State::Data;
                break;
            case State::AfterFf00:
                condition = true;
                state_ = State::Data;
                break;
        }
    }
    return condition;
}

}  // namespace platform
