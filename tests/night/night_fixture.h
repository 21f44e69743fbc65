#pragma once
// A fresh night runner on a fresh simulated machine, in a fresh working directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machines/sim_machine.h"
#include "night/dusktrove.h"
#include "pc/process/process.h"
#include "pc/program/halt.h"
#include "support/flagfile_record.h"
#include "support/system_log_capture.h"
#include "support/temp_directory.h"

namespace dusktrove::testing {

using testsupport::FlagfileRecord;

class NightTest : public ::testing::Test {
 protected:
  NightTest() {
    ResetDuskTrove();
    ::setenv("COMSPEC", kComspec, 1);
  }
  ~NightTest() override { ResetDuskTrove(); }

  void WriteFile(const std::string& name, const std::string& bytes) const { directory_.Write(name, bytes); }
  std::string ReadFile(const std::string& name) const { return directory_.Read(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // The text of a row of the runner's window (1-based), its 46 columns.
  static std::string WindowRow(int row) { return pc::sim::ScreenText(kWindowTop - 1 + row).substr(kWindowLeft - 1, 46); }
  static std::uint8_t WindowAttr(int column, int row) {
    return pc::sim::CellAttr(kWindowLeft - 1 + column, kWindowTop - 1 + row);
  }

  // The argument texts of the commands run so far.
  std::vector<std::string> Commands() const {
    std::vector<std::string> texts;
    for (const pc::sim::ProgramRun& run : machine.process.runs) texts.push_back(run.argumentText);
    return texts;
  }
  // The volumes of the commands run so far, in order (one digit each).
  std::vector<std::string> Volumes() const {
    std::vector<std::string> volumes;
    for (const std::string& text : Commands()) volumes.push_back(text.substr(text.find("/V=") + 3, 1));
    return volumes;
  }

  static constexpr char kComspec[] = "/bin/sh";
  static constexpr int kWindowLeft = 20;
  static constexpr int kWindowTop = 7;

  pc::sim::SimMachine machine;
  testsupport::TempDirectory directory_;  // the current directory while the test runs
};

// A night run with bare file names in multi-volume mode, whose lines for stderr and system log
// events are kept for the test to read.
class ReportedNightTest : public NightTest {
 protected:
  ReportedNightTest() {
    WriteFile("dusktrov.cfg", "\r\n\r\n\r\n");
    pc::SetErrorReport([this](const std::string& text) { reports.push_back(text); });
  }
  ~ReportedNightTest() override { pc::SetErrorReport(nullptr); }

  std::vector<std::string> reports;  // the lines for stderr
  testsupport::SystemLogCapture log;
};

}  // namespace dusktrove::testing
