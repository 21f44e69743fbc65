#pragma once
// The system log (syslog, and so the journal on a systemd machine): what a sysop of a headless board
// reads afterwards to know what happened. Start-up failures, hang-ups, requests recorded or refused
// and night-run results go here. The Linux machine sends events to syslog(3); tests capture them;
// with nothing installed they are dropped.
#include <functional>
#include <string_view>

namespace pc {

enum class LogPriority { kError, kWarning, kNotice, kInfo };

// Sends one event to the system log.
void SystemLog(LogPriority priority, std::string_view message);

// Where events go from now on (nullptr drops them).
void SetSystemLog(std::function<void(LogPriority, std::string_view)> sink);

}  // namespace pc
