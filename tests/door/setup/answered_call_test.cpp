// A call the door answers itself: the answer configuration and its wrong lines, the caller's name
// as the prompt takes it (keys, echo, length, Enter on nothing), and the whole: a node number from
// the board, the name asked on the line, the node's DOOR32.SYS as written, and the call read from it.
#include "door/setup/answered_call.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door/setup/answer_config.h"
#include "door/setup/caller_name_prompt.h"
#include "door/setup/door_options.h"
#include "door/setup/node_number.h"
#include "door/setup/setup_fixture.h"
#include "host/watch/node_board.h"
#include "pc/clock/clock.h"
#include "pc/machine/machine.h"
#include "support/system_log_capture.h"

namespace reeltrove::testing {
namespace {

// Follows an answered call through its two steps. PrepareAnsweredCall reads the configuration and
// claims a node; once the line is up, CompleteAnsweredCall asks the name, writes the node's
// DOOR32.SYS and fills CallerInfo by reading it back. ReadAnswerConfig and AskCallerName are also
// run alone. RunStep gives true when a step returns and false when it ends the program, after
// which the message or the exit code is checked.
const std::string kMark = "\xFE";
const std::string kLineEnd = "\x1b[0;37;40m\r\n\x1b[0;37;40m";  // DoorWriteLn's, in graphics mode
const std::string kPrompt = "What is your name? ";

class AnsweredCallTest : public SetupTest {
 protected:
  AnsweredCallTest() {
    const pc::TimeOfDay now = pc::GetTime();  // the call starts now: its minutes have not run out
    CallerInfo.StartHour = now.hour;
    CallerInfo.StartMinute = now.minute;
    CallerInfo.StartSecond = now.second;
  }

  // The caller's keys on the line, then the prompt run; the name it gives.
  std::string Asked(const std::string& keys) {
    MakeRemoteCall();
    machine.com1.Push(keys);
    // Stays as it is if the prompt ends the program instead of returning, so a lost call can't
    // pass for an empty name.
    std::string name = "untouched";
    EXPECT_TRUE(RunStep([&] { name = AskCallerName(7); }));
    echo = CallerBytes();
    return name;
  }
  std::string echo;
};

TEST_F(AnsweredCallTest, TheConfigurationGivesSecurityMinutesAndNodes) {
  // Four different values, so that two lines read in the wrong order would show.
  dir.Write("answer.cfg", "20\n45\n3\n9\n");
  AnswerSettings settings;
  EXPECT_TRUE(RunStep([&] { settings = ReadAnswerConfig("answer.cfg"); }));
  EXPECT_EQ(settings.SecurityLevel, 20);
  EXPECT_EQ(settings.Minutes, 45);
  EXPECT_EQ(settings.FirstNode, 3);
  EXPECT_EQ(settings.LastNode, 9);
}

TEST_F(AnsweredCallTest, AWrongConfigurationIsAStartUpFailure) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file
    std::string message;
  };
  const std::string wrong = kMark + " Error in answer configuration 'answer.cfg': ";
  // Each text breaks one rule and leaves the lines before it valid, so the message must name that
  // rule. A missing file fails at the opening and has a message of its own, without the common
  // beginning.
  const Case cases[] = {
      {"no file", nullptr, "* Error- Unable to open file 'answer.cfg'!"},
      {"a word", "10\nsixty\n1\n9\n", wrong + "a line is not a number!"},
      {"a negative security level", "-1\n60\n1\n9\n", wrong + "line 1, the security level, is not 0 to 32767!"},
      {"no minutes", "10\n0\n1\n9\n", wrong + "line 2, the minutes of a call, is not 1 or more!"},
      {"short", "10\n60\n", wrong + "lines 3 and 4 are not a first and a last node number from 1 up!"},
      {"node 0", "10\n60\n0\n9\n", wrong + "lines 3 and 4 are not a first and a last node number from 1 up!"},
      {"last before first", "10\n60\n5\n4\n", wrong + "lines 3 and 4 are not a first and a last node number from 1 up!"},
  };
  for (const Case& test : cases) {
    // Each case ends the program, so the next needs a fresh one. The old file goes too, or a case
    // without a file would find the one before it.
    FreshProgram();
    std::filesystem::remove(dir.Path() / "answer.cfg");
    if (test.text != nullptr) dir.Write("answer.cfg", test.text);
    EXPECT_FALSE(RunStep([] { ReadAnswerConfig("answer.cfg"); })) << test.name;
    ExpectFailure(test.message);
  }
}

struct NameCase {
  const char* name;
  std::string keys;
  std::string taken;
  std::string echo;  // after the first prompt, up to the last line end
};

class CallerNameCases : public AnsweredCallTest, public ::testing::WithParamInterface<NameCase> {};

// The heading is checked first and fatally, since the rest of the echo is cut at its length. What
// remains must match exactly, so a stray echoed byte fails the case.
TEST_P(CallerNameCases, TakesAndEchoes) {
  const NameCase& c = GetParam();
  EXPECT_EQ(Asked(c.keys), c.taken);
  const std::string heading = "ReelTrove, node 7." + kLineEnd + kPrompt;
  ASSERT_TRUE(echo.starts_with(heading)) << echo;
  EXPECT_EQ(echo.substr(heading.size()), c.echo + kLineEnd);
}

// An erase is echoed as back, blank, back. "\x7f" stands apart from "ee" because the compiler
// would otherwise read the letters as more hex digits. In "  Ann  Lee " the leading spaces and the
// second inner one are dropped unechoed; the last is echoed, as another word could follow, but is
// missing from the name. In "\r  \rBo\r" both of the first two Enters find nothing typed, so the
// prompt appears three times in all.
INSTANTIATE_TEST_SUITE_P(
    Keys, CallerNameCases,
    ::testing::Values(
        NameCase{"AName", "Ann Lee\r", "Ann Lee", "Ann Lee"},
        NameCase{"BackspaceAndDeleteErase", "Anx\bn Lx\x7f" "ee\r", "Ann Lee", "Anx\b \bn Lx\b \bee"},
        NameCase{"EraseOnNothingEchoesNothing", "\b\x7f" "Al\r", "Al", "Al"},
        NameCase{"NoSpaceFirstOrTwice", "  Ann  Lee \r", "Ann Lee", "Ann Lee "},
        NameCase{"ControlAndHighKeysAreIgnored", "A\x01\x1b\tn\x82n\r", "Ann", "Ann"},
        NameCase{"ThirtyCharactersAtMost", std::string(35, 'z') + "\r", std::string(30, 'z'), std::string(30, 'z')},
        NameCase{"EnterOnNothingAsksAgain", "\r  \rBo\r", "Bo", kLineEnd + kPrompt + kLineEnd + kPrompt + "Bo"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(AnsweredCallTest, ACallerWhoHangsUpAtThePromptEndsTheCall) {
  const testsupport::SystemLogCapture systemLog;
  MakeRemoteCall();
  machine.com1.Push("An");
  machine.com1.dcd = false;
  EXPECT_FALSE(RunStep([] { AskCallerName(1); }));
  EXPECT_EQ(exitCode, 0);
  // Two spaces, because the name between them is still empty: the letters typed so far were never
  // taken as one.
  EXPECT_EQ(systemLog.Messages(), std::vector<std::string>{"caller  hung up"});
}

// A board that hands out node 5 with a directory in the test's own.
class OneNodeBoard : public pc::NodeBoard {
 public:
  explicit OneNodeBoard(std::string directory) : directory_(std::move(directory)) {}
  void Announce(std::string_view, std::function<pc::NodeDetails()>) override {}
  // Notes the range asked for and gives node 5 whatever it was, so the test can check both the
  // request and the use of the answer.
  pc::NodeClaim ClaimNode(std::int32_t first, std::int32_t last) override {
    asked = {first, last};
    return pc::NodeClaim{5, directory_, {}};
  }
  std::pair<std::int32_t, std::int32_t> asked;

 private:
  std::string directory_;
};

TEST_F(AnsweredCallTest, TheNodesDoor32SysIsWrittenAndTheCallReadFromIt) {
  int pair[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // 2000 minutes is more than the drop-file reader lets through, which tells the value written
  // from the value read back.
  dir.Write("answer.cfg", "20\r\n2000\r\n3\r\n9\r\n");
  std::filesystem::create_directory(dir.Path() / "node5");
  OneNodeBoard board((dir.Path() / "node5").string());
  pc::TheMachine().nodes = &board;
  ChangeDoorOptions().Answer = true;
  ChangeDoorOptions().SocketHandle = pair[0];
  SetCommandLine({"answer.cfg"});
  EXPECT_TRUE(RunStep(PrepareAnsweredCall));
  EXPECT_EQ(board.asked, std::make_pair(3, 9));
  EXPECT_EQ(NodeNumber(), 5);
  // The keys can only be sent once the line is up, and the name is asked in the second step, so
  // this stands between the two.
  MakeRemoteCall();
  machine.com1.Push("Ann Lee\r");
  EXPECT_TRUE(RunStep(CompleteAnsweredCall));
  // The board is local to this test, so the machine must let go of it before it is destroyed.
  pc::TheMachine().nodes = nullptr;

  // Type 2 is a socket, followed by its descriptor and the speed. The one name given fills both
  // the real name and the alias, and the last line is the node claimed.
  EXPECT_EQ(dir.Read("node5/DOOR32.SYS"), "2\r\n" + std::to_string(pair[0]) +
                                              "\r\n38400\r\nReelTrove\r\n0\r\nAnn Lee\r\nAnn Lee\r\n20\r\n2000\r\n1\r\n5\r\n");
  EXPECT_EQ(CallerInfo.UserName, "Ann Lee");
  EXPECT_EQ(CallerInfo.SecurityLevel, 20);
  // The file says 2000, but reading it caps the minutes at 999, so CallerInfo came from the file
  // and not straight from the configuration.
  EXPECT_EQ(CallerInfo.MinutesLeft, 999);
  EXPECT_EQ(CallerInfo.BaudRate, 38400);
  EXPECT_EQ(NodeNumber(), 5);
  ::close(pair[0]);
  ::close(pair[1]);
}

// The first half has neither a line nor a node to claim, and the message is about the line: that
// check comes first. Stdio satisfies it in the second half, so the claim is reached and its reason
// is passed on in the message.
TEST_F(AnsweredCallTest, NoLineOrNoNodeIsAStartUpFailure) {
  dir.Write("answer.cfg", "20\n60\n1\n9\n");
  SetCommandLine({"answer.cfg"});
  EXPECT_FALSE(RunStep(PrepareAnsweredCall));
  ExpectFailure(kMark + " ERROR: --answer needs the caller's line: --socket FD, --stdio or --connect!");

  FreshProgram();
  SetCommandLine({"answer.cfg"});
  ChangeDoorOptions().Stdio = true;
  EXPECT_FALSE(RunStep(PrepareAnsweredCall));  // the simulated machine has no run directory
  ExpectFailure(kMark + " ERROR: No node for the call: This machine has no run directory to number nodes in.");
}

}  // namespace
}  // namespace reeltrove::testing
