#pragma once
// Text files shown to both sides line by line, with a prompt after every screenful.
#include <string_view>

namespace reeltrove {

// Shows the named file with DoorWriteLn, its own colour sequences acting as they come. With paging,
// the caller is asked after every 24 lines to stop, go on non-stop or continue. A file that will
// not open shows nothing; a read error once it is open ends the program with a run-time error.
void DoorShowFile(std::string_view fileName, bool paging);

// The caller's answer at the end of a page.
enum class PageAnswer { kStop, kNonStop, kContinue };

// Shows the page prompt in white, keeps the colour the text was in, and waits for S, N or Enter.
PageAnswer AskAtPageEnd();

// Backs over the prompt, leaving the cursor where the prompt began.
void ErasePagePrompt();

// The lines shown before each page prompt.
inline constexpr int kLinesPerPage = 24;

}  // namespace reeltrove
