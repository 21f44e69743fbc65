#include "night/restore_failure.h"

#include <cstdint>

#include "night/flushed_log.h"
#include "night/timestamp.h"
#include "pc/dos/dos_file.h"
#include "pc/dos/text_file.h"

namespace dusktrove {

namespace {

constexpr char kTapeOutput[] = "TLOG.LOG";
constexpr int kShellCannotRun = 126;    // the shell found the command but could not run it
constexpr int kShellNotFound = 127;     // the shell found no such command
constexpr int kShellSignalBase = 128;   // above it: ended by the signal of that number
constexpr int kTapeRestoredUnrecorded = 3;  // TAPE restored the file but could not record it
constexpr std::int64_t kTapeTailBytes = 4096;  // where TAPE's last line is looked for
constexpr std::size_t kTapeLineMax = 200;      // what of it goes into a log line

FlushedLog failureLog{kFailureLog};

// What an exit code means, as the POSIX shell reports its commands' ends.
std::string ExitCodeMeaning(int exitCode) {
  std::string text = "exit code " + std::to_string(exitCode);
  if (exitCode == kShellCannotRun) text += " (the command could not be run)";
  if (exitCode == kShellNotFound) text += " (command not found: is TAPE on the PATH?)";
  if (exitCode > kShellSignalBase) text += " (ended by signal " + std::to_string(exitCode - kShellSignalBase) + ")";
  return text;
}

// The last line of TAPE's output that holds anything: its own word on what went wrong. TAPE writes
// host text (lines end in LF), so the file's tail is read as bytes; control characters become spaces.
std::string LastTapeLine() {
  pc::dos::File output;
  if (output.Open(kTapeOutput, pc::dos::OpenMode::kRead) != pc::dos::error::kNone) return {};
  const std::int64_t size = output.Size();
  if (size <= 0 || output.Seek(size > kTapeTailBytes ? size - kTapeTailBytes : 0) != pc::dos::error::kNone) return {};
  char tail[kTapeTailBytes];
  int error = 0;
  const long count = output.Read(tail, sizeof tail, &error);
  std::string last;
  std::string line;
  for (long i = 0; i <= count; ++i) {
    const char c = i < count ? tail[i] : '\n';
    if (c == '\n' || c == '\r') {
      if (line.find_first_not_of(' ') != std::string::npos) last = line;
      line.clear();
    } else {
      line += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    }
  }
  return last.substr(0, kTapeLineMax);
}

}  // namespace

std::string FailureReason(std::string_view interpreter, const pc::ExecOutcome& outcome) {
  if (outcome.dosError != pc::dos::error::kNone) {
    if (interpreter.empty()) return "COMSPEC is set but empty: no command interpreter to run";
    std::string text = "the command interpreter " + std::string(interpreter) + " could not be started";
    text += outcome.dosError == pc::dos::error::kFileNotFound ? " (not found)"
                                                               : " (DOS error " + std::to_string(outcome.dosError) + ")";
    return text;
  }
  if (outcome.exitCode == 0 || RestoredUnrecorded(outcome)) return {};
  std::string text = ExitCodeMeaning(outcome.exitCode);
  const std::string tapeSaid = LastTapeLine();
  if (!tapeSaid.empty()) text += ": " + tapeSaid;
  return text;
}

bool RestoredUnrecorded(const pc::ExecOutcome& outcome) {
  return outcome.dosError == pc::dos::error::kNone && outcome.exitCode == kTapeRestoredUnrecorded;
}

std::string DescribeRequest(const pc::FlagRecord& record) {
  return "volume " + record.Volume + " file \"" + record.FileName + "\" for " + record.UserName;
}

int LogFailure(const pc::FlagRecord& record, std::string_view reason, std::string_view whatBecameOfIt) {
  return failureLog.Append(Timestamp() + "  " + DescribeRequest(record) + ": " + std::string(reason) + "; " +
                           std::string(whatBecameOfIt) + "\r\n");
}

void CloseFailureLog() { failureLog.Close(); }

}  // namespace dusktrove
