// dusktrove --help and --version answer and start no run; anything else is a night run.
#include "night/command_line.h"

#include <gtest/gtest.h>

#include "platform/version.h"

namespace dusktrove::testing {
namespace {

TEST(CommandLineTest, HelpAndVersionAnswerAndNothingElseDoes) {
  EXPECT_TRUE(InformationAnswer({"--help"}).value().starts_with("Usage: dusktrove [--help | --version]\n"));
  EXPECT_EQ(InformationAnswer({"--version"}), std::string("dusktrove (ReelTrove) ") + pc::kProductVersion + "\n");
  EXPECT_EQ(InformationAnswer({}), std::nullopt);
  EXPECT_EQ(InformationAnswer({"LOCAL"}), std::nullopt);
}

}  // namespace
}  // namespace dusktrove::testing
