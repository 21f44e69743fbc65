#pragma once
// What a TAPE command ends with: its exit code and the one line that says what happened.
#include <string>

namespace tape {

namespace exit_code {
constexpr int kDone = 0;
constexpr int kFailed = 1;      // the restore or the catalogue could not be made (the line says why)
constexpr int kBadCommand = 2;  // the command line is not one TAPE knows
}  // namespace exit_code

struct TapeResult {
  int exitCode = exit_code::kDone;
  std::string message;
};

// A failure with its line.
inline TapeResult Failure(std::string message) { return TapeResult{exit_code::kFailed, "TAPE: " + std::move(message)}; }

}  // namespace tape
