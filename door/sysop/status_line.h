#pragma once
// The two status rows at the bottom of the local screen (never sent to the caller): the caller's
// details, or the legend of the sysop keys.
#include <cstdint>

namespace reeltrove {

constexpr std::uint8_t kStatusAttribute = 0x70;

// Draws the layout SysopHelpShown chooses into rows 24 and 25; the text window, cursor and colour
// are as they were afterwards.
void DrawStatusLine(bool clearFirst);

// The remembered cursor shape forgotten.
void ResetStatusLine();

}  // namespace reeltrove
