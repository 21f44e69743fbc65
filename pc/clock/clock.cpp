/*
 * Passes time requests to the machine's clock device, and ties waiting to two other duties:
 * repainting the display and noticing a request to terminate.
 */
#include "pc/clock/clock.h"

#include <algorithm>

#include "pc/machine/machine.h"
#include "pc/program/termination.h"
#include "pc/screen/video.h"

namespace pc {

TimeOfDay GetTime() { return TheMachine().clock->Now(); }

DateOfDay GetDate() { return TheMachine().clock->Today(); }

std::int32_t SecondsOfDay(const TimeOfDay& time) {
  return time.hour * 3600 + time.minute * 60 + time.second;
}

// The count wraps to 0 after 65535, so a later reading can be smaller than an earlier one.
std::uint16_t BiosTicks() {
  return static_cast<std::uint16_t>(TheMachine().clock->TicksSinceMidnight() & 0xFFFF);
}

void RefreshDisplay() {
  if (TheMachine().display != nullptr) TheMachine().display->Show(Video());
}

void RefreshDisplayAtFrameRate() {
  if (TheMachine().display != nullptr) TheMachine().display->ShowAtFrameRate(Video());
}

void Delay(std::uint32_t milliseconds) {
  HaltIfTerminationRequested();
  RefreshDisplay();
  TheMachine().clock->Delay(milliseconds);
}

void Idle() {
  HaltIfTerminationRequested();
  RefreshDisplay();
  TheMachine().clock->Rest();
  // Asked again because a request may arrive during the rest.
  HaltIfTerminationRequested();
}

void IdleUpTo(std::uint32_t longestMs) {
  HaltIfTerminationRequested();
  RefreshDisplay();
  if (DisplayDevice* display = TheMachine().display) {
    // The display can only shorten the rest: with 1000 asked for and a repaint due in 30, it lasts
    // at most 30 ms.
    longestMs = std::min(longestMs, display->MsUntilPutOffShows(Video()));
  }
  TheMachine().clock->RestUpTo(longestMs);
  HaltIfTerminationRequested();
}

}  // namespace pc
