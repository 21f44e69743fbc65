#pragma once
// A whole call: a node directory with the door's configuration and a DOOR.SYS, and the door run on
// the simulated machine.
#include <string>

#include "door/door_fixture.h"
#include "door/reeltrove.h"
#include "support/temp_directory.h"

namespace reeltrove::testing {

class CallTest : public DoorTest {
 protected:
  // A node whose drop file describes a caller on COM1 (or a local call when baud is 0).
  void SetUpCall(bool graphics, std::int32_t baud, std::int16_t minutes = 60) {
    node.Write("node/reeltrove.cfg", "GAP\r\nnode\r\n\r\n\r\n0\r\n");
    const std::string port = baud != 0 ? "COM1:" : "COM0:";
    node.Write("node/DOOR.SYS", port + "\r\n" + std::to_string(baud) +
                                    "\r\n8\r\n1\r\n19200\r\nY\r\nY\r\nY\r\nY\r\nJoe Caller\r\nSpringfield\r\n"
                                    "555-1234\r\n555-1234\r\nsecret\r\n100\r\n5\r\n01/01/93\r\n3600\r\n" +
                                    std::to_string(minutes) + "\r\n" +
                                    (graphics ? "GR" : "NG") + "\r\n");
    CallerInfo.GraphicsMode = graphics ? 1 : 0;
    CallerInfo.BaudRate = baud;
    CallerInfo.ComPort = baud != 0 ? 1 : 0;
    CallerInfo.UserName = "Joe Caller";
    CallerInfo.SecurityLevel = 100;
    CallerInfo.MinutesLeft = minutes;
  }
  int Run() { return ReelTroveMain({"node/reeltrove.cfg"}); }

  testsupport::TempDirectory node;
};

}  // namespace reeltrove::testing
