// A request whose restore fails (the interpreter cannot start, or the command ends with an exit code
// other than 0) goes back at the end of the queue for the next run; the failure log and the system
// log say why; the run's exit code and a line on stderr say that something failed. The window, its
// texts and dusklog.log are as for a restore that worked.
#include <algorithm>
#include <string>
#include <vector>

#include "night_fixture.h"
#include "pc/program/halt.h"
#include "support/system_log_capture.h"

namespace dusktrove::testing {
namespace {

// Drives whole night runs through DuskTroveMain and compares what a failed restore leaves behind:
// the queue, duskfail.log, the stderr reports and the system log. A test first writes flagfile and
// sets either a fixed outcome or an onRun callback, which decides how the simulated command ends
// and can act as a door writing meanwhile. Only then does it start the run. The fixture gathers
// reports through a callback into its own vector and system log lines through a capture object, so
// both hold the lines of that test's run in order.
class RestoreFailureTest : public NightTest {
 protected:
  RestoreFailureTest() {
    // The file has to exist: without it the run logs an extra "cannot read dusktrov.cfg" line, and
    // the tests that compare the whole system log would not match.
    WriteFile("dusktrov.cfg", "\r\n\r\n\r\n");  // bare file names, multi-volume mode
    pc::SetErrorReport([this](const std::string& text) { reports.push_back(text); });
  }
  // The report callback holds this fixture's address, so it is taken out before the reports vector
  // is destroyed.
  ~RestoreFailureTest() override { pc::SetErrorReport(nullptr); }

  // The lines of the failure log, each without its date and time.
  std::vector<std::string> FailureLog() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile("duskfail.log");
    for (std::size_t at = 0; at < text.size();) {
      // A last line without its CR LF is not counted as an entry.
      const std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) break;
      // Relies on each line opening with the full stamp: for a line from 0 with its CR at 60, the
      // text is the 39 characters from 21.
      lines.push_back(text.substr(at + kTimestampWidth, end - at - kTimestampWidth));
      at = end + 2;
    }
    return lines;
  }

  // Ten characters of date, a space, eight of time and two spaces make 21.
  static constexpr std::size_t kTimestampWidth = 21;  // "1980-01-01 12:00:00  "
  std::vector<std::string> reports;
  testsupport::SystemLogCapture log;
};

TEST_F(RestoreFailureTest, FailedRequestsGoBackToTheQueueWithTheirReasons) {
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "Ann") + FlagfileRecord("2", "BAR.ZIP", "Bo") +
                            FlagfileRecord("3", "BAZ.ZIP", "Cy"));
  machine.process.onRun = [this](const pc::sim::ProgramRun&) {
    // The command in progress is already counted, so the first one sees 1.
    const std::size_t run = machine.process.runs.size();
    // What the command leaves in TLOG.LOG becomes the reason given after "exit code 1: ".
    if (run == 1) WriteFile("TLOG.LOG", "TAPE: no directory RESTORED for RESTORED/FOO.ZIP\n");
    // Clears the first command's text, so that it cannot pass for the reason of a later failure.
    if (run == 2) WriteFile("TLOG.LOG", "");
    // The first value is the DOS error of starting the interpreter, the second the exit code of
    // the command. All three start; the first and third fail by exit code.
    return run == 1 ? pc::ExecOutcome{0, 1} : run == 2 ? pc::ExecOutcome{0, 0} : pc::ExecOutcome{0, 127};
  };

  EXPECT_EQ(DuskTroveMain(), 1);

  // Only the failed requests return, in their old order; BAR.ZIP, restored between them, is gone.
  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("1", "FOO.ZIP", "Ann") + FlagfileRecord("3", "BAZ.ZIP", "Cy"));
  // A work file still here would be carried out again by the next run, besides the requests put
  // back.
  EXPECT_FALSE(Exists("flagfile.run"));
  // The run log names each request whether or not its restore worked.
  EXPECT_EQ(ReadFile("dusklog.log"), "Ann\r\nFOO.ZIP\r\n1\r\nBo\r\nBAR.ZIP\r\n2\r\nCy\r\nBAZ.ZIP\r\n3\r\n");
  EXPECT_EQ(FailureLog(), (std::vector<std::string>{
                              "volume 1 file \"FOO.ZIP\" for Ann: exit code 1: TAPE: no directory RESTORED for "
                              "RESTORED/FOO.ZIP; put back in flagfile for the next run",
                              "volume 3 file \"BAZ.ZIP\" for Cy: exit code 127 (command not found: is TAPE on the "
                              "PATH?); put back in flagfile for the next run"}));
  // FailureLog() cuts the stamp off, so its form is checked here once.
  EXPECT_EQ(ReadFile("duskfail.log").substr(0, kTimestampWidth), "1980-01-01 12:00:00  ");
  // stderr gets one summary for the whole run; the reasons for single requests go to the two logs.
  EXPECT_EQ(reports, (std::vector<std::string>{"dusktrove: night run: 3 requests, 1 restored, 2 failed (2 put back "
                                               "in flagfile for the next run; see duskfail.log)"}));
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{
                "restore failed: volume 1 file \"FOO.ZIP\" for Ann: exit code 1: TAPE: no directory RESTORED for "
                "RESTORED/FOO.ZIP; put back in flagfile for the next run",
                "restored: volume 2 file \"BAR.ZIP\" for Bo",
                "restore failed: volume 3 file \"BAZ.ZIP\" for Cy: exit code 127 (command not found: is TAPE on the "
                "PATH?); put back in flagfile for the next run",
                "night run: 3 requests, 1 restored, 2 failed (2 put back in flagfile for the next run; see "
                "duskfail.log)"}));
  // The screen is the one of a run that worked.
  EXPECT_EQ(WindowRow(13).substr(0, 15), "Run Completed!!");
}

TEST_F(RestoreFailureTest, AnInterpreterThatCannotStartFailsEveryRequest) {
  ::setenv("COMSPEC", "/no/such/shell", 1);
  // DOS error 2 means that the interpreter never started, so the exit code 0 beside it does not
  // count as success.
  machine.process.outcome = pc::ExecOutcome{2, 0};
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "Ann"));

  EXPECT_EQ(DuskTroveMain(), 1);

  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("1", "FOO.ZIP", "Ann"));
  EXPECT_EQ(FailureLog(), (std::vector<std::string>{"volume 1 file \"FOO.ZIP\" for Ann: the command interpreter "
                                                    "/no/such/shell could not be started (not found); put back in "
                                                    "flagfile for the next run"}));
}

TEST_F(RestoreFailureTest, AnEmptyComspecRunsNothingAndKeepsTheRequest) {
  ::setenv("COMSPEC", "", 1);
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "Ann"));
  EXPECT_EQ(DuskTroveMain(), 1);
  // The empty COMSPEC is noticed before anything is started, yet the request is logged and kept
  // like any other failure.
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("1", "FOO.ZIP", "Ann"));
  EXPECT_EQ(FailureLog(), (std::vector<std::string>{"volume 1 file \"FOO.ZIP\" for Ann: COMSPEC is set but empty: no "
                                                    "command interpreter to run; put back in flagfile for the next run"}));
}

TEST_F(RestoreFailureTest, AFailureGoesBehindRequestsDoorsAppendedMeanwhile) {
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "Ann"));
  machine.process.onRun = [this](const pc::sim::ProgramRun&) {
    // The run has already taken the first flagfile over as its work file, so the name is free and
    // this write makes a new queue.
    WriteFile("flagfile", FlagfileRecord("4", "LATE.ZIP", "Di"));  // a door, while TAPE ran
    return pc::ExecOutcome{0, 2};
  };
  EXPECT_EQ(DuskTroveMain(), 1);
  // The put-back appends: volume 4, queued while the command ran, stays ahead of volume 1.
  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("4", "LATE.ZIP", "Di") + FlagfileRecord("1", "FOO.ZIP", "Ann"));
}

// A door killed in the middle of its append while TAPE ran left a torn record: the put-back sets it
// aside first, so the failed request begins on a record boundary.
TEST_F(RestoreFailureTest, APutBackSetsATornRecordAside) {
  // Breaks off after two asterisks with no line end: 3 + 14 + 4 + 2 = 23 bytes, the count the
  // message must give.
  const std::string torn = "4\r\nLATE.ZIP    \r\nDi\r\n**";
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "Ann"));
  machine.process.onRun = [this, torn](const pc::sim::ProgramRun&) {
    WriteFile("flagfile", torn);
    return pc::ExecOutcome{0, 2};
  };
  EXPECT_EQ(DuskTroveMain(), 1);
  // Had the failed request been appended straight after the torn bytes, its first line would have
  // run on from the two asterisks.
  EXPECT_EQ(ReadFile("flagfile"), FlagfileRecord("1", "FOO.ZIP", "Ann"));
  EXPECT_EQ(ReadFile("flagfile.bad"), torn);
  const std::string said = "flagfile ended in a torn record (the " + std::to_string(torn.size()) +
                           " bytes from byte 0, left by a writer that was cut short): set aside in flagfile.bad for "
                           "the sysop";
  // Counted rather than compared as a whole list, because the run's other lines are reported too;
  // the message must come exactly once.
  EXPECT_EQ(std::ranges::count(reports, "dusktrove: " + said), 1);
  EXPECT_EQ(std::ranges::count(log.Messages(), "night run: " + said), 1);
}

TEST_F(RestoreFailureTest, ARunThatRestoredEverythingSaysSoInTheSystemLogAlone) {
  WriteFile("flagfile", FlagfileRecord("1", "FOO.ZIP", "Ann"));
  EXPECT_EQ(DuskTroveMain(), 0);
  // The failure log is created only when there is a failure to put in it.
  EXPECT_FALSE(Exists("duskfail.log"));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"restored: volume 1 file \"FOO.ZIP\" for Ann",
                                                      "night run: 1 request, 1 restored, 0 failed"}));
}

TEST_F(RestoreFailureTest, AMissingConfigurationIsInTheSystemLog) {
  std::filesystem::remove("dusktrov.cfg");
  // A missing configuration is logged but is no failure: with no queue either, the run still ends
  // with 0.
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"night run: cannot read dusktrov.cfg (DOS error 2: No such file or "
                                                      "directory): source and target paths are empty",
                                                      "night run: nothing to do"}));
}

TEST_F(RestoreFailureTest, NothingToDoIsInTheSystemLog) {
  EXPECT_EQ(DuskTroveMain(), 0);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"night run: nothing to do"}));
}

}  // namespace
}  // namespace dusktrove::testing
