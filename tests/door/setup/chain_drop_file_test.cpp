// CHAIN.TXT: the fixture as WWIV writes it for a remote caller (LF ended, the seconds left with
// two decimals), and with CR LF; then a table of changes to it: a local call, the name fallback, the seconds left
// cut to whole minutes and capped, ANSI off, a short file, a word where a number belongs, and the
// file missing.
#include "door/setup/chain_drop_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "door/setup/caller_fields.h"
#include "door/setup/setup_fixture.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

const std::string kMark = "\xFE";

// The fixture's lines (tests/data/chain_drop_file_test/chain.txt).
std::vector<std::string> FixtureLines() {
  const char* data = std::getenv("REELTROVE_TEST_DATA");
  std::ifstream file(std::string(data != nullptr ? data : ".") + "/chain_drop_file_test/chain.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The fixture's caller: alias ADA, real name Ada Lovelace, security 110, ANSI, remote at 38400 on
// port 1, 2730 seconds left.
const CallerFields kFixtureFields{.UserName = "Ada Lovelace", .GraphicsMode = 1, .SecurityLevel = 110,
                                  .BaudRate = 38400, .MinutesLeft = 45, .ComPort = 1};

struct ChainCase {
  const char* name;
  std::map<int, std::string> changes;  // line (from 1) to its text; "<cut>" ends the file before it
  CallerFields expected;
  std::string failure;  // the message on the local screen; empty when the file is read
};

std::ostream& operator<<(std::ostream& out, const ChainCase& c) { return out << c.name; }

std::string ChainWith(const std::map<int, std::string>& changes) {
  std::vector<std::string> lines = FixtureLines();
  for (const auto& [number, text] : changes) {
    if (text == "<cut>") {
      lines.resize(static_cast<std::size_t>(number - 1));
      break;
    }
    lines[static_cast<std::size_t>(number - 1)] = text;
  }
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

CallerFields But(void (*change)(CallerFields&)) {
  CallerFields fields = kFixtureFields;
  change(fields);
  return fields;
}

class ChainTest : public SetupTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_F(ChainTest, TheFixtureHasWwivsLayout) {
  ASSERT_EQ(FixtureLines().size(), 37u);
  dir.Write("node/chain.txt", ChainWith({}));
  EXPECT_TRUE(RunReader(ReadChainTxt));
  EXPECT_EQ(FieldsOf(CallerInfo), kFixtureFields);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(log, "");
}

TEST_F(ChainTest, CrLfLineEndsAsWwivOnWindowsWritesThem) {
  std::string bytes;
  for (const std::string& line : FixtureLines()) bytes += line + "\r\n";
  dir.Write("node/CHAIN.TXT", bytes);
  EXPECT_TRUE(RunReader(ReadChainTxt));
  EXPECT_EQ(FieldsOf(CallerInfo), kFixtureFields);
}

TEST_P(ChainTest, SetsItsFields) {
  const ChainCase& c = GetParam();
  dir.Write("node/chain.txt", ChainWith(c.changes));
  const bool returned = RunReader(ReadChainTxt);
  EXPECT_EQ(FieldsOf(CallerInfo), c.expected);
  EXPECT_EQ(returned, c.failure.empty());
  EXPECT_EQ(Shown(), c.failure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainTest,
    ::testing::Values(
        ChainCase{"LocalCallAtTheKeyboard", {{15, "0"}, {20, "KB"}, {21, "0"}},
                  But([](CallerFields& f) { f.BaudRate = 0; f.ComPort = 0; }), ""},
        ChainCase{"KbIsLocalWhateverLine15Says", {{20, "KB"}},
                  But([](CallerFields& f) { f.BaudRate = 0; f.ComPort = 0; }), ""},
        ChainCase{"AliasWhenNoRealName", {{3, ""}}, But([](CallerFields& f) { f.UserName = "ADA"; }), ""},
        ChainCase{"SecondsCutToWholeMinutes", {{16, "   59.99"}}, But([](CallerFields& f) { f.MinutesLeft = 0; }), ""},
        ChainCase{"ADayOfSecondsIsCapped", {{16, "86400.00"}},
                  But([](CallerFields& f) { f.MinutesLeft = 999; }), ""},
        ChainCase{"NoNumberIsNoMinutes", {{16, "lots"}}, But([](CallerFields& f) { f.MinutesLeft = 0; }), ""},
        ChainCase{"AnsiOff", {{14, "0"}}, But([](CallerFields& f) { f.GraphicsMode = 0; }), ""},
        ChainCase{"WordForTheSecurityLevelFails", {{11, "high"}},
                  But([](CallerFields& f) { f.SecurityLevel = 0; f.UserName = ""; f.MinutesLeft = 60; f.BaudRate = 0;
                                            f.ComPort = 0; }),
                  kMark + " ERROR reading from file: NODE\\CHAIN.TXT!"},
        ChainCase{"ShortFileIsReadAsItIs", {{16, "<cut>"}},
                  But([](CallerFields& f) { f.MinutesLeft = 0; f.BaudRate = 0; f.ComPort = 0; }), ""}),
    testsupport::NameFromName{});

TEST_F(ChainTest, AMissingFileEndsTheDoor) {
  EXPECT_FALSE(RunReader(ReadChainTxt));
  EXPECT_EQ(Shown(), kMark + " ERROR: NODE\\CHAIN.TXT not found!");
}

}  // namespace
}  // namespace reeltrove::testing
