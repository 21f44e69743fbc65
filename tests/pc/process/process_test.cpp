// Program start: an argument text split as DOS splits it and turned into the host arguments, and
// the Linux process device running them through a real /bin/sh.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machines/sim_machine.h"
#include "pc/process/linux_process.h"
#include "pc/process/process.h"
#include "support/case_name.h"
#include "support/temp_directory.h"

namespace pc {
namespace {

using namespace std::string_literals;

// Tests how a DOS argument text reaches a program. HostArguments turns the text into an argument
// vector, which is compared without starting anything, and a simulated device records what Exec
// hands over. The last part has LinuxProcess run commands through the real /bin/sh in a fresh
// current directory and looks at their output files, exit codes and signal masks. In both parts
// the words of the text must reach the shell as data, and only a redirection at the very end keeps
// its meaning.
struct ArgumentCase {
  const char* what;
  std::string text;
  std::vector<std::string> hostArguments;
};

// GoogleTest finds this by its name and shows the description of the case in place of its raw
// bytes.
void PrintTo(const ArgumentCase& argument, std::ostream* os) { *os << argument.what; }

class HostArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(HostArgumentsTest, BecomesTheHostArguments) {
  EXPECT_EQ(HostArguments("/bin/sh", GetParam().text), GetParam().hostArguments) << GetParam().what;
}

// The s suffix keeps the NUL bytes, which separate words just as spaces and tabs do; a line feed
// does not. After /c each word is put in single quotes, and a quote inside closes them, adds an
// escaped one and opens them again: it's becomes 'it'\''s'. A > or >> redirects only before the
// last word, or as the last sign with no name after it: in "a > b c > out" the first sign is a
// quoted word and the second redirects. Without /c the words stay separate arguments and need no
// quotes.
const ArgumentCase kArgumentCases[] = {
    {"the night run's multi-volume text", " /c TAPE restore  C:\\FILES\\FOO.ZIP     \0C:\\RESTORE\\FOO.ZIP      /V=3 > TLOG.LOG"s,
     {"/bin/sh", "-c", "'TAPE' 'restore' 'C:\\FILES\\FOO.ZIP' 'C:\\RESTORE\\FOO.ZIP' '/V=3' > 'TLOG.LOG'"}},
    {"the single-volume text", " /c TAPE restore  A.ZIP\0B.ZIP /V=1 >TLOG.LOG "s,
     {"/bin/sh", "-c", "'TAPE' 'restore' 'A.ZIP' 'B.ZIP' '/V=1' > 'TLOG.LOG'"}},
    {"tabs and runs of separators", "/C\ta\t\t b\0\0c"s, {"/bin/sh", "-c", "'a' 'b' 'c'"}},
    {"appending", "/c echo x >> out.log", {"/bin/sh", "-c", "'echo' 'x' >> 'out.log'"}},
    {"a redirection without a file", "/c echo >", {"/bin/sh", "-c", "'echo' > ''"}},
    {"a semicolon", "/c TAPE a;touch pwned", {"/bin/sh", "-c", "'TAPE' 'a;touch' 'pwned'"}},
    {"command substitution", "/c TAPE $(touch pwned)", {"/bin/sh", "-c", "'TAPE' '$(touch' 'pwned)'"}},
    {"backquotes", "/c TAPE `touch pwned`", {"/bin/sh", "-c", "'TAPE' '`touch' 'pwned`'"}},
    {"a single quote", "/c TAPE it's", {"/bin/sh", "-c", "'TAPE' 'it'\\''s'"}},
    {"a double quote", "/c TAPE \"x", {"/bin/sh", "-c", "'TAPE' '\"x'"}},
    {"a pipe and an ampersand", "/c TAPE a|b&c", {"/bin/sh", "-c", "'TAPE' 'a|b&c'"}},
    {"a newline inside a word", "/c TAPE a\ntouch pwned", {"/bin/sh", "-c", "'TAPE' 'a\ntouch' 'pwned'"}},
    {"a redirection sign inside a word is text", "/c TAPE a>b", {"/bin/sh", "-c", "'TAPE' 'a>b'"}},
    {"a recorded name holding \" >\" is data", " /c TAPE restore  C:\\FILES\\A >TLOG.BAK\0RESTORE\\A >TLOG.BAK /V=3 > TLOG.LOG"s,
     {"/bin/sh", "-c", "'TAPE' 'restore' 'C:\\FILES\\A' '>TLOG.BAK' 'RESTORE\\A' '>TLOG.BAK' '/V=3' > 'TLOG.LOG'"}},
    {"the same in single-volume mode", " /c TAPE restore  A >DIR3\0B >DIR3 /V=1 >TLOG.LOG "s,
     {"/bin/sh", "-c", "'TAPE' 'restore' 'A' '>DIR3' 'B' '>DIR3' '/V=1' > 'TLOG.LOG'"}},
    {"a bare > inside the text is data", "/c TAPE a > b c > out", {"/bin/sh", "-c", "'TAPE' 'a' '>' 'b' 'c' > 'out'"}},
    {"a text that ends in no redirection", "/c echo > x y", {"/bin/sh", "-c", "'echo' '>' 'x' 'y'"}},
    {"an empty text: the interpreter alone", "", {"/bin/sh"}},
    {"only separators", " \t", {"/bin/sh"}},
    {"no /c: the words as arguments", "-x  y", {"/bin/sh", "-x", "y"}},
};

INSTANTIATE_TEST_SUITE_P(Texts, HostArgumentsTest, ::testing::ValuesIn(kArgumentCases), testsupport::NameFromWhat{});

TEST(ProgramStart, LongTextIsPassedWhole) {
  // Longer than the 255 characters of a length-byte string and than a DOS command tail, so a cut
  // at either limit would show.
  const std::string longName(300, 'N');
  const std::vector<std::string> arguments = HostArguments("/bin/sh", "/c TAPE restore " + longName);
  ASSERT_EQ(arguments.size(), 3u);
  EXPECT_NE(arguments[2].find(longName), std::string::npos);
}

TEST(ProgramStart, EnvironmentIsLookedUpWithoutRegardToCase) {
  ::setenv("ReelTroveTestVariable", "value", 1);
  // Neither spelling asked for is the one that was set, and Linux itself tells them apart, so the
  // names have to be compared without case.
  EXPECT_EQ(FindEnv("REELTROVETESTVARIABLE"), "value");
  EXPECT_EQ(FindEnv("reeltrovetestvariable"), "value");
  ::unsetenv("ReelTroveTestVariable");
  EXPECT_EQ(FindEnv("REELTROVETESTVARIABLE"), std::nullopt);
}

TEST(ProgramStart, CommandInterpreterIsComspecOrBinSh) {
  const std::string saved = FindEnv("COMSPEC").value_or("");
  ::setenv("COMSPEC", "/usr/bin/env", 1);
  EXPECT_EQ(CommandInterpreter(), "/usr/bin/env");
  ::unsetenv("COMSPEC");
  EXPECT_EQ(CommandInterpreter(), "/bin/sh");
  // The environment belongs to the whole process, so the value is put back for the tests that
  // follow.
  if (!saved.empty()) ::setenv("COMSPEC", saved.c_str(), 1);
}

TEST(ProgramStart, SimulatedDeviceRecordsProgramAndTextAndGivesTheScriptedOutcome) {
  sim::SimMachine machine;
  machine.process.outcome = ExecOutcome{0, 7};
  const ExecOutcome outcome = Exec("C:\\COMMAND.COM", "/c dir\0x"s);
  EXPECT_EQ(outcome.exitCode, 7);
  ASSERT_EQ(machine.process.runs.size(), 1u);
  EXPECT_EQ(machine.process.runs[0].program, "C:\\COMMAND.COM");
  // The text arrives in one piece with its NUL and the /c still in it: Exec leaves the splitting
  // to the device.
  EXPECT_EQ(machine.process.runs[0].argumentText, "/c dir\0x"s);
}

// Runs argument texts through the real /bin/sh in a fresh directory.
class RealShellTest : public ::testing::Test {
 protected:
  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  linux_host::LinuxProcess process;
  testsupport::TempDirectory directory_;  // the current directory while the test runs
};

TEST_F(RealShellTest, NamesThatTryToBreakOutArriveAsTextAndRunNothing) {
  const std::string names[] = {"a;touch pwned", "$(touch pwned)", "`touch pwned`", "x'y;touch pwned;'",
                               "\"$(touch pwned)\"", "a|touch pwned", "a&touch pwned", "a\ntouch pwned"};
  for (const std::string& name : names) {
    // The printf command repeats its format for each argument, so every word comes out with a bar
    // behind it. "a;touch pwned" given twice must print a;touch|pwned|a;touch|pwned| and start no
    // touch.
    const ExecOutcome outcome = process.Run("/bin/sh", " /c printf %s| " + name + "\0"s + name + " > out.txt");
    EXPECT_EQ(outcome.dosError, 0) << name;
    EXPECT_EQ(outcome.exitCode, 0) << name;
    std::string expected;
    // A name with spaces arrives as several words, so the expected text is built from the same
    // splitting; the line feed in the last name stays inside its word.
    for (const std::string& word : SplitArgumentText(name + "\0"s + name)) expected += word + "|";
    EXPECT_EQ(Contents("out.txt"), expected) << name;
    EXPECT_FALSE(std::filesystem::exists("pwned")) << name;
  }
}

TEST_F(RealShellTest, ARedirectionInsideANameRedirectsNothing) {
  // More words follow the first two signs, so they are data; only the sign before the last word
  // redirects.
  const ExecOutcome outcome = process.Run("/bin/sh", " /c printf %s| A >TLOG.BAK\0A >DIR3 > TLOG.LOG"s);
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(Contents("TLOG.LOG"), "A|>TLOG.BAK|A|>DIR3|");
  EXPECT_FALSE(std::filesystem::exists("TLOG.BAK"));
  EXPECT_FALSE(std::filesystem::exists("DIR3"));
}

// The command runs with the system's own signal handlers whatever the program's are, without the
// program swapping its own out (the night runner sets its handlers once for the run).
TEST_F(RealShellTest, TheCommandStartsWithTheSystemsHandlers) {
  struct sigaction own {};
  own.sa_handler = [](int) {};
  sigemptyset(&own.sa_mask);
  struct sigaction ignore = own;
  ignore.sa_handler = SIG_IGN;
  struct sigaction saved[4];
  const int signals[4] = {SIGINT, SIGQUIT, SIGTSTP, SIGFPE};
  // SIGINT and SIGTSTP get a handler, SIGQUIT and SIGFPE are ignored. Starting a program resets
  // caught signals by itself, but ignored ones stay ignored, so the second pair shows whether the
  // device resets them.
  for (int i = 0; i < 4; ++i) ::sigaction(signals[i], i % 2 == 0 ? &own : &ignore, &saved[i]);
  // The pattern's brackets and bar reach grep as text because the word is quoted. /proc/self is
  // grep itself, which has inherited its ignored signals through the shell.
  const ExecOutcome outcome = process.Run("/bin/sh", " /c grep -E ^Sig(Cgt|Ign) /proc/self/status > out.txt");
  // Put back before the first check, so that a failure cannot leave the test program with these
  // handlers.
  for (int i = 0; i < 4; ++i) ::sigaction(signals[i], &saved[i], nullptr);
  EXPECT_EQ(outcome.exitCode, 0);
  // The masks of ignored and caught signals: none of the program's four in either.
  std::istringstream masks(Contents("out.txt"));
  std::string label;
  std::string mask;
  int lines = 0;
  while (masks >> label >> mask) {
    ++lines;
    // Signal n has bit n - 1 in the hexadecimal mask: SIGINT, number 2, would show as 0x2.
    const unsigned long long bits = std::stoull(mask, nullptr, 16);
    for (const int signalNumber : signals) EXPECT_EQ((bits >> (signalNumber - 1)) & 1, 0u) << label << signalNumber;
  }
  // Without both lines the loop would have checked too little, or nothing at all.
  EXPECT_EQ(lines, 2);
}

TEST_F(RealShellTest, ExitCodeAndMissingProgramAreReported) {
  EXPECT_EQ(process.Run("/bin/sh", "/c false").exitCode, 1);
  // A program that cannot be started is reported as DOS error 2, file not found, and not as an
  // exit code.
  EXPECT_EQ(process.Run("/no/such/interpreter", "/c true").dosError, 2);
}

TEST_F(RealShellTest, BothRedirectionSpellingsReplaceTheFile) {
  process.Run("/bin/sh", "/c echo one > TLOG.LOG");
  // The sign may touch the file name. The second run empties the file first, so "one" is gone.
  process.Run("/bin/sh", "/c echo two >TLOG.LOG");
  EXPECT_EQ(Contents("TLOG.LOG"), "two\n");
}

}  // namespace
}  // namespace pc
