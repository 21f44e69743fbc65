// The filters each kind of line gets: the terminal's keys on every line but a serial port, the
// xterm mends when --xterm asks for them at cp437, and the door told whether its keys come from a
// terminal of today.
#include "door/setup/caller_line_choice.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <vector>

#include "door/io/door_input.h"
#include "door/setup/door_options.h"
#include "door/setup/setup_fixture.h"
#include "host/line_filters/caller_keys_filter.h"
#include "host/line_filters/charset_filter.h"
#include "host/line_filters/telnet_filter.h"
#include "pc/text/ascii.h"

namespace reeltrove::testing {
namespace {

// The filters of the line placed behind COM1, by their kinds, the door's side first.
std::vector<std::type_index> FilterKinds(const pc::CallerLine& line) {
  std::vector<std::type_index> kinds;
  for (const auto& filter : line.filters) kinds.emplace_back(typeid(*filter));
  return kinds;
}

const std::type_index kKeys = typeid(pc::CallerKeysFilter);
const std::type_index kCharset = typeid(pc::CharsetFilter);
const std::type_index kTelnet = typeid(pc::TelnetFilter);

class CallerLineChoiceTest : public SetupTest {
 protected:
  CallerLineChoiceTest() { RemoteCall(); }
  // A fresh program for a call on COM1.
  void RemoteCall() {
    FreshProgram();
    CallerInfo.ComPort = 1;
    CallerInfo.BaudRate = 38400;
  }
  // The kinds of the filters the choice placed, after it said whether keys are a terminal's.
  std::vector<std::type_index> Chosen() {
    EXPECT_TRUE(RunStep(ChooseCallerLine));
    return FilterKinds(machine.serial.PlacedLine());
  }
};

TEST_F(CallerLineChoiceTest, EveryLineButASerialPortTakesTheTerminalsKeys) {
  ChangeDoorOptions().Stdio = true;
  EXPECT_EQ(Chosen(), (std::vector{kKeys}));
  EXPECT_TRUE(IsKeyWithoutCharacter(pc::ascii::kEscape));
  EXPECT_FALSE(IsKeyWithoutCharacter('['));

  RemoteCall();
  NoteInheritedLine(pc::CallerLine::Kind::kSocket, 0);
  ChangeDoorOptions().Telnet = true;
  ChangeDoorOptions().Charset = pc::CallerCharset::kAuto;
  EXPECT_EQ(Chosen(), (std::vector{kKeys, kCharset, kTelnet}));
  EXPECT_TRUE(IsKeyWithoutCharacter(pc::ascii::kEscape));

  // A tty a DOOR32.SYS of comm type 1 hands over, and COMn by name, are serial ports: the caller's
  // bytes stay as they are, ESC a character like any other.
  for (const pc::CallerLine::Kind serial : {pc::CallerLine::Kind::kTty, pc::CallerLine::Kind::kComPort}) {
    RemoteCall();
    NoteInheritedLine(serial, 0);
    ChangeDoorOptions().Telnet = true;
    EXPECT_EQ(Chosen(), (std::vector{kTelnet}));
    EXPECT_FALSE(IsKeyWithoutCharacter(pc::ascii::kEscape));
  }
}

// --xterm alone is a filter even at cp437; at cp437 without it COM1 is found by name as ever.
TEST_F(CallerLineChoiceTest, XtermAsksForTheMendsAtCp437) {
  EXPECT_TRUE(RunStep(ChooseCallerLine));
  EXPECT_EQ(machine.serial.PlacedCom(), 0);

  ChangeDoorOptions().Xterm = true;
  EXPECT_EQ(Chosen(), (std::vector{kCharset}));
  std::string wire;
  machine.serial.PlacedLine().filters[0]->Outgoing("\x1b[2J\xC9", wire);
  EXPECT_EQ(wire, "\x1b[2J\x1b[H\xC9");
}

}  // namespace
}  // namespace reeltrove::testing
