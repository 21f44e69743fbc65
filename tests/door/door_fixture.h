#pragma once
// A fresh door on a fresh simulated machine for each test.
#include <gtest/gtest.h>

#include <string>

#include "door/io/serial_capture.h"
#include "door/reeltrove.h"
#include "door/setup/caller_info.h"
#include "platform/sim/sim_machine.h"

namespace reeltrove::testing {

class DoorTest : public ::testing::Test {
 protected:
  DoorTest() { ResetDoor(); }
  ~DoorTest() override { ResetDoor(); }

  // The bytes sent toward the caller since the last call.
  std::string CallerBytes() { return TakeCapturedModemBytes(); }

  pc::sim::SimMachine machine;
};

}  // namespace reeltrove::testing
