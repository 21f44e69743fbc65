// Reports for the log: they go to stderr only when nobody sees the local screen.
#include "pc/log/log_report.h"

#include <gtest/gtest.h>

#include "machines/sim_machine.h"
#include "pc/machine/machine.h"

namespace pc {
namespace {

// Installs machines whose displays differ and captures what ReportToLog writes to stderr: nothing
// while the local screen can be seen, otherwise the text and a line feed. The installed machine
// and the report function are shared by the whole process, so the order of installing, capturing
// and reporting matters.
class UnseenDisplay : public sim::SimDisplay {
 public:
  bool Headless() const override { return true; }
};

TEST(LogReportTest, OnlyWhenTheScreenIsUnseen) {
  sim::SimMachine machine;
  ::testing::internal::CaptureStderr();
  ReportToLog("seen");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  UnseenDisplay unseen;
  InstallMachine(Machine{&unseen, &machine.keyboard, &machine.clock});
  ::testing::internal::CaptureStderr();
  // The byte 0xFE is not valid UTF-8 and has to come out unchanged.
  ReportToLog("headless \xFE");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "headless \xFE\n");

  // A machine without any display counts as unseen too.
  InstallMachine(Machine{nullptr, &machine.keyboard, &machine.clock});
  EXPECT_TRUE(ScreenUnseen());
  ::testing::internal::CaptureStderr();
  ReportToLog("no display");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no display\n");
}

TEST(LogReportTest, AMachineCanTakeTheLines) {
  InstallMachine(Machine{});
  std::string taken;
  SetLogReport([&](std::string_view text) { taken += text; });
  ReportToLog("line");
  // The function refers to a local variable, so it is taken out before that ends.
  SetLogReport(nullptr);
  EXPECT_EQ(taken, "line");
}

}  // namespace
}  // namespace pc
