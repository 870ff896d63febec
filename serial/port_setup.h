// The port and baud-rate dialog, the wake-up, and the clock commands.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

struct System;

namespace serial {

inline constexpr std::string_view optionText = ",N,8,1,CS30000,DS30000";

struct PortState {
    std::string openString;     // the open string in force
    std::string newOpenString;  // built from the dialog's answers
    int comNumber = 0;          // 1 or 2 once a set-up was confirmed
    bool portOpened = false;
};

void setUpPort(System& system);
void sendDateCommand(System& system);
void sendTimeCommand(System& system);

// "D=MM/DD/YY" and "T=HH:MM.SS" for a time of the PC's clock.
std::string dateCommandText(const platform::LocalTime& time);
std::string timeCommandText(const platform::LocalTime& time);

}  // namespace serial
