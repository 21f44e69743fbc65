#include "pc/process/process.h"

#include <cctype>

#include "pc/clock/clock.h"
#include "pc/dos/dos_file.h"
#include "pc/machine/machine.h"

extern char** environ;

namespace pc {

namespace {

constexpr std::string_view kRunCommandSwitch = "/c";
constexpr std::string_view kDefaultInterpreter = "/bin/sh";
constexpr char kRedirect = '>';

bool IsWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\0'; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The word single-quoted for the POSIX shell, so that none of its characters acts as syntax.
std::string ShellQuote(std::string_view word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

bool IsRedirection(std::string_view word) { return !word.empty() && word.front() == kRedirect; }

// How many of the last words form the text's own closing redirection: 1 for a last word that begins
// with ">" and names its file ("> TLOG.LOG" as ">TLOG.LOG"), 2 for a bare ">" or ">>" followed by
// the one last word, 0 when the text ends in none. Only that one is a redirection: a ">" earlier
// in the text, a recorded file name's " >X" say, is data.
std::size_t ClosingRedirectionWords(const std::vector<std::string>& words, std::size_t first) {
  const std::size_t count = words.size() - first;
  if (count >= 2) {
    const std::string& beforeLast = words[words.size() - 2];
    if (beforeLast == ">" || beforeLast == ">>") return 2;
  }
  return count >= 1 && IsRedirection(words.back()) ? 1 : 0;
}

// The shell redirection for the closing words: "> 'file'" or ">> 'file'".
std::string ShellRedirection(const std::vector<std::string>& words, std::size_t closing) {
  std::string_view word = words[words.size() - closing];
  const bool append = word.size() >= 2 && word[1] == kRedirect;
  word.remove_prefix(append ? 2 : 1);
  if (closing == 2) word = words.back();
  return (append ? ">> " : "> ") + ShellQuote(word);
}

// The shell command for the words after /c: each word quoted, the closing redirection kept as one.
std::string ShellCommand(const std::vector<std::string>& words, std::size_t first) {
  const std::size_t closing = ClosingRedirectionWords(words, first);
  std::string command;
  for (std::size_t i = first; i + closing < words.size(); ++i) {
    if (!command.empty()) command += ' ';
    command += ShellQuote(words[i]);
  }
  if (closing > 0) {
    if (!command.empty()) command += ' ';
    command += ShellRedirection(words, closing);
  }
  return command;
}

}  // namespace

std::vector<std::string> SplitArgumentText(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (!IsWordSeparator(c)) {
      current += c;
    } else if (!current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::vector<std::string> HostArguments(std::string_view program, std::string_view argumentText) {
  const std::vector<std::string> words = SplitArgumentText(argumentText);
  std::vector<std::string> arguments{std::string(program)};
  if (!words.empty() && EqualIgnoringCase(words.front(), kRunCommandSwitch)) {
    arguments.push_back("-c");
    arguments.push_back(ShellCommand(words, 1));
    return arguments;
  }
  arguments.insert(arguments.end(), words.begin(), words.end());
  return arguments;
}

bool RunsAsSuperuser() {
  const ProcessDevice* process = TheMachine().process;
  return process != nullptr && process->Superuser();
}

ExecOutcome Exec(std::string_view program, std::string_view argumentText) {
  ProcessDevice* process = TheMachine().process;
  if (process == nullptr || program.empty()) return ExecOutcome{dos::error::kFileNotFound, 0};
  // The program may take minutes (a tape): what was drawn before it must be in view while it runs.
  RefreshDisplay();
  return process->Run(std::string(program), std::string(argumentText));
}

std::optional<std::string> FindEnv(std::string_view name) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable = *entry;
    const std::size_t equals = variable.find('=');
    if (equals != std::string_view::npos && EqualIgnoringCase(variable.substr(0, equals), name)) {
      return std::string(variable.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::string CommandInterpreter() { return FindEnv("COMSPEC").value_or(std::string(kDefaultInterpreter)); }

}  // namespace pc
