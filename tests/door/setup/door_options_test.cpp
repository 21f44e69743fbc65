// The door's command line as a table: the documented form unchanged, options before it, each option
// and its value, --help and --version, and every refusal with its one-line reason and the usage.
#include "door/setup/door_options.h"

#include <gtest/gtest.h>

#include "door/door_fixture.h"
#include "door/setup/door_init.h"
#include "host/watch/node_board.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

using Kind = CommandLineVerdict::Kind;

// One row of the table: the words typed after the program's name, and what TakeCommandLine must
// make of them. The outcome is spread over three places, namely the verdict it returns, the
// command line it leaves behind and the options it sets, and a row can check all three.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> words;
  Kind kind;
  std::vector<std::string> commandLine;  // what is left for the configuration reader
  // This is empty for a command line that runs the door, since such a verdict carries no text. For
  // help it is the first line of the usage, and for a refusal it is the reason without its line
  // end.
  std::string firstLine;                 // of the text shown (the reason, for a refusal)
  // A plain function pointer is enough because the lambdas in the table capture nothing. It is
  // called for refusals too, without a test for null, so each row has to supply a function.
  void (*check)(const DoorOptionValues&);
};

// GoogleTest prints the parameter of a failing case through this operator. Without it the report
// would show the raw bytes of the struct instead of the name of the row.
std::ostream& operator<<(std::ostream& out, const CommandLineCase& c) { return out << c.name; }

// For rows whose kind, text and remaining words already say everything, so that there are no
// option values to look at.
void Nothing(const DoorOptionValues&) {}

class CommandLineTest : public DoorTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, TakesTheOptionsAndLeavesTheRest) {
  const CommandLineCase& c = GetParam();
  // The call returns the verdict and also changes state shared by the whole program, which
  // CommandLine and DoorOptions read below. It must therefore come before either of them is looked
  // at.
  const CommandLineVerdict verdict = TakeCommandLine(c.words);
  EXPECT_EQ(verdict.kind, c.kind);
  // When the text has no line end, find returns npos and substr takes the whole text, so an empty
  // text compares equal to an empty first line.
  EXPECT_EQ(verdict.text.substr(0, verdict.text.find('\n')), c.firstLine);
  // The words that are left matter when the door goes on to read its configuration. For the other
  // kinds the table leaves that field empty and nothing is compared.
  if (c.kind == Kind::kRunDoor) {
    EXPECT_EQ(CommandLine(), c.commandLine);
  }
  if (c.kind == Kind::kRefused) {
    EXPECT_EQ(verdict.exitCode, 2);
    // The comparison is exact, so the reason must be one line, with the full usage directly after
    // it and nothing before, between or behind.
    EXPECT_EQ(verdict.text, c.firstLine + "\n" + DoorUsage());  // the reason, then the usage
  } else {
    // Help, the version, the list of doors and watching a door are not errors, so they share exit
    // code 0 with a normal run.
    EXPECT_EQ(verdict.exitCode, 0);
  }
  c.check(DoorOptions());
}

// A value may be the next word or follow '='. An option may be shortened while one name fits:
// --tel is --telnet, but --s fits --stdio and --socket and is refused. Options end at the first
// other word, so --telnet after n.cfg is left for the configuration reader. The node after --watch
// is optional, and a word beginning with a dash is not taken for it. The two rows on length are
// one character over their limits: a slash and 107 letters make 108, a slash and 254 letters make
// 255.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"ConfigAlone", {"node1.cfg"}, Kind::kRunDoor, {"node1.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_FALSE(TransportNamed()); EXPECT_FALSE(o.Telnet); }},
        CommandLineCase{"ConfigAndLocal", {"node1.cfg", "local"}, Kind::kRunDoor, {"node1.cfg", "local"}, "", Nothing},
        CommandLineCase{"NothingAtAll", {}, Kind::kRunDoor, {}, "", Nothing},
        CommandLineCase{"Stdio", {"--stdio", "node1.cfg"}, Kind::kRunDoor, {"node1.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_TRUE(o.Stdio); EXPECT_TRUE(TransportNamed()); }},
        CommandLineCase{"SocketAndTelnet", {"--socket", "5", "--telnet", "node1.cfg"}, Kind::kRunDoor, {"node1.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.SocketHandle, 5); EXPECT_TRUE(o.Telnet); }},
        CommandLineCase{"SocketWithEquals", {"--socket=0", "node1.cfg"}, Kind::kRunDoor, {"node1.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.SocketHandle, 0); }},
        CommandLineCase{"ConnectToAPort", {"--connect", "2323", "n.cfg"}, Kind::kRunDoor, {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.ConnectTo, "2323"); }},
        CommandLineCase{"ConnectToAUnixSocket", {"--connect", "/run/wwiv/node2.sock", "n.cfg"}, Kind::kRunDoor,
                        {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.ConnectTo, "/run/wwiv/node2.sock"); }},
        CommandLineCase{"ConnectToAUnixSocketPathTooLong", {"--connect", "/" + std::string(107, 's'), "n.cfg"},
                        Kind::kRefused, {}, "reeltrove: option '--connect' takes a socket path of at most 107 characters",
                        Nothing},
        CommandLineCase{"ConnectToAHost", {"--connect=bbs.local:2323", "n.cfg"}, Kind::kRunDoor, {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.ConnectTo, "bbs.local:2323"); }},
        CommandLineCase{"CharsetIsCp437ByDefault", {"n.cfg"}, Kind::kRunDoor, {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.Charset, pc::CallerCharset::kCp437); }},
        CommandLineCase{"CharsetUtf8", {"--charset", "utf8", "n.cfg"}, Kind::kRunDoor, {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.Charset, pc::CallerCharset::kUtf8); }},
        CommandLineCase{"CharsetAutoWithTelnet", {"--telnet", "--charset=AUTO", "n.cfg"}, Kind::kRunDoor, {"n.cfg"},
                        "", [](const DoorOptionValues& o) {
                          // The value was typed as AUTO, so the names of the character sets are
                          // matched in any letter case.
                          EXPECT_EQ(o.Charset, pc::CallerCharset::kAuto);
                          // Telnet was given before the character set and must still be on after
                          // it, as the two options are independent.
                          EXPECT_TRUE(o.Telnet);
                        }},
        CommandLineCase{"NoShell", {"--no-shell", "n.cfg", "LOCAL"}, Kind::kRunDoor, {"n.cfg", "LOCAL"}, "",
                        [](const DoorOptionValues& o) { EXPECT_TRUE(o.NoShell); }},
        CommandLineCase{"AnAbbreviation", {"--tel", "n.cfg"}, Kind::kRunDoor, {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_TRUE(o.Telnet); }},
        CommandLineCase{"OptionsEndAtTheConfig", {"n.cfg", "--telnet"}, Kind::kRunDoor, {"n.cfg", "--telnet"}, "",
                        [](const DoorOptionValues& o) { EXPECT_FALSE(o.Telnet); }},
        CommandLineCase{"DoubleDashEndsThem", {"--", "--odd.cfg"}, Kind::kRunDoor, {"--odd.cfg"}, "", Nothing},
        CommandLineCase{"Help", {"--help"}, Kind::kShowHelp, {}, "usage: reeltrove [OPTION]... CONFIG [LOCAL]",
                        Nothing},
        CommandLineCase{"HelpWinsOverTheRest", {"--stdio", "--help", "n.cfg"}, Kind::kShowHelp, {},
                        "usage: reeltrove [OPTION]... CONFIG [LOCAL]", Nothing},
        CommandLineCase{"Version", {"--version"}, Kind::kShowVersion, {}, "reeltrove 1.0.0", Nothing},
        CommandLineCase{"UnknownOption", {"--fast", "n.cfg"}, Kind::kRefused, {}, "reeltrove: unknown option '--fast'",
                        Nothing},
        CommandLineCase{"UnknownShortOption", {"-x", "n.cfg"}, Kind::kRefused, {}, "reeltrove: unknown option '-x'",
                        Nothing},
        CommandLineCase{"AmbiguousAbbreviation", {"--s", "n.cfg"}, Kind::kRefused, {}, "reeltrove: unknown option '--s'",
                        Nothing},
        CommandLineCase{"MissingValue", {"--socket"}, Kind::kRefused, {}, "reeltrove: option '--socket' needs a value",
                        Nothing},
        CommandLineCase{"ValueNotTaken", {"--telnet=yes", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: option '--telnet' takes no value", Nothing},
        CommandLineCase{"SocketNotANumber", {"--socket", "three", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: option '--socket' takes a descriptor number, not 'three'", Nothing},
        CommandLineCase{"SocketNegative", {"--socket=-1", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: option '--socket' takes a descriptor number, not '-1'", Nothing},
        CommandLineCase{"ConnectPortOutOfRange", {"--connect", "localhost:70000", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: option '--connect' takes [HOST:]PORT with a port from 1 to 65535, not "
                        "'localhost:70000'",
                        Nothing},
        CommandLineCase{"CharsetUnknown", {"--charset", "latin1", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: option '--charset' takes cp437, utf8 or auto, not 'latin1'", Nothing},
        CommandLineCase{"TwoTransports", {"--stdio", "--socket", "4", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: only one of --stdio, --socket and --connect may be given", Nothing},
        CommandLineCase{"Node", {"--node", "3", "n.cfg"}, Kind::kRunDoor, {"n.cfg"}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.Node, "3"); }},
        CommandLineCase{"NodeNotANumber", {"--node", "main", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: option '--node' takes a node number, not 'main'", Nothing},
        CommandLineCase{"DropFileInPlaceOfTheConfig", {"--stdio", "--drop-file", "/bbs/node2/door32.sys"},
                        Kind::kRunDoor, {}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.DropFile, "/bbs/node2/door32.sys"); }},
        CommandLineCase{"DropFileOfANodesRbbs", {"--drop-file=DORINFO2.DEF"}, Kind::kRunDoor, {}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.DropFile, "DORINFO2.DEF"); }},
        CommandLineCase{"DropFileWithAConfigToo", {"--drop-file", "/n/DOOR.SYS", "n.cfg"}, Kind::kRefused, {},
                        "reeltrove: --drop-file takes the place of CONFIG [LOCAL]: give one or the other", Nothing},
        CommandLineCase{"AnswerWithItsConfig", {"--answer", "--socket", "0", "answer.cfg"}, Kind::kRunDoor,
                        {"answer.cfg"}, "", [](const DoorOptionValues& o) { EXPECT_TRUE(o.Answer); }},
        CommandLineCase{"AnswerWithADropFile", {"--answer", "--drop-file", "/n/DOOR32.SYS"}, Kind::kRefused, {},
                        "reeltrove: --answer writes the node's own drop file: --drop-file may not be given with it",
                        Nothing},
        CommandLineCase{"DropFileOfNoKnownName", {"--drop-file", "/n/door.txt"}, Kind::kRefused, {},
                        "reeltrove: option '--drop-file' takes the path of a DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, "
                        "PCBOARD.SYS, SFDOORS.DAT, CALLINFO.BBS, TRITEL.SYS or CHAIN.TXT, not '/n/door.txt'",
                        Nothing},
        CommandLineCase{"DropFileInADirectoryTooLong", {"--drop-file", "/" + std::string(254, 'd') + "/door.sys"},
                        Kind::kRefused, {},
                        "reeltrove: option '--drop-file' takes a path whose directory has at most 254 characters",
                        Nothing},
        CommandLineCase{"Who", {"--who"}, Kind::kListDoors, {}, "", Nothing},
        CommandLineCase{"WatchTheOnlyDoor", {"--watch"}, Kind::kWatchDoor, {}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.WatchNode, ""); }},
        CommandLineCase{"WatchANode", {"--watch", "node1"}, Kind::kWatchDoor, {}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.WatchNode, "node1"); }},
        CommandLineCase{"WatchBeforeAnOption", {"--watch", "--node=2"}, Kind::kWatchDoor, {}, "",
                        [](const DoorOptionValues& o) { EXPECT_EQ(o.WatchNode, ""); }}),
    testsupport::NameFromName{});

// The usage names every option with its value and a line of help; a name too wide for its column
// has its help on the next line, in the column.
TEST(DoorUsageTest, ListsEveryOption) {
  const std::string usage = DoorUsage();
  // Declaring the loop variable as a std::string turns each literal into an object, which the + in
  // the searches below needs. Each entry is the option together with its value, exactly as the
  // usage prints it.
  for (const std::string option : {"--stdio", "--socket FD", "--connect [HOST:]PORT|PATH", "--telnet",
                                   "--charset cp437|utf8|auto", "--no-shell", "--node N", "--who",
                                   "--watch [NODE]", "--help", "--version"}) {
    // The line break and two spaces in front tie the match to the start of a usage line, so an
    // option that is merely mentioned in the help of another does not count. The space behind it
    // shows that the name ends there and the help follows on the same line.
    const bool helpBeside = usage.find("\n  " + option + " ") != std::string::npos;
    // The other layout is for wide names: the line ends after the name, and the next one starts
    // with 26 spaces, the width of the name column. A change to that width in the usage has to be
    // made here as well.
    const bool helpBelow = usage.find("\n  " + option + "\n" + std::string(26, ' ')) != std::string::npos;
    // Either layout will do, so an option may be reworded and move from one to the other without
    // breaking the test.
    EXPECT_TRUE(helpBeside || helpBelow) << option;
  }
  // The watcher detaches with the key the usage names.
  EXPECT_NE(usage.find(std::string(pc::kWatchDetachKeyName) + " detaches"), std::string::npos);
}

// A refused command line notes where its words put the caller, whatever else is wrong, so that
// the caller can be told.
TEST(RefusedCommandLineTest, NotesTheCallersLine) {
  // The two fields are what the verdict itself must report. They do not come from DoorOptions, so
  // a caller's line is known even when the command line as a whole is refused.
  struct Case {
    std::vector<std::string> words;
    bool stdio;
    // A value of -1 means that no socket was named. 0 could not serve for that, since --socket=0
    // is a valid descriptor.
    int socket;
  };
  // Each row holds at least one mistake, and the place of the transport varies: before the bad
  // word, after it, or shortened to --sock=4 next to an unknown option. In the last row --stdio
  // comes after "--", so it is an ordinary word and puts the caller nowhere. The first row
  // therefore expects stdio and -1, the second no stdio and 5.
  const Case cases[] = {
      {{"--stdio", "--charset", "latin1", "a.cfg"}, true, -1},
      {{"--charset", "latin1", "--socket", "5", "a.cfg"}, false, 5},
      {{"--sock=4", "--bogus", "a.cfg"}, false, 4},
      {{"--charset", "latin1", "a.cfg"}, false, -1},
      {{"--charset", "latin1", "--", "--stdio"}, false, -1},
  };
  for (const Case& c : cases) {
    const CommandLineVerdict verdict = TakeCommandLine(c.words);
    // This confirms that the row really is refused, since the fields checked next are about
    // refused command lines.
    EXPECT_EQ(verdict.kind, CommandLineVerdict::Kind::kRefused) << c.words[0];
    EXPECT_EQ(verdict.callerOnStdio, c.stdio) << c.words[0];
    EXPECT_EQ(verdict.callerSocket, c.socket) << c.words[0];
  }
}

// A command line taken again starts afresh (a test, or the door's main, may take one twice).
TEST_F(DoorTest, ACommandLineTakenAgainStartsAfresh) {
  // The first call sets two options and leaves a.cfg. The second names no option, so anything
  // still set afterwards can only have been carried over from the first.
  TakeCommandLine({"--telnet", "--stdio", "a.cfg"});
  TakeCommandLine({"b.cfg"});
  EXPECT_FALSE(DoorOptions().Telnet);
  EXPECT_FALSE(DoorOptions().Stdio);
  // The remaining words are replaced and not added to: a.cfg must be gone, or the configuration
  // reader would take it for its first parameter.
  EXPECT_EQ(CommandLine(), std::vector<std::string>{"b.cfg"});
}

}  // namespace
}  // namespace reeltrove::testing
