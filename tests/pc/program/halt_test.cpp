// How a program ends: its exit code, its exit procedures once (last added first), and the run-time
// error report after them, whatever ended it.
#include "pc/program/halt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc {
namespace {

// Runs small program bodies under RunProgram and checks the exit code, the exit procedures and the
// error report. The procedures and the report function are shared by the whole process, so the
// fixture clears them before and after each test; they also refer to the fixture's members and
// must not outlive it. Both kinds of call go into events, which shows their order, while reports
// keeps only the texts.
class HaltTest : public ::testing::Test {
 protected:
  HaltTest() {
    ResetExitProcs();
    SetErrorReport([this](const std::string& text) {
      reports.push_back(text);
      events.push_back("report");
    });
  }
  ~HaltTest() override {
    SetErrorReport(nullptr);
    ResetExitProcs();
  }

  // Runs a body with two exit procedures registered first.
  int Run(const std::function<void()>& body) {
    return RunProgram([&] {
      AddExitProc([this] { events.push_back("first added"); });
      AddExitProc([this] { events.push_back("last added"); });
      body();
    });
  }

  std::vector<std::string> events;
  std::vector<std::string> reports;
};

struct EndCase {
  const char* name;
  std::function<void()> body;
  int exitCode;
  std::vector<std::string> reports;
};

void PrintTo(const EndCase& end, std::ostream* out) { *out << end.name; }

class HaltEndTest : public HaltTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HaltEndTest, ExitProceduresRunOnceThenTheReport) {
  EXPECT_EQ(Run(GetParam().body), GetParam().exitCode);
  EXPECT_EQ(reports, GetParam().reports);
  std::vector<std::string> expected = {"last added", "first added"};
  // The report has to come last, and an end without an error adds none.
  if (!reports.empty()) expected.push_back("report");
  EXPECT_EQ(events, expected);
}

// A run-time error uses its number as the exit code too. Anything thrown that is not the program's
// own way of ending gives 255, with the exception's message where there is one; a thrown int has
// none.
INSTANTIATE_TEST_SUITE_P(
    Ends, HaltEndTest,
    ::testing::Values(EndCase{"NormalEnd", [] {}, 0, {}}, EndCase{"Halt", [] { Halt(3); }, 3, {}},
                      EndCase{"RunError", [] { RunError(100); }, 100, {"Runtime error 100"}},
                      EndCase{"LibraryException", [] { throw std::runtime_error("disk full"); }, 255,
                              {"Runtime error 255: disk full"}},
                      EndCase{"AnyOtherThrow", [] { throw 5; }, 255, {"Runtime error 255"}}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST_F(HaltTest, AnExitProcedureThatFailsDoesNotStopTheOthers) {
  const int exitCode = RunProgram([this] {
    AddExitProc([this] { events.push_back("still run"); });
    AddExitProc([] { throw std::runtime_error("broken"); });
    // Added last, so it runs first. Neither this Halt nor the exception after it keeps the
    // remaining procedure from running, changes the exit code 0 of the normal end, or causes a
    // report.
    AddExitProc([] { Halt(9); });
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(events, std::vector<std::string>{"still run"});
}

}  // namespace
}  // namespace pc
