// A fresh program starts from the platform's start values, whatever the last one left behind.
#include "machines/platform_reset.h"

#include <gtest/gtest.h>

#include <string>

#include "machines/sim_machine.h"
#include "pc/clock/clock.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/scan_codes.h"
#include "pc/program/halt.h"
#include "pc/program/termination.h"
#include "pc/screen/console.h"

namespace pc {
namespace {

// Disturbs the window, colour, screen text, keyboard, termination request and exit procedures,
// calls ResetPlatform once, then checks each against its start value. The last two are checked by
// running a small program to its end.
TEST(PlatformResetTest, ForgetsTheScreenTheKeyboardATerminationAndTheExitProcedures) {
  sim::SimMachine machine;
  console::Window(10, 5, 40, 20);
  console::SetTextAttr(0x1E);
  console::Write("left behind");
  machine.keyboard.Press(scan::kF6);
  ASSERT_EQ(ReadKey(), 0);  // the scan code now waits
  int exitProcsRun = 0;
  AddExitProc([&] { ++exitProcsRun; });
  RequestTermination();

  ResetPlatform();

  // Row 5 is the window's top row, where the text was written.
  EXPECT_EQ(sim::ScreenText(5), std::string(80, ' '));
  EXPECT_EQ(console::CurrentWindow().left, 1);
  EXPECT_EQ(console::CurrentWindow().bottom, 25);
  EXPECT_EQ(console::TextAttr(), 0x07);
  // False only if the half-read F6 is dropped as well.
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(TerminationRequested());
  bool bodyFinished = false;
  EXPECT_EQ(RunProgram([&] {
              Idle();
              bodyFinished = true;
            }),
            0);
  EXPECT_TRUE(bodyFinished);
  // Checked after RunProgram, since a procedure still registered would run as that program ends.
  EXPECT_EQ(exitProcsRun, 0);
}

}  // namespace
}  // namespace pc
