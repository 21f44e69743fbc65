// The run takes "flagfile" over as a work file: requests that doors append while it runs wait for
// the next run, a work file left by a killed run goes first, an unreadable queue is left alone.
#include "night_fixture.h"
#include "platform/text_file.h"

namespace dusktrove::testing {
namespace {

using QueueTakeoverTest = NightTest;

TEST_F(QueueTakeoverTest, RequestAppendedDuringTheRunWaitsForTheNextRun) {
  WriteFile("flagfile", FlagfileRecord("3", "FOO.ZIP", "JOHN DOE"));
  machine.process.onRun = [](const pc::sim::ProgramRun&) {
    pc::TextWriter door;  // a door on another node, appending as it does
    if (door.OpenAppend("flagfile") == pc::dos::error::kFileNotFound) door.Create("flagfile");
    door.Write(FlagfileRecord("4", "LATE.ZIP", "ANN LEE"));
    door.Close();
    return pc::ExecOutcome{};
  };

  DuskTroveMain();

  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("4", "LATE.ZIP", "ANN LEE"));
  EXPECT_EQ(ReadFile("dusklog.log"), "JOHN DOE\r\nFOO.ZIP\r\n3\r\n");

  machine.process.onRun = nullptr;
  DuskTroveMain();

  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_TRUE(Commands()[1].ends_with(" /V=4 > TLOG.LOG"));
  EXPECT_FALSE(Exists("flagfile"));
}

TEST_F(QueueTakeoverTest, WorkFileLeftByAKilledRunIsCarriedOutFirst) {
  WriteFile("flagfile.run", FlagfileRecord("5", "LEFT.ZIP", "JOHN DOE"));
  WriteFile("flagfile", FlagfileRecord("6", "NEW.ZIP", "ANN LEE"));

  EXPECT_EQ(DuskTroveMain(), 0);

  ASSERT_EQ(Commands().size(), 2u);
  EXPECT_TRUE(Commands()[0].ends_with(" /V=5 > TLOG.LOG"));
  EXPECT_TRUE(Commands()[1].ends_with(" /V=6 > TLOG.LOG"));
  EXPECT_FALSE(Exists("flagfile"));
  EXPECT_FALSE(Exists("flagfile.run"));
  EXPECT_EQ(WindowRow(13).substr(0, 15), "Run Completed!!");
}

TEST_F(QueueTakeoverTest, LeftOverWorkFileAloneIsARun) {
  WriteFile("flagfile.run", FlagfileRecord("5", "LEFT.ZIP", "JOHN DOE"));
  DuskTroveMain();
  EXPECT_EQ(Commands().size(), 1u);
  EXPECT_FALSE(Exists("flagfile.run"));
  EXPECT_EQ(WindowRow(13).substr(0, 15), "Run Completed!!");
}

TEST_F(QueueTakeoverTest, FlagfileThatCannotBeOpenedIsReportedAndLeftAsItIs) {
  std::filesystem::create_directory("flagfile");

  EXPECT_EQ(DuskTroveMain(), 0);

  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(std::filesystem::is_directory("flagfile"));
  EXPECT_EQ(WindowRow(2).substr(0, 33), " Cannot read flagfile (DOS error ");
  EXPECT_EQ(WindowRow(3).substr(0, 21), " It is left as it is.");
  EXPECT_NE(WindowRow(5).substr(0, 30), "             Nothing To Do!!!!");
}

}  // namespace
}  // namespace dusktrove::testing
