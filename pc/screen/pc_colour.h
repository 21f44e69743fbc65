#pragma once
// The sixteen colours of the PC's text mode, by the names the BIOS and DOS programs give them.
// A background from 8 up sets the attribute's blink bit on the colour below 8.
#include <cstdint>

#include "pc/screen/video.h"

namespace pc::colour {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kBlue = 1;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kCyan = 3;
constexpr std::uint8_t kRed = 4;
constexpr std::uint8_t kMagenta = 5;
constexpr std::uint8_t kBrown = 6;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kDarkGrey = 8;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kLightCyan = 11;
constexpr std::uint8_t kLightRed = 12;
constexpr std::uint8_t kLightMagenta = 13;
constexpr std::uint8_t kYellow = 14;
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kBlink = kBlinkBit;

}  // namespace pc::colour
