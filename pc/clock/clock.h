#pragma once
// Time as a DOS program has it: the time of day, the BIOS tick count, pauses, and the idle call
// that lets a busy wait rest.
#include <cstdint>

#include "pc/machine/devices.h"

namespace pc {

TimeOfDay GetTime();
// Today's date.
DateOfDay GetDate();
// Whole seconds since midnight of a time of day.
std::int32_t SecondsOfDay(const TimeOfDay& time);
// The low 16 bits of the BIOS tick count (segment 0x40, offset 0x6C).
std::uint16_t BiosTicks();
// Pauses for the given milliseconds; the screen is brought up to date first.
void Delay(std::uint32_t milliseconds);
// One rest of a busy wait: the screen is brought up to date, then the processor rests until input
// may be waiting or a few milliseconds have passed.
void Idle();
// Idle for a wait that needs to look again only after longestMs: the rest ends at input, a wake-up
// (a received character, a watcher, a signal), when the display has something put off to show
// (see DisplayDevice::MsUntilPutOffShows) or then, whichever comes first.
void IdleUpTo(std::uint32_t longestMs);
// Brings the sysop's screen up to date with the cells.
void RefreshDisplay();
// RefreshDisplay at most at a frame rate, for waits and pages that come once per write: one that
// comes within a frame of the last repaint leaves it to a later one (a later rest, page, delay or
// idle pass). The display keeps the frame (see DisplayDevice::ShowAtFrameRate).
void RefreshDisplayAtFrameRate();

}  // namespace pc
