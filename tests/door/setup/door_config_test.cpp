// The command line and the five-line configuration file: the BBS type in any letter case and the
// reader it selects, the drop-file directory, the locked speed, every failure of the file, and the
// local logon with its line input at the local keyboard.
#include "door/setup/door_config.h"

#include <gtest/gtest.h>

#include "door/setup/caller_line_choice.h"
#include "door/setup/door_options.h"
#include "door/setup/setup_fixture.h"
#include "door/setup/startup_failure.h"
#include "door/upper_case.h"
#include "pc/keyboard/keyboard.h"
#include "pc/serial/serial_hardware.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

using pc::sim::ScreenText;

// The byte FE is a small square in code page 437. Messages that begin with '*' or with plain text
// are written out without it.
const std::string kMark = "\xFE";
const std::string kConfig = "node/reeltrove.cfg";

// A DOOR.SYS of a local caller, enough for the GAP type to read.
const std::string kDoorSys = Lines({"COM0:", "0", "", "", "", "", "", "", "", "Joe Caller", "Springfield",
                                    "555-1234", "", "", "100", "", "", "", "45", "GR"});

class ConfigTest : public SetupTest {
 protected:
  // The bytes go in as given, with no line ends added, so a test decides whether lines end in CR
  // LF or in LF alone, and whether the last line has an end at all.
  void WriteConfig(const std::string& bytes) { dir.Write(kConfig, bytes); }
};

struct BbsTypeCase {
  const char* line1;
  std::string message;  // the failure that shows which reader was chosen, or the refusal
};

class BbsTypeTest : public ConfigTest, public ::testing::WithParamInterface<BbsTypeCase> {};

TEST_P(BbsTypeTest, LineOneSelectsTheReaderOrIsRefused) {
  WriteConfig(std::string(GetParam().line1) + "\r\nnode\r\n\r\n\r\n0\r\n");
  EXPECT_FALSE(RunConfig({kConfig}));
  ExpectFailure(GetParam().message);
}

// The type is compared in capitals but never trimmed: "Pcb" is accepted, while "PCB " and " GAP"
// are refused with their spaces shown. A refusal quotes the capitals, so "pcboard" comes back as
// 'PCBOARD'. Byte 84 is outside a to z and passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Keywords, BbsTypeTest,
    ::testing::Values(BbsTypeCase{"gap", kMark + " ERROR: NODE\\DOOR.SYS not found!"},
                      BbsTypeCase{"pcb", kMark + " ERROR: NODE\\PCBOARD.SYS not found!"},
                      BbsTypeCase{"Pcb", kMark + " ERROR: NODE\\PCBOARD.SYS not found!"},
                      BbsTypeCase{"PCB", kMark + " ERROR: NODE\\PCBOARD.SYS not found!"},
                      BbsTypeCase{"sF", kMark + " ERROR: NODE\\SFDOORS.DAT not found!"},
                      BbsTypeCase{"Rbbs", kMark + " ERROR: NODE\\DORINFO1.DEF not found!"},
                      BbsTypeCase{"wc", kMark + " ERROR: NODE\\CALLINFO.BBS not found!"},
                      BbsTypeCase{"TriTel", kMark + " ERROR: NODE\\TRITEL.SYS not found!"},
                      BbsTypeCase{"door32", kMark + " ERROR: NODE\\DOOR32.SYS not found!"},
                      BbsTypeCase{"DOOR32", kMark + " ERROR: NODE\\DOOR32.SYS not found!"},
                      BbsTypeCase{"wwiv", kMark + " ERROR: NODE\\CHAIN.TXT not found!"},
                      BbsTypeCase{"PCB ", kMark + " Error in configuration--invalid BBS type 'PCB '!"},
                      BbsTypeCase{" GAP", kMark + " Error in configuration--invalid BBS type ' GAP'!"},
                      BbsTypeCase{"", kMark + " Error in configuration--invalid BBS type ''!"},
                      BbsTypeCase{"pcboard", kMark + " Error in configuration--invalid BBS type 'PCBOARD'!"},
                      BbsTypeCase{"g\x84p", kMark + " Error in configuration--invalid BBS type 'G\x84P'!"}),
    [](const ::testing::TestParamInfo<BbsTypeCase>& test) { return testsupport::SpeltName(test.param.line1); });

TEST(UpperCaseTest, OnlyTheLettersAToZChange) {
  EXPECT_EQ(UpperCase("node1\\door.sys"), "NODE1\\DOOR.SYS");
  // The characters '`' and '{' stand directly before 'a' and after 'z' in ASCII, and '@' directly
  // before 'A', so a range test that is off by one at either end would show here.
  EXPECT_EQ(UpperCase("Caf\x82 z{@`"), "CAF\x82 Z{@`");
  // The result holds at most 255 characters; the other 45 are dropped from the end.
  EXPECT_EQ(UpperCase(std::string(300, 'a')), std::string(255, 'A'));
}

TEST_F(ConfigTest, TheDropFileDirectoryGetsItsBackslash) {
  for (const auto& [line2, completed] : std::vector<std::pair<std::string, std::string>>{
           {"c:\\bbs\\", "c:\\bbs\\"}, {"C:\\BBS", "C:\\BBS\\"}, {"", "\\"}, {"node", "node\\"}}) {
    FreshProgram();
    WriteConfig("GAP\r\n" + line2 + "\r\n");
    EXPECT_FALSE(RunConfig({kConfig}));
    EXPECT_EQ(CallerInfo.DropFilePath, completed);
    EXPECT_EQ(Shown(), kMark + " ERROR: " + UpperCase(completed) + "DOOR.SYS not found!");
  }
}

TEST_F(ConfigTest, ATwoLineFileIsValid) {
  WriteConfig("GAP\r\nnode");
  dir.Write("node/DOOR.SYS", kDoorSys);
  EXPECT_TRUE(RunConfig({kConfig}));
  EXPECT_EQ(CallerInfo.ConfigLine3, "");
  EXPECT_EQ(CallerInfo.ConfigLine4, "");
  EXPECT_EQ(CallerInfo.LockedSpeed, 0);
  EXPECT_EQ(CallerInfo.UserName, "Joe Caller");
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(Shown(), "");
}

TEST_F(ConfigTest, ALockedSpeedIsStoredAndAnnounced) {
  WriteConfig("GAP\r\nnode\r\nthird line\r\n fourth \r\n38400 bps\r\nignored\r\n");
  dir.Write("node/DOOR.SYS", kDoorSys);
  EXPECT_TRUE(RunConfig({kConfig}));
  EXPECT_EQ(CallerInfo.ConfigLine3, "third line");
  EXPECT_EQ(CallerInfo.ConfigLine4, " fourth ");
  EXPECT_EQ(CallerInfo.LockedSpeed, 38400);
  EXPECT_EQ(Shown(), kMark + " Serial port locked at: 38400");
  EXPECT_EQ(Beeps(), 0);
}

// Line 6 turns the notice of outcomes off with NO (any letter case), as --no-outcomes does; any
// other line 6, or none, leaves it on.
TEST_F(ConfigTest, LineSixOfNoTurnsTheOutcomeNoticeOff) {
  const struct {
    const char* line6;
    bool off;
  } cases[] = {{"NO\r\n", true}, {"no\r\n", true}, {"", false}, {"YES\r\n", false}, {"NO MORE\r\n", false}};
  for (const auto& test : cases) {
    ResetDoorOptions();
    WriteConfig(std::string("GAP\r\nnode\r\n\r\n\r\n0\r\n") + test.line6);
    dir.Write("node/DOOR.SYS", kDoorSys);
    EXPECT_TRUE(RunConfig({kConfig}));
    EXPECT_EQ(DoorOptions().NoOutcomes, test.off) << test.line6;
  }
}

// Written with a Unix editor: no CR anywhere, so LF ends each line, as CR LF does.
TEST_F(ConfigTest, LineFeedsAloneEndTheLinesOfAFileWithoutCr) {
  WriteConfig("GAP\nnode\nthird line\n fourth \n38400 bps\n");
  // The name is in small letters here and in capitals in other tests, and the reader finds both,
  // so the search does not depend on letter case.
  dir.Write("node/door.sys", kDoorSys);
  EXPECT_TRUE(RunConfig({kConfig}));
  EXPECT_EQ(CallerInfo.DropFilePath, "node\\");
  EXPECT_EQ(CallerInfo.ConfigLine3, "third line");
  EXPECT_EQ(CallerInfo.ConfigLine4, " fourth ");
  EXPECT_EQ(CallerInfo.LockedSpeed, 38400);
  EXPECT_EQ(CallerInfo.UserName, "Joe Caller");
  // One CR makes it a DOS file: the LFs are then characters of one long first line.
  FreshProgram();
  WriteConfig("GAP\nnode\n\r\n");
  EXPECT_FALSE(RunConfig({kConfig}));
  EXPECT_TRUE(Shown().starts_with(kMark + " Error in configuration--invalid BBS type 'GAP")) << Shown();
  EXPECT_EQ(CallerInfo.DropFilePath, "\\");  // line 2 was empty
}

TEST_F(ConfigTest, ALockedSpeedOfZeroIsNotAnnounced) {
  WriteConfig("GAP\r\nnode\r\n\r\n\r\n0\r\n");
  dir.Write("node/DOOR.SYS", kDoorSys);
  EXPECT_TRUE(RunConfig({kConfig}));
  EXPECT_EQ(Shown(), "");
}

TEST_F(ConfigTest, AWordWhereTheSpeedBelongsStopsTheDoor) {
  // Unlike "38400 bps", this line has no digits to start with. The drop file written next is a
  // good one, so the speed is the one thing that can stop the door.
  WriteConfig("GAP\r\nnode\r\n\r\n\r\nfast\r\n");
  dir.Write("node/DOOR.SYS", kDoorSys);
  EXPECT_FALSE(RunConfig({kConfig}));
  ExpectFailure(kMark + " Error in configuration file 'node/reeltrove.cfg'!");
  EXPECT_EQ(CallerInfo.UserName, "");  // no drop file was read
}

TEST_F(ConfigTest, AMissingFileIsNamedExactlyAsTyped) {
  // LOCAL does not do away with the configuration file, which must still open. The name keeps its
  // letter case, where the path of a missing drop file is shown in capitals.
  EXPECT_FALSE(RunConfig({"Node\\Missing.CFG", "local"}));
  ExpectFailure("* Error- Unable to open file 'Node\\Missing.CFG'!");
}

TEST_F(ConfigTest, NoParameterAtAll) {
  // With the screen unseen the message also goes to the log, where the spaces at its end can be
  // compared exactly.
  Unseen();
  EXPECT_FALSE(RunConfig({}));
  ExpectFailure("No Config Name specified on command line !..            ");
  EXPECT_EQ(log, "No Config Name specified on command line !..            \n");  // the spaces too
}

TEST_F(ConfigTest, FailuresGoToTheLogOnlyWhenNobodySeesTheScreen) {
  EXPECT_FALSE(RunConfig({"missing.cfg"}));
  EXPECT_EQ(log, "");
  Unseen();
  // The log is compared whole: one line after two failures means that the first, which was on a
  // visible screen, added nothing.
  EXPECT_FALSE(RunConfig({"missing.cfg"}));
  EXPECT_EQ(log, "* Error- Unable to open file 'missing.cfg'!\n");
}

class LocalLogonTest : public ConfigTest {
 protected:
  // No reader has this type, so a successful start proves that a local logon never gets as far as
  // checking it. The speed of 38400 would be announced on a normal start, which lets a test see
  // that here it is not.
  LocalLogonTest() { WriteConfig("NOSUCHBBS\r\nnode\r\n\r\n\r\n38400\r\n"); }
};

TEST_F(LocalLogonTest, LocalInAnyCaseAsksForANameAgainUntilOneIsTyped) {
  for (const char* local : {"LOCAL", "local", "Local"}) {
    FreshProgram();
    // The first two Enters give empty names, and each brings the prompt again on a new row. That
    // puts the title on row 1, the unanswered prompts on rows 2 and 3, and the accepted name on
    // row 4.
    machine.keyboard.Type("\r\rSam Sysop\r");
    EXPECT_TRUE(RunConfig({kConfig, local}));
    EXPECT_EQ(ScreenText(1).substr(0, 13), kMark + " Local Logon");
    EXPECT_EQ(ScreenText(2).substr(0, 26), kMark + " Please enter your name: ");
    EXPECT_EQ(ScreenText(3).substr(0, 26), kMark + " Please enter your name: ");
    EXPECT_EQ(Shown(4, 1), kMark + " Please enter your name: Sam Sysop");
    EXPECT_EQ(Shown(5, 1), "");  // no notice of the locked speed
    EXPECT_EQ(CallerInfo.UserName, "Sam Sysop");
  }
}

TEST_F(LocalLogonTest, OnlyTheNameIsSet) {
  machine.keyboard.Type("Sam\r");
  // The word after LOCAL is ignored.
  EXPECT_TRUE(RunConfig({kConfig, "LOCAL", "more"}));
  EXPECT_EQ(CallerInfo.UserName, "Sam");
  EXPECT_EQ(CallerInfo.DropFilePath, "node");  // not completed: no drop file is read
  EXPECT_EQ(CallerInfo.GraphicsMode, 1);
  EXPECT_EQ(CallerInfo.SecurityLevel, 0);
  EXPECT_EQ(CallerInfo.BaudRate, 0);
  // With no drop file to supply them, a local caller has these values: 60 minutes, graphics mode
  // 1, and 0 for the security level, the speed and the port.
  EXPECT_EQ(CallerInfo.MinutesLeft, 60);
  EXPECT_EQ(CallerInfo.ComPort, 0);
}

TEST_F(LocalLogonTest, AnyOtherSecondParameterIsIgnored) {
  EXPECT_FALSE(RunConfig({kConfig, "LOCALLY"}));
  ExpectFailure(kMark + " Error in configuration--invalid BBS type 'NOSUCHBBS'!");
}

TEST_F(LocalLogonTest, TheLineInputEchoesEditsAndDropsExtendedKeys) {
  // Traced: Sam, Sa, Sam, Sa, Sax, then three backspaces empty the line and the fourth finds
  // nothing to remove. "Jo" follows, and the tab and F1 leave no trace. After that n gives Jon, 7F
  // rubs it out to Jo, and the last n gives Jon again.
  machine.keyboard.Type("Sam\bm\bx\b\b\b\bJo\t");
  machine.keyboard.Press(pc::scan::kF1);
  machine.keyboard.Type("n\x7f" "n\r");
  EXPECT_TRUE(RunConfig({kConfig, "LOCAL"}));
  EXPECT_EQ(CallerInfo.UserName, "Jon");
  // The echo has to follow the edits as well, with the rubbed-out letters gone from the row and
  // the prompt intact despite the extra backspace.
  EXPECT_EQ(Shown(2, 1), kMark + " Please enter your name: Jon");
}

TEST_F(LocalLogonTest, ALongNameIsCutAt255) {
  // The characters past the 255th are dropped, but the Enter after them still ends the input.
  machine.keyboard.Type(std::string(300, 'n') + "\r");
  EXPECT_TRUE(RunConfig({kConfig, "LOCAL"}));
  EXPECT_EQ(CallerInfo.UserName, std::string(255, 'n'));
}

TEST_F(LocalLogonTest, TheEndOfTheKeyboardsInputEndsTheDoor) {
  machine.keyboard.Type("Sam");  // and no Enter, ever
  // The three letters can be read, but the input ends before an Enter. The unfinished name is
  // discarded, and the exit code is 0, as this is no start-up failure.
  machine.keyboard.endOfInput = true;
  const std::int64_t start = machine.clock.NowMs();
  EXPECT_FALSE(RunConfig({kConfig, "LOCAL"}));
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(machine.clock.NowMs(), start);  // at once, without waiting
  EXPECT_EQ(CallerInfo.UserName, "");
}

// --drop-file PATH: no configuration file; the name says which reader, in any letter case.
class DropFileOptionTest : public ConfigTest {
 protected:
  bool RunDropFile(const std::string& path) {
    // The option takes the place of the parameter, so the empty command line below is no error
    // here. It is set after FreshProgram in the tests that run more than once.
    ChangeDoorOptions().DropFile = path;
    return RunConfig({});
  }
};

TEST_F(DropFileOptionTest, TheNameChoosesTheReader) {
  // The messages show '/' as a backslash and a bare file name with ".\\" before it. The number in
  // DorInfo2.Def is kept, so the door looks for that node's file and not for DORINFO1.DEF.
  const std::pair<const char*, std::string> cases[] = {
      {"node/door.sys", "NODE\\DOOR.SYS"},       {"node/PCBOARD.SYS", "NODE\\PCBOARD.SYS"},
      {"node/sfdoors.dat", "NODE\\SFDOORS.DAT"}, {"node/DorInfo2.Def", "NODE\\DORINFO2.DEF"},
      {"node/callinfo.bbs", "NODE\\CALLINFO.BBS"}, {"node/tritel.sys", "NODE\\TRITEL.SYS"},
      {"node/door32.sys", "NODE\\DOOR32.SYS"},   {"door32.sys", ".\\DOOR32.SYS"},
      {"node/Chain.Txt", "NODE\\CHAIN.TXT"},
  };
  for (const auto& [path, shown] : cases) {
    FreshProgram();
    EXPECT_FALSE(RunDropFile(path));
    EXPECT_EQ(Shown(), kMark + " ERROR: " + shown + " not found!") << path;
  }
}

TEST_F(DropFileOptionTest, TheDropFileAloneStartsTheCallWithNothingLocked) {
  dir.Write("node/door.sys", kDoorSys);
  EXPECT_TRUE(RunDropFile((dir.Path() / "node" / "door.sys").string()));
  EXPECT_EQ(CallerInfo.UserName, "Joe Caller");
  EXPECT_EQ(CallerInfo.LockedSpeed, 0);
  EXPECT_EQ(CallerInfo.DropFilePath, (dir.Path() / "node").string() + "\\");
  EXPECT_EQ(Shown(), "");
  // The RBBS file it names is read, whatever else lies beside it.
  FreshProgram();
  dir.Write("node/DORINFO1.DEF", "");
  dir.Write("node/dorinfo3.def", Lines({"BBS", "SAM", "SYSOP", "COM2", "9600 BAUD,N,8,1", "0", "ANN", "LEE",
                                        "TOWN", "1", "20", "30"}));
  EXPECT_TRUE(RunDropFile("node/dorinfo3.def"));
  EXPECT_EQ(CallerInfo.UserName, "ANN LEE");
  EXPECT_EQ(CallerInfo.ComPort, 2);
}

// A caller on the network who waits for a door that cannot start is told so on the line, in plain
// ASCII; a caller on a COM port is not (the line is the port's), nor one on a line already tried.
TEST_F(ConfigTest, ACallerOnTheNetworkReadsThatTheDoorCannotStart) {
  using Kind = pc::CallerLine::Kind;
  const std::string notice = "\r\nSorry, the door cannot start now. Please try again later.\r\n";
  struct Case {
    const char* title;
    void (*options)(DoorOptionValues&);
    std::vector<pc::SerialHardware::ToldLine> told;
  };
  // Each kind of line fills in one thing: a socket its descriptor, a connect-back its address.
  // Where there is no descriptor, -1 is expected. The COM port case expects no told line at all.
  const Case cases[] = {
      {"stdio", [](DoorOptionValues& o) { o.Stdio = true; }, {{Kind::kStdio, -1, "", notice}}},
      {"a socket", [](DoorOptionValues& o) { o.SocketHandle = 5; }, {{Kind::kSocket, 5, "", notice}}},
      {"a connect-back", [](DoorOptionValues& o) { o.ConnectTo = "2323"; }, {{Kind::kConnect, -1, "2323", notice}}},
      {"a COM port", [](DoorOptionValues&) {}, {}},
  };
  for (const Case& test : cases) {
    pc::SerialHardware serial;
    // This is a copy of the installed machine with the serial hardware alone replaced, so screen,
    // keyboard and clock stay those of the fixture. The serial object is new on each pass, so its
    // list of told lines starts empty.
    pc::Machine machineWithLines = pc::TheMachine();
    machineWithLines.serial = &serial;
    pc::InstallMachine(machineWithLines);
    FreshProgram();
    test.options(ChangeDoorOptions());
    EXPECT_FALSE(RunConfig({"missing.cfg"}));
    ExpectFailure("* Error- Unable to open file 'missing.cfg'!");
    // This must be an ASSERT: the loop below indexes ToldLines by the expected count, and would
    // read past its end if fewer had been told.
    ASSERT_EQ(serial.ToldLines().size(), test.told.size()) << test.title;
    for (std::size_t i = 0; i < test.told.size(); ++i) {
      EXPECT_EQ(serial.ToldLines()[i].kind, test.told[i].kind) << test.title;
      EXPECT_EQ(serial.ToldLines()[i].descriptor, test.told[i].descriptor) << test.title;
      EXPECT_EQ(serial.ToldLines()[i].address, test.told[i].address) << test.title;
      EXPECT_EQ(serial.ToldLines()[i].text, test.told[i].text) << test.title;
    }
  }
}

TEST_F(ConfigTest, ADoor32SocketIsToldTooButNotALineAlreadyTried) {
  pc::SerialHardware serial;
  pc::Machine machineWithLines = pc::TheMachine();
  machineWithLines.serial = &serial;
  pc::InstallMachine(machineWithLines);
  // The socket is noted here directly, as a line the door inherited, with no option set. The
  // notice must still reach descriptor 4.
  NoteInheritedLine(pc::CallerLine::Kind::kSocket, 4);
  EXPECT_FALSE(RunStep([] { StartupFailure("* failed"); }));
  ASSERT_EQ(serial.ToldLines().size(), 1u);
  EXPECT_EQ(serial.ToldLines()[0].descriptor, 4);
  FreshProgram();
  ChangeDoorOptions().ConnectTo = "1";  // once tried (placed, or refused), the line is the port's
  CallerInfo.ComPort = 1;
  EXPECT_FALSE(RunStep([] {
    ChooseCallerLine();
    StartupFailure("* failed");
  }));
  // The same serial object has served both failures and still holds the first notice, so a count
  // of 1 means that the second failure told nobody.
  EXPECT_EQ(serial.ToldLines().size(), 1u);
}

}  // namespace
}  // namespace reeltrove::testing
