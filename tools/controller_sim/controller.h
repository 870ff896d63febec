// What the simulated controller says: each CR-ended instruction gets its answer, then the
// bytes queued for after it, and may end with the line being hung up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/controller_sim/options.h"

namespace sim {

struct Exchange {
    int number = 0;                  // the instruction's number, from 1
    std::string instruction;         // as received, its CR included
    std::string answer;              // every byte to send back
    std::vector<std::string> shown;  // the answer as the traffic display shows it
    bool hangUp = false;             // hang up once the answer has been read
};

class Controller {
public:
    explicit Controller(const Options& options) : options_(options) {}

    // Takes received bytes; every CR ends an instruction and gives one exchange.
    std::vector<Exchange> receive(std::string_view bytes);

    // What has come since the last CR.
    const std::string& partial() const { return partial_; }

private:
    Exchange answer(std::string instruction);
    std::string replyTo(const std::string& instruction) const;

    const Options& options_;
    std::string partial_;
    int count_ = 0;
};

// Bytes as the traffic display shows them: printable ones as they are, every other as
// <HH>.
std::string visible(std::string_view bytes);

}  // namespace sim
