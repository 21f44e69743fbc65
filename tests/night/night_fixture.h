#pragma once
// A fresh night runner on a fresh simulated machine, in a fresh working directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "night/dusktrove.h"
#include "platform/process/process.h"
#include "platform/machine/sim_machine.h"
#include "support/flagfile_record.h"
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

  static constexpr char kComspec[] = "/bin/sh";
  static constexpr int kWindowLeft = 20;
  static constexpr int kWindowTop = 7;

  pc::sim::SimMachine machine;
  testsupport::TempDirectory directory_;  // the current directory while the test runs
};

}  // namespace dusktrove::testing
