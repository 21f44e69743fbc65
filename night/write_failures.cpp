/*
 * Gathers failed writes in one list for the whole program, an entry per file name, to be reported
 * together later.
 */
#include "night/write_failures.h"

#include <vector>

#include "pc/log/system_log.h"
#include "pc/program/halt.h"

namespace dusktrove {

namespace {

struct FileFailures {
  std::string fileName;
  std::string firstReason;
  int count = 0;
};

std::vector<FileFailures> failures;  // in the order the files first failed

}  // namespace

// A repeated failure only raises the count; its reason is dropped in favour of the first. Names
// are compared exactly, so two spellings of one file get two entries.
void NoteWriteFailure(std::string_view fileName, const std::string& reason) {
  for (FileFailures& file : failures) {
    if (file.fileName == fileName) {
      ++file.count;
      return;
    }
  }
  failures.push_back(FileFailures{std::string(fileName), reason, 1});
}

bool AnyWriteFailed() { return !failures.empty(); }

// Reporting leaves the list as it is, so AnyWriteFailed still answers true afterwards.
void ReportWriteFailures() {
  for (const FileFailures& file : failures) {
    const std::string line = "night run: cannot write " + file.fileName + " (" + file.firstReason + "); " +
                             std::to_string(file.count) + (file.count == 1 ? " write" : " writes") + " lost";
    pc::SystemLog(pc::LogPriority::kError, line);
    pc::ReportAtEnd("dusktrove: " + line);
  }
}

void ForgetWriteFailures() { failures.clear(); }

}  // namespace dusktrove
