// The port and baud-rate dialog, the wake-up, and the clock commands. The dialog reopens
// the channel and stores the port with settings::savePortSettings.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

struct System;

namespace serial {

inline constexpr std::string_view optionText = ",N,8,1,CS30000,DS30000";

// Asks for the port and baud rate, reopens the channel, sends the wake-up and saves the
// port. On KeyQuit it reopens the current port instead.
void setUpPort(System& system);
// Send the clock's date or time to the controller and say so on the screen.
void sendDateCommand(System& system);
void sendTimeCommand(System& system);

// "D=MM/DD/YY" and "T=HH:MM.SS" for a time of the PC's clock.
std::string dateCommandText(const platform::LocalTime& time);
std::string timeCommandText(const platform::LocalTime& time);

}  // namespace serial
