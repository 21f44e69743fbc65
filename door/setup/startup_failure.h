#pragma once
// How every start-up failure ends the door: two beeps, the message and a line end on the local
// screen (and in the log when nobody sees that screen), a line for a caller waiting on the network,
// then exit code 0.
#include <string_view>

namespace reeltrove {

// The character that begins most of the door's start-up messages (a small square in CP437).
constexpr char kMessageMark = '\xFE';

// What a caller on the network reads before the call ends: plain ASCII, whatever the caller's
// terminal; the reason is the sysop's.
constexpr std::string_view kCallerNotice = "\r\nSorry, the door cannot start now. Please try again later.\r\n";

// Reports the failure and ends the program with exit code 0; the exit handler runs.
[[noreturn]] void StartupFailure(std::string_view message);

}  // namespace reeltrove
