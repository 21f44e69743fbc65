// COMSPEC names the command interpreter: its value when set (an empty one names none), /bin/sh
// when it is not set at all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "pc/process/process.h"

namespace {

TEST(ComspecTest, SetUnsetAndEmpty) {
  const std::optional<std::string> saved = pc::FindEnv("COMSPEC");
  ::setenv("COMSPEC", "/bin/bash", 1);
  EXPECT_EQ(pc::CommandInterpreter(), "/bin/bash");
  ::setenv("COMSPEC", "", 1);
  EXPECT_EQ(pc::FindEnv("comspec"), std::optional<std::string>(""));
  EXPECT_EQ(pc::CommandInterpreter(), "");
  ::unsetenv("COMSPEC");
  EXPECT_EQ(pc::FindEnv("COMSPEC"), std::nullopt);
  EXPECT_EQ(pc::CommandInterpreter(), "/bin/sh");
  if (saved) ::setenv("COMSPEC", saved->c_str(), 1);
}

}  // namespace
