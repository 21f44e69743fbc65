#pragma once
// dusktrove --report: the sysop's one view of the requests: what is queued now (per caller, oldest
// first), what a run left in its work file, what was set aside in flagfile.bad, and the outcomes of
// the last run with their reasons. One line per item, or JSON for scripts and monitoring.
#include <ostream>

namespace dusktrove {

enum class ReportForm { kText, kJson };

// Writes the report to out; returns 0 when nothing needs the sysop, 1 when something does (a
// request set aside, a failure that will not be retried), 2 when a file could not be read.
int WriteReport(ReportForm form, std::ostream& out);

}  // namespace dusktrove
