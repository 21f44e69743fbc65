#include "pc/program/set_up_check.h"

namespace pc {

int ReportFindings(const std::string& program, const SetUpFindings& findings, std::ostream& out) {
  for (const std::string& note : findings.notes) out << program << ": " << note << '\n';
  for (const std::string& problem : findings.problems) out << program << ": PROBLEM: " << problem << '\n';
  if (findings.problems.empty()) {
    out << program << ": all is well (" << findings.checked << " things checked)\n";
    return 0;
  }
  out << program << ": " << findings.problems.size() << (findings.problems.size() == 1 ? " problem" : " problems")
      << " found (" << findings.checked << " things checked)\n";
  return 1;
}

}  // namespace pc
