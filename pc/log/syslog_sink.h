#pragma once
// The system log on Linux: syslog(3) under the program's own name, facility LOG_USER.

namespace pc::linux_host {

// Opens the system log and makes it where pc::SystemLog sends events.
void InstallSyslogSink();
// Stops sending events there and closes it.
void RemoveSyslogSink();

}  // namespace pc::linux_host
