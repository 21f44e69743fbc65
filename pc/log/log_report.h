#pragma once
// What a program reports on its local screen when nobody sees that screen: on a headless node the
// same text also goes to the log (stderr), so that the BBS's log says why a program ended.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// True when the local screen is not shown to anyone (no display, or a headless one).
bool ScreenUnseen();

// Sends one line of text to the log when the screen is unseen; does nothing otherwise.
void ReportToLog(std::string_view text);

// A line for the sysop on stderr, wherever the screen is: at once when nobody sees the screen, else
// kept until the terminal is the shell's again (TakeHeldReports), so that it is not drawn over.
void ReportToStderr(std::string_view text);
// The lines ReportToStderr kept back, in order, and forgets them.
std::vector<std::string> TakeHeldReports();

// Where the log lines go (stderr by default; a machine may translate them, tests capture them).
void SetLogReport(std::function<void(std::string_view)> report);

}  // namespace pc
