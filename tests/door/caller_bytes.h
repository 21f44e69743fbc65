#pragma once
// What the caller receives, spelled out: the colour sequences of the PC colours on black, and a line
// as DoorWriteLn sends it in graphics mode.
#include <cstddef>
#include <string>

namespace reeltrove::testing {

inline const std::string kBlue = "\x1b[0;34;40m";
inline const std::string kGreen = "\x1b[0;32;40m";
inline const std::string kCyan = "\x1b[0;36;40m";
inline const std::string kRed = "\x1b[0;31;40m";
inline const std::string kMagenta = "\x1b[0;35;40m";
inline const std::string kBrown = "\x1b[0;33;40m";
inline const std::string kGrey = "\x1b[0;37;40m";
inline const std::string kLightBlue = "\x1b[0;1;34;40m";
inline const std::string kLightCyan = "\x1b[0;1;36;40m";
inline const std::string kLightMagenta = "\x1b[0;1;35;40m";
inline const std::string kYellow = "\x1b[0;1;33;40m";
inline const std::string kWhite = "\x1b[0;1;37;40m";
inline const std::string kBlinkingOnRed = "\x1b[0;5;37;41m";

inline std::string Repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }
inline std::string Spaces(int count) { return Repeat(count, ' '); }

// A line as DoorWriteLn sends it in graphics mode, in the colour current while it is written.
inline std::string Line(const std::string& text, const std::string& colour) { return text + kGrey + "\r\n" + colour; }

}  // namespace reeltrove::testing
