#include "pc/program/termination.h"

#include <atomic>

#include "pc/log/system_log.h"
#include "pc/program/halt.h"

namespace pc {

namespace {
std::atomic<bool> requested{false};
std::atomic<bool> keyboardSignalsForChild{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
}  // namespace

void RequestTermination() { requested = true; }

bool TerminationRequested() { return requested; }

void ResetTermination() { requested = false; }

void SetKeyboardSignalsForChild(bool forChild) { keyboardSignalsForChild = forChild; }

bool KeyboardSignalsForChild() { return keyboardSignalsForChild; }

void HaltIfTerminationRequested() {
  if (!requested.exchange(false)) return;
  SystemLog(LogPriority::kNotice, "told to end (SIGTERM, SIGHUP, SIGINT or SIGQUIT): ending now");
  Halt(0);
}

}  // namespace pc
