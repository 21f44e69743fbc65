// The outcome file as night runs and doors on other machines wrote it, or a hand edit left it: read
// for a caller's notice and for the sysop's report. What must hold: each record read writes back as
// the bytes it was read from, no line of a notice passes column 79, and both reports are written.
#include <cstdlib>
#include <sstream>

#include "door/outcome_notice.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/scratch_directory.h"
#include "night/night_report.h"
#include "pc/dos/outcome_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchRun scratch;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<pc::OutcomeRecord> records = pc::ParseOutcomes(bytes);
  for (const pc::OutcomeRecord& record : records) {
    const std::string text = pc::OutcomeRecordText(record);
    const std::vector<pc::OutcomeRecord> again = pc::ParseOutcomes(text);
    if (again.size() != 1 || pc::OutcomeRecordText(again[0]) != text) std::abort();
    const std::vector<pc::OutcomeRecord> untold = pc::UntoldOutcomes(records, record.request.UserName);
    for (const reeltrove::NoticeLine& line : reeltrove::OutcomeNoticeLines(untold, 1)) {
      if (line.text.size() > 79) std::abort();
    }
  }
  fuzz::WriteFile(pc::kOutcomeFile, bytes);
  std::ostringstream text;
  std::ostringstream json;
  dusktrove::WriteReport(dusktrove::ReportForm::kText, text);
  dusktrove::WriteReport(dusktrove::ReportForm::kJson, json);
  return 0;
}
