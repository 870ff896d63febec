#include "platform/line_marks.h"

namespace platform {

namespace {

inline constexpr char Ff = '\xFF';

}  // namespace

bool LineMarkDecoder::decode(std::string_view marked, std::string& data) {
    bool condition = false;
    for (char byte : marked) {
        switch (state_) {
            case State::Data:
                if (byte == Ff) {
                    state_ = State::AfterFf;
                } else {
                    data.push_back(byte);
                }
                break;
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
