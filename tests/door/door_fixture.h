#pragma once
// A fresh door on a fresh simulated machine for each test, with the driver's port open on COM1,
// the caller's line: a test that sets CallerInfo.BaudRate (and ComPort = 1) gets a remote call on
// it, whether it runs the whole door or calls DoorWrite and its companions directly.
#include <gtest/gtest.h>

#include <string>

#include "door/caller_info.h"
#include "door/io/serial_driver.h"
#include "door/reeltrove.h"
#include "machines/sim_machine.h"

namespace reeltrove::testing {

class DoorTest : public ::testing::Test {
 protected:
  DoorTest() {
    ResetDoor();
    ComOpen(1);
  }
  ~DoorTest() override { ResetDoor(); }

  // The bytes the caller's line transmitted since the last call.
  std::string CallerBytes() { return machine.com1.TakeTransmitted(); }

  // A remote call on COM1 at the given speed.
  void MakeRemoteCall(std::int32_t baudRate = 38400) {
    CallerInfo.BaudRate = baudRate;
    CallerInfo.ComPort = 1;
  }

  pc::sim::SimMachine machine;
};

}  // namespace reeltrove::testing
