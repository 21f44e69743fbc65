#pragma once
// The caller's name, asked on the caller's line by a door that answers its callers itself: no BBS
// has asked it. The prompt is shown on both sides; what the caller types is echoed as it is taken:
// printable ASCII only (the name goes into DOOR32.SYS, the request queue and the system log), no
// space first or after another space, at most kMostCallerNameLength characters; Backspace (BS or
// DEL) takes the last one back; every other key is ignored. Enter on nothing asks again. A caller
// who hangs up or says nothing ends the call as at any other prompt.
#include <cstddef>
#include <cstdint>

#include "pc/text/short_text.h"

namespace reeltrove {

constexpr std::size_t kMostCallerNameLength = 30;

// Asks until a name is given and returns it, trailing space dropped.
pc::ShortText AskCallerName(std::int32_t node);

}  // namespace reeltrove
