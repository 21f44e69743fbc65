#pragma once
// What became of the caller's restore requests, told before the menu: each outcome the night run
// recorded for this caller (by name, as the queue holds it) that no door has told yet, once, and
// how many of the caller's requests still wait. With nothing to tell nothing is shown, and the call
// is as it always was; --no-outcomes (or NO on line 6 of the configuration) turns it off.
#include <string>
#include <vector>

#include "pc/dos/outcome_record.h"

namespace reeltrove {

// A line of the notice and its colour.
struct NoticeLine {
  int foreground;
  std::string text;
};

// The notice's lines for the outcomes and the count of the caller's waiting requests, at most 79
// columns each (longer sentences wrapped, their next lines indented).
std::vector<NoticeLine> OutcomeNoticeLines(const std::vector<pc::OutcomeRecord>& outcomes, int waiting);

// Tells the caller of the door's call, then records that they were told.
void TellOutcomes();

}  // namespace reeltrove
