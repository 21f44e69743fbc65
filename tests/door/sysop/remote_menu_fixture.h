#pragma once
// A remote call in graphics mode that has shown "Menu" in cyan at the top of a cleared screen: where
// the sysop's chat and shell begin in their tests.
#include "door/door_fixture.h"
#include "door/io/door_output.h"
#include "door/io/status_line.h"
#include "pc/screen/console.h"

namespace reeltrove::testing {

class RemoteMenuTest : public DoorTest {
 protected:
  RemoteMenuTest() {
    CallerInfo.BaudRate = 2400;
    CallerInfo.ComPort = 1;
    CallerInfo.UserName = "Joe Caller";
    CallerInfo.StartHour = 12;
    pc::console::Window(1, 1, 80, 23);
    DrawStatusLine(true);
    DoorSetColor(3, 0);
    DoorWrite("Menu");
    CallerBytes();
  }
};

}  // namespace reeltrove::testing
