#pragma once
// Keys from either side of the call, with the inactivity limit, the time allowance and the sysop's
// keys on the way.
#include <cstdint>

namespace reeltrove {

// Waits for one character from the local keyboard or the modem. Never returns once a limit has run
// out: the call ends instead.
std::uint8_t DoorReadKey();
// Takes the waiting local key: its character, or 0 after acting on an extended key.
std::uint8_t LocalReadKey();

// The caller's carrier is gone: the system log hears of it and the call ends (exit code 0).
[[noreturn]] void CallerHungUp();

}  // namespace reeltrove
