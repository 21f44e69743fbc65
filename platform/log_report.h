#pragma once
// What a program reports on its local screen when nobody sees that screen: on a headless node the
// same text also goes to the log (stderr), so that the BBS's log says why a program ended.
#include <functional>
#include <string_view>

namespace pc {

// True when the local screen is not shown to anyone (no display, or a headless one).
bool ScreenUnseen();

// Sends one line of text to the log when the screen is unseen; does nothing otherwise.
void ReportToLog(std::string_view text);

// Where the log lines go (stderr by default; a machine may translate them, tests capture them).
void SetLogReport(std::function<void(std::string_view)> report);

}  // namespace pc
