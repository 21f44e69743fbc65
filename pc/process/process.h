#pragma once
// Running a program with an argument text and waiting for its end (DOS Exec), the command
// interpreter, the environment, and how an argument text becomes a host program's arguments.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// What became of a program run: a DOS error (0 when it ran, 2 when the program was not found)
// and, when it ran, the exit code it ended with.
struct ExecOutcome {
  int dosError = 0;
  int exitCode = 0;
};

// Starts a program and waits for its end: a host program on Linux, a recorded one in tests.
class ProcessDevice {
 public:
  virtual ~ProcessDevice() = default;
  // Runs the program with the argument text as DOS would hand it over, and waits for its end.
  virtual ExecOutcome Run(const std::string& program, const std::string& argumentText) = 0;
  // True when the program runs as the superuser (root), so that whatever it starts does too.
  virtual bool Superuser() const { return false; }
};

// True when the installed machine runs the program as the superuser.
bool RunsAsSuperuser();

// The words of an argument text as the DOS command interpreter splits it: space, tab and the
// byte 0x00 separate words; a run of separators counts as one.
std::vector<std::string> SplitArgumentText(std::string_view text);

// The host arguments (program first) that run a program with an argument text:
// - "/c" and a command: program -c and the command, each word quoted; only the text's own closing
//   redirection (a last word beginning with ">" or ">>", or a bare ">" or ">>" and the one word
//   after it) becomes the output redirection, and a ">" anywhere else is data;
// - an empty text: the program alone, interactively;
// - anything else: the program with the words as its arguments.
std::vector<std::string> HostArguments(std::string_view program, std::string_view argumentText);

// Runs the program with the argument text and waits for its end (the whole text: there is no
// length limit). The sysop's screen is brought up to date first, so it shows what the program
// drew before while the child runs.
ExecOutcome Exec(std::string_view program, std::string_view argumentText);

// The value of an environment variable, its name matched without regard to letter case; nothing
// when it is not set (a variable set to an empty value is there, empty).
std::optional<std::string> FindEnv(std::string_view name);

// The command interpreter to run: the value of COMSPEC, or /bin/sh when it is not set. COMSPEC set
// to an empty value names no interpreter: nothing runs.
std::string CommandInterpreter();

}  // namespace pc
