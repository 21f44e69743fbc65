#pragma once
// The PC keyboard as a program sees it: a key-waiting test and a read that yields 0 and then the
// scan code for an extended key.
#include <cstdint>

namespace pc {

// PC scan codes of the extended keys the programs act on.
namespace scan {
constexpr std::uint8_t kAltD = 0x20;
constexpr std::uint8_t kF1 = 0x3B;
constexpr std::uint8_t kF6 = 0x40;
constexpr std::uint8_t kF7 = 0x41;
constexpr std::uint8_t kF8 = 0x42;
constexpr std::uint8_t kF9 = 0x43;
constexpr std::uint8_t kF10 = 0x44;
constexpr std::uint8_t kHome = 0x47;
constexpr std::uint8_t kUp = 0x48;
constexpr std::uint8_t kPageUp = 0x49;
constexpr std::uint8_t kLeft = 0x4B;
constexpr std::uint8_t kRight = 0x4D;
constexpr std::uint8_t kEnd = 0x4F;
constexpr std::uint8_t kDown = 0x50;
constexpr std::uint8_t kPageDown = 0x51;
constexpr std::uint8_t kInsert = 0x52;
constexpr std::uint8_t kDelete = 0x53;
constexpr std::uint8_t kF11 = 0x85;
constexpr std::uint8_t kF12 = 0x86;
}  // namespace scan

// True when a key (or the scan code half of an extended key) is waiting.
bool KeyPressed();
// Waits for a key and returns its character; an extended key returns 0, then its scan code.
std::uint8_t ReadKey();
// True when no key can ever arrive again.
bool KeyboardAtEnd();
// Forgets a pending scan code.
void ResetKeyboard();

}  // namespace pc
