/*
 * Turns the byte stream into numbered exchanges and does no input or output itself. receive()
 * gathers bytes in partial_ until a CR, so an instruction may arrive in pieces; answer() then
 * counts it, and the count picks the reply, the queued sends and the hang-up.
 */
#include "tools/controller_sim/controller.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace sim {

std::string visible(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        auto code = static_cast<unsigned char>(c);
        if (code >= 32 && code <= 126) {
            text.push_back(c);
        } else {
            text += {'<', Digits[code / 16], Digits[code % 16], '>'};
        }
    }
    return text;
}

std::vector<Exchange> Controller::receive(std::string_view bytes) {
    std::vector<Exchange> exchanges;
    for (char c : bytes) {
        partial_.push_back(c);
        // The CR is still part of the instruction, and partial_ is left empty for the next one.
        if (c == '\r') exchanges.push_back(answer(std::exchange(partial_, {})));
    }
    return exchanges;
}

std::string Controller::replyTo(const std::string& instruction) const {
    if (options_.echo) return instruction.substr(0, instruction.size() - 1);
    if (options_.replies.empty()) return "OK";
    // count_ is already raised, hence the - 1: with two replies, instructions 1, 2 and 3 take
    // indexes 0, 1 and 1.
    std::size_t index =
        std::min<std::size_t>(static_cast<std::size_t>(count_ - 1), options_.replies.size() - 1);
    return options_.replies[index];
}

Exchange Controller::answer(std::string instruction) {
    Exchange exchange;
    exchange.number = ++count_;
    if (!options_.silent) {
        exchange.answer = replyTo(instruction) + "\r\n";
        exchange.shown.push_back(visible(exchange.answer));
    }
    for (const QueuedSend& send : options_.sends) {
        if (send.afterInstruction != exchange.number) continue;
        exchange.answer += send.bytes;
        exchange.shown.push_back(send.description.empty() ? visible(send.bytes) : send.description);
    }
    exchange.hangUp = options_.hangUpAfter == exchange.number;
    exchange.instruction = std::move(instruction);
    return exchange;
}

}  // namespace sim
