#pragma once
// What the night runner shows: its blue window, the request screen, the closing lines.
#include <string_view>

#include "pc/dos/flag_record.h"
#include "night/night_config.h"

namespace dusktrove {

// The screen cleared to black and the blue window of columns 20 to 65, rows 7 to 20, cleared.
void SetUpScreen();

// The window cleared and filled with the request, the paths and the mode.
void ShowRequestScreen(const pc::FlagRecord& record, const NightConfig& config);

// "Run Completed!!" in green on the window's next line.
void ShowCompletion();

// "Nothing To Do!!!!" on the window's fifth row for a second.
void ShowNothingToDo();

// A queue file that exists but cannot be read: said on the window, with the last failure's
// reason ("not a regular file"), for a second.
void ShowUnreadableQueue(std::string_view fileName, int dosError);

// The colours a program leaves behind: background black, text bright white.
void RestoreColours();

}  // namespace dusktrove
