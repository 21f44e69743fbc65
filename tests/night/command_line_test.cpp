// dusktrove --help and --version answer and start no run; anything else is a night run.
#include "night/command_line.h"

#include <gtest/gtest.h>

#include "pc/program/version.h"

namespace dusktrove::testing {
namespace {

TEST(CommandLineTest, HelpAndVersionAnswerAndNothingElseDoes) {
  EXPECT_TRUE(InformationAnswer({"--help"}).value().starts_with("Usage: dusktrove [--help | --version]\n"));
  EXPECT_EQ(InformationAnswer({"--version"}), std::string("dusktrove (ReelTrove) ") + pc::kProductVersion + "\n");
  EXPECT_EQ(InformationAnswer({}), std::nullopt);
  EXPECT_EQ(InformationAnswer({"LOCAL"}), std::nullopt);
}

// A word that looks like an option but is none (a sysop's -h, a misspelt --help) is refused rather
// than taken for a night run; other words are passed over, as they always were.
TEST(CommandLineTest, AnOptionThatIsNoneIsRefused) {
  EXPECT_EQ(RefusedOption({"-h"}), "dusktrove: unknown option '-h'\nUsage: dusktrove [--help | --version]\n");
  EXPECT_EQ(RefusedOption({"LOCAL", "--hlep"}),
            "dusktrove: unknown option '--hlep'\nUsage: dusktrove [--help | --version]\n");
  EXPECT_EQ(RefusedOption({}), std::nullopt);
  EXPECT_EQ(RefusedOption({"LOCAL"}), std::nullopt);
  EXPECT_EQ(RefusedOption({"-"}), std::nullopt);
}

}  // namespace
}  // namespace dusktrove::testing
