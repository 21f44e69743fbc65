#pragma once
// The two status rows at the bottom of the local screen (never sent to the caller): the caller's
// details, or the legend of the sysop keys.
#include <cstdint>
#include <string_view>

namespace reeltrove {

constexpr std::uint8_t kStatusAttribute = 0x70;

// Draws the layout SysopHelpShown chooses into rows 24 and 25; the text window, cursor and colour
// are as they were afterwards.
void DrawStatusLine(bool clearFirst);

// Puts a line for the sysop's attention (a request that could not be recorded, say) on the second
// status row in place of the caller's security level and speed, until the sysop switches the rows
// to the key legend with Home.
void ShowStatusNotice(std::string_view text);
// Called as Home switches the rows: a notice on show has been seen and goes.
void StatusNoticeSeen();

}  // namespace reeltrove
