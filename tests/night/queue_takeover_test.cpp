// The run takes "flagfile" over as a work file: requests that doors append while it runs wait for
// the next run, a work file left by a killed run goes first, an unreadable queue is left alone.
#include <sys/stat.h>

#include <cstring>

#include "night_fixture.h"
#include "pc/dos/text_file.h"
#include "pc/program/halt.h"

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

  std::vector<std::string> reports;
  pc::SetErrorReport([&reports](const std::string& text) { reports.push_back(text); });

  EXPECT_EQ(DuskTroveMain(), 1);
  pc::SetErrorReport(nullptr);

  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(std::filesystem::is_directory("flagfile"));
  EXPECT_EQ(WindowRow(2).substr(0, 35), " Cannot read flagfile (DOS error 5)");
  EXPECT_EQ(WindowRow(3).substr(0, 19), " not a regular file");
  EXPECT_EQ(WindowRow(4).substr(0, 21), " It is left as it is.");
  EXPECT_NE(WindowRow(5).substr(0, 30), "             Nothing To Do!!!!");
  EXPECT_EQ(reports, (std::vector<std::string>{
                         "dusktrove: cannot read flagfile (DOS error 5: not a regular file); it is left as it is"}));
}

// A FIFO named flagfile (or left as the work file) is no queue: the run says so at once instead of
// waiting for good for a writer.
TEST_F(QueueTakeoverTest, QueueFilesThatAreFifosAreReportedNotWaitedFor) {
  for (const char* name : {"flagfile", "flagfile.run"}) {
    ASSERT_EQ(::mkfifo(name, 0666), 0);
    EXPECT_EQ(DuskTroveMain(), 1) << name;
    EXPECT_EQ(WindowRow(2).substr(0, 13 + std::strlen(name)), std::string(" Cannot read ") + name) << name;
    EXPECT_EQ(WindowRow(3).substr(0, 19), " not a regular file") << name;
    EXPECT_EQ(std::filesystem::status(name).type(), std::filesystem::file_type::fifo);
    std::filesystem::remove(name);
  }
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace dusktrove::testing
