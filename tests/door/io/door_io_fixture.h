#pragma once
// A door on the simulated machine with its text window set up, a remote caller (so the caller's
// bytes are recorded) and a fresh working directory for the files it shows.
#include <functional>

#include "door/door_fixture.h"
#include "pc/clock/clock.h"
#include "pc/program/halt.h"
#include "pc/screen/console.h"
#include "support/temp_directory.h"

namespace reeltrove::testing {

class DoorIoTest : public DoorTest {
 protected:
  DoorIoTest() {
    CallerInfo.BaudRate = 2400;
    const pc::TimeOfDay now = pc::GetTime();
    CallerInfo.StartHour = now.hour;
    CallerInfo.StartMinute = now.minute;
    CallerInfo.StartSecond = now.second;
    pc::console::Window(1, 1, 80, 23);
  }

  // Runs part of the door as a program and returns its exit code.
  int RunInDoor(const std::function<void()>& body) { return pc::RunProgram(body); }

  testsupport::TempDirectory dir;
};

}  // namespace reeltrove::testing
