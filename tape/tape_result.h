#pragma once
// What a TAPE command ends with: its exit code and the one line that says what happened.
#include <string>

#include "tape/fault.h"

namespace tape {

namespace exit_code {
constexpr int kDone = 0;
constexpr int kFailed = 1;      // the restore or the catalogue could not be made (the line says why)
constexpr int kBadCommand = 2;  // the command line is not one TAPE knows
constexpr int kRestoredUnrecorded = 3;  // restored, but tapehist.log or the output could not be written
}  // namespace exit_code

struct TapeResult {
  int exitCode = exit_code::kDone;
  std::string message;
};

// The line a command that failed ends with.
inline TapeResult Failure(const Fault& fault) { return TapeResult{exit_code::kFailed, "TAPE: " + fault.why()}; }

}  // namespace tape
