#include "pc/log/syslog_sink.h"

#include <syslog.h>

#include <string>

#include "pc/log/system_log.h"
#include "pc/text/cp437.h"

namespace pc::linux_host {

namespace {

int SyslogPriority(LogPriority priority) {
  switch (priority) {
    case LogPriority::kError: return LOG_ERR;
    case LogPriority::kWarning: return LOG_WARNING;
    case LogPriority::kNotice: return LOG_NOTICE;
    case LogPriority::kInfo: return LOG_INFO;
  }
  return LOG_NOTICE;
}

}  // namespace

void InstallSyslogSink() {
  // A null ident takes the program's own name; LOG_PID tells the nodes' doors apart.
  ::openlog(nullptr, LOG_PID, LOG_USER);
  SetSystemLog([](LogPriority priority, std::string_view message) {
    // The programs' texts are CP437 (the message mark, a caller's name); the journal reads UTF-8.
    const std::string text = Cp437TextToUtf8(message);
    ::syslog(SyslogPriority(priority), "%s", text.c_str());
  });
}

void RemoveSyslogSink() {
  SetSystemLog(nullptr);
  ::closelog();
}

}  // namespace pc::linux_host
