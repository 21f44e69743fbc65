#pragma once
// The ASCII control characters the programs, the console and the key decoding act on.
#include <cstdint>

namespace pc::ascii {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kXon = 0x11;   // DC1: the other side may send again
constexpr std::uint8_t kXoff = 0x13;  // DC3: the other side is to pause
constexpr std::uint8_t kCtrlZ = 0x1A;  // the end of a DOS text file
constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kDelete = 0x7F;  // what many terminals send for Backspace

}  // namespace pc::ascii
