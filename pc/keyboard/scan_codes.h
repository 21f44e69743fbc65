#pragma once
// PC keyboard scan codes: what ReadKey gives after a 0 for an extended key.
#include <cstdint>

namespace pc::scan {

constexpr std::uint8_t kCtrl2 = 0x03;  // what the PC gives for NUL
constexpr std::uint8_t kShiftTab = 0x0F;
// The Alt keys follow the key rows: Q to P, A to L, Z to M, and 1 to 0.
constexpr std::uint8_t kAltQ = 0x10;
constexpr std::uint8_t kAltA = 0x1E;
constexpr std::uint8_t kAltD = 0x20;
constexpr std::uint8_t kAltZ = 0x2C;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF2 = 0x3C;
constexpr std::uint8_t kF3 = 0x3D;
constexpr std::uint8_t kF4 = 0x3E;
constexpr std::uint8_t kF5 = 0x3F;
constexpr std::uint8_t kF6 = 0x40;
constexpr std::uint8_t kF7 = 0x41;
constexpr std::uint8_t kF8 = 0x42;
constexpr std::uint8_t kF9 = 0x43;
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kKeypadCentre = 0x4C;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
constexpr std::uint8_t kShiftF1 = 0x54;  // Shift-F1 to Shift-F10 in a row
constexpr std::uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1 to Ctrl-F10 in a row
constexpr std::uint8_t kAlt1 = 0x78;
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;

}  // namespace pc::scan
