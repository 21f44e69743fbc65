#pragma once
// The writes of a night run that failed (a log line, the progress mark): each file's first reason
// and how often, said once per file when the run ends, on stderr and in the system log. A write
// that fails does not stop the run, and a restore whose log line is missing still counts; the run
// then ends with exit code 1.
#include <string>
#include <string_view>

namespace dusktrove {

// Notes that a write to the file failed, with the reason in words (dos::DescribeError).
void NoteWriteFailure(std::string_view fileName, const std::string& reason);

// True when some write of this run failed.
bool AnyWriteFailed();

// One line per file that could not be written, on stderr and in the system log.
void ReportWriteFailures();

// Forgets the failures noted (a fresh program).
void ForgetWriteFailures();

}  // namespace dusktrove
