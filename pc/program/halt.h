#pragma once
// How a program ends: Halt from anywhere, the exit procedures that run once, and the run-time
// error report.
#include <functional>
#include <string>

namespace pc {

// Thrown by Halt and caught by RunProgram.
struct HaltRequest {
  int exitCode = 0;
};

// Ends the program with the exit code.
[[noreturn]] void Halt(int exitCode);

// Ends the program with a run-time error: the report on stderr, its number as the exit code.
[[noreturn]] void RunError(int errorNumber);

// Registers a procedure to run once when the program ends, however it ends (last added runs first).
void AddExitProc(std::function<void()> procedure);

// Runs a program's body, then its exit procedures exactly once, and returns its exit code.
int RunProgram(const std::function<void()>& body);

// Forgets the registered exit procedures (a fresh program).
void ResetExitProcs();

// A line for stderr about how the program ended, given where the run-time error report goes: on a
// terminal it comes below the last screen once the program has ended; under cron it is mailed.
void ReportAtEnd(const std::string& text);

// Where the run-time error report goes (stderr by default; tests capture it).
void SetErrorReport(std::function<void(const std::string&)> report);

}  // namespace pc
