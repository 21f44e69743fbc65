// Paged file display: the prompt after every 24 lines and its three answers, the erase, the text
// line rules as the caller sees them, files that will not open, and a read error.
#include "door/io/file_display.h"

#include <gtest/gtest.h>

#include <string>

#include "door/io/door_io_fixture.h"
#include "door/io/door_output.h"
#include "machines/sim_machine.h"
#include "pc/dos/dos_file.h"
#include "pc/screen/console.h"

namespace reeltrove::testing {
namespace {

const std::string kPrompt = "<S>top, <N>onstop, <ENTER> to continue";

// The erase of the prompt: BS, space, BS for each of its 38 characters.
std::string Erase() {
  std::string erase;
  for (int i = 0; i < 38; ++i) erase += "\b \b";
  return erase;
}

// Lines "line 1" to "line n", as a DOS text file has them or as a plain-mode caller receives them.
std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class FileDisplayTest : public DoorIoTest {
 protected:
  FileDisplayTest() { CallerInfo.GraphicsMode = 0; }

  // Shows the file (paging on) with the keys typed, and returns what the caller received.
  std::string Show(const std::string& bytes, const std::string& keys = "") {
    dir.Write("shown", bytes);
    machine.keyboard.Type(keys);
    exitCode = RunInDoor([] { DoorShowFile("shown", true); });
    return CallerBytes();
  }
  int exitCode = -1;
};

TEST_F(FileDisplayTest, TwentyFourLinesThenThePromptEvenAtTheEnd) {
  EXPECT_EQ(Show(Lines(1, 24), "\r"), Lines(1, 24) + kPrompt + Erase());
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST_F(FileDisplayTest, FiftyLinesPromptAfterLines24And48) {
  EXPECT_EQ(Show(Lines(1, 50), "\r\r"),
            Lines(1, 24) + kPrompt + Erase() + Lines(25, 48) + kPrompt + Erase() + Lines(49, 50));
}

TEST_F(FileDisplayTest, NonStopShowsTheRestWithoutAnotherPrompt) {
  EXPECT_EQ(Show(Lines(1, 100), "n"), Lines(1, 24) + kPrompt + Erase() + Lines(25, 100));
}

// A long listing without stops keeps the sysop's screen up to date as it goes, a page at a time,
// even in a local call where no wait for the line brings it up to date.
TEST_F(FileDisplayTest, NonStopBringsTheSysopsScreenUpToDateEveryPage) {
  CallerInfo.BaudRate = 0;
  Show(Lines(1, 24 + 240), "n");
  EXPECT_GE(machine.display.shows, 10);
}

TEST_F(FileDisplayTest, StopLeavesThePromptStandingWithTheCursorAfterIt) {
  EXPECT_EQ(Show(Lines(1, 30), "s"), Lines(1, 24) + kPrompt);
  EXPECT_EQ(pc::sim::ScreenText(23).substr(0, kPrompt.size()), kPrompt);
  EXPECT_EQ(pc::console::WhereX(), 39);
}

TEST_F(FileDisplayTest, OtherKeysAreIgnoredAndNotEchoed) {
  EXPECT_EQ(Show(Lines(1, 30), "x\x1b 1\nS"), Lines(1, 24) + kPrompt);
}

TEST_F(FileDisplayTest, TheEraseLeavesTheCursorWhereThePromptBegan) {
  Show(Lines(1, 25), "\r");
  EXPECT_EQ(pc::sim::ScreenText(22).substr(0, 8), "line 25 ");
  EXPECT_EQ(pc::sim::ScreenText(23), std::string(80, ' '));
}

TEST_F(FileDisplayTest, WithoutPagingNoPromptComes) {
  dir.Write("shown", Lines(1, 60));
  RunInDoor([] { DoorShowFile("shown", false); });
  EXPECT_EQ(CallerBytes(), Lines(1, 60));
}

struct TextCase {
  const char* name;
  std::string file;
  std::string shown;
};

class FileDisplayText : public FileDisplayTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FileDisplayText, ShowsLinesByTheTextRules) { EXPECT_EQ(Show(GetParam().file), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Files, FileDisplayText,
    ::testing::Values(
        TextCase{"EmptyFileShowsOneEmptyLine", "", "\r\n"},
        TextCase{"LastLineWithoutLineEnd", "a\r\nb", "a\r\nb\r\n"},
        TextCase{"LineEndAtTheEndAddsNoEmptyLine", "a\r\n", "a\r\n"},
        TextCase{"CtrlZEndsTheFile", "a\r\n\x1a" "b\r\n", "a\r\n"},
        TextCase{"NoCarriageReturnIsOneLineOf255", std::string(100, 'x') + "\n" + std::string(300, 'y'),
                 std::string(100, 'x') + "\n" + std::string(154, 'y') + "\r\n"},
        TextCase{"CarriageReturnAloneEndsALine", "a\rb\r\n", "a\r\nb\r\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FileDisplayTest, MissingFileShowsNothing) {
  machine.keyboard.Type("x");
  EXPECT_EQ(RunInDoor([] { DoorShowFile("flagfile", true); }), 0);
  EXPECT_EQ(CallerBytes(), "");
  EXPECT_FALSE(machine.keyboard.Empty());
}

TEST_F(FileDisplayTest, NamesMatchWithoutRegardToCase) {
  dir.Write("DIR2", "found\r\n");
  RunInDoor([] { DoorShowFile("dir2", true); });
  EXPECT_EQ(CallerBytes(), "found\r\n");
}

TEST_F(FileDisplayTest, PromptIsWhiteAndTheFileColourComesBack) {
  CallerInfo.GraphicsMode = 1;
  const std::string grey = "\x1b[0;37;40m";
  const std::string green = "\x1b[0;32;40m";
  dir.Write("shown", Lines(1, 24));
  machine.keyboard.Type("\r");
  RunInDoor([] {
    DoorSetColor(2, 0);
    DoorShowFile("shown", true);
  });
  const std::string bytes = CallerBytes();
  const std::string lastLine = "line 24" + grey + "\r\n" + green;
  EXPECT_TRUE(bytes.ends_with(lastLine + "\x1b[0;1;37;40m" + kPrompt + green + Erase())) << bytes;
}

TEST_F(FileDisplayTest, ColourSequencesInTheFileReachTheCallerAndTheLocalScreen) {
  CallerInfo.GraphicsMode = 1;
  EXPECT_EQ(Show("\x1b[1;31mred\r\n"), "\x1b[1;31mred\x1b[0;37;40m\r\n\x1b[0;1;31;40m");
  EXPECT_EQ(pc::sim::CellAttr(1, 1), 12);
}

TEST_F(FileDisplayTest, TheLimitsApplyWhileThePromptWaits) {
  EXPECT_EQ(Show(Lines(1, 24)), Lines(1, 24) + kPrompt + "\r\nKeyboard input time has expired!\r\n");
  EXPECT_EQ(exitCode, 0);
}

TEST_F(FileDisplayTest, AReadErrorEndsTheProgramWithItsRunTimeError) {
  // Reading the start of a process's own memory fails with an I/O error once the file is open.
  std::string report;
  pc::SetErrorReport([&](const std::string& text) { report = text; });
  EXPECT_EQ(RunInDoor([] { DoorShowFile("/proc/self/mem", true); }), pc::dos::error::kDiskRead);
  pc::SetErrorReport(nullptr);
  EXPECT_EQ(report, "Runtime error 100");
  EXPECT_EQ(CallerBytes(), "");
}

}  // namespace
}  // namespace reeltrove::testing
