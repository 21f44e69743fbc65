// dusktrove --help and --version answer and start no run; --report [--json] and --check are
// commands of their own; anything else is a night run.
#include "night/command_line.h"

#include <gtest/gtest.h>

#include "pc/program/version.h"

namespace dusktrove::testing {
namespace {

const std::string kUsage = "Usage: dusktrove [--help | --version | --report [--json] | --check]\n";

TEST(CommandLineTest, HelpAndVersionAnswerAndNothingElseDoes) {
  EXPECT_TRUE(InformationAnswer({"--help"}).value().starts_with(kUsage));
  EXPECT_EQ(InformationAnswer({"--version"}), std::string("dusktrove (ReelTrove) ") + pc::kProductVersion + "\n");
  EXPECT_EQ(InformationAnswer({}), std::nullopt);
  EXPECT_EQ(InformationAnswer({"LOCAL"}), std::nullopt);
}

// A word that looks like an option but is none (a sysop's -h, a misspelt --help) is refused rather
// than taken for a night run; other words are passed over, as they always were.
TEST(CommandLineTest, AnOptionThatIsNoneIsRefused) {
  EXPECT_EQ(RefusedOption({"-h"}), "dusktrove: unknown option '-h'\n" + kUsage);
  EXPECT_EQ(RefusedOption({"LOCAL", "--hlep"}),
            "dusktrove: unknown option '--hlep'\n" + kUsage);
  EXPECT_EQ(RefusedOption({}), std::nullopt);
  EXPECT_EQ(RefusedOption({"LOCAL"}), std::nullopt);
  EXPECT_EQ(RefusedOption({"-"}), std::nullopt);
}

TEST(CommandLineTest, ReportAndCheckAreCommandsOfTheirOwn) {
  EXPECT_EQ(ChosenCommand({}), NightCommand::kRun);
  EXPECT_EQ(ChosenCommand({"--report"}), NightCommand::kReport);
  EXPECT_EQ(ChosenCommand({"--json", "--report"}), NightCommand::kReportJson);
  EXPECT_EQ(ChosenCommand({"--check"}), NightCommand::kCheck);
  EXPECT_EQ(RefusedOption({"--report", "--json"}), std::nullopt);
  EXPECT_EQ(RefusedOption({"--json"}), "dusktrove: --json goes with --report\n" + kUsage);
  EXPECT_EQ(RefusedOption({"--check", "--report"}), "dusktrove: --report and --check are two commands: give one\n" + kUsage);
}

}  // namespace
}  // namespace dusktrove::testing
