#pragma once
// What a set-up check (reeltrove --check, dusktrove --check) found: a list of problems, each with
// what to do about it, and notes that are no problem (the commands a night run would run). A check
// is a function that adds to the list; a new check is one more such function.
#include <ostream>
#include <string>
#include <vector>

namespace pc {

struct SetUpFindings {
  std::vector<std::string> problems;  // "what is wrong: what to do", one line each
  std::vector<std::string> notes;     // shown, but no problem
  int checked = 0;                    // the things looked at

  void Problem(const std::string& what, const std::string& toDo) { problems.push_back(what + ": " + toDo); }
  void Note(const std::string& text) { notes.push_back(text); }
};

// Writes the notes, then each problem on a line of its own and the closing count, to out.
// Returns the exit code: 0 when nothing is wrong, 1 otherwise.
int ReportFindings(const std::string& program, const SetUpFindings& findings, std::ostream& out);

}  // namespace pc
