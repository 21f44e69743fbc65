#include "pc/log/syslog_sink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// Whether a system logger listens on /dev/log, asked once, at the first message: where none runs
// (a container, a small machine) syslog(3) would try to connect again for every message.
bool SystemLoggerListens() {
  static const bool listens = [] {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, _PATH_LOG, sizeof address.sun_path - 1);
    for (const int type : {SOCK_DGRAM, SOCK_STREAM}) {
      const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
      if (fd < 0) continue;
      const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      const int connectErrno = errno;
      ::close(fd);
      if (result == 0) return true;
      if (connectErrno != EPROTOTYPE) return false;  // a stream socket is the one other kind
    }
    return false;
  }();
  return listens;
}

}  // namespace

void InstallSyslogSink() {
  // A null ident takes the program's own name; LOG_PID tells the nodes' doors apart.
  ::openlog(nullptr, LOG_PID, LOG_USER);
  SetSystemLog([](LogPriority priority, std::string_view message) {
    if (!SystemLoggerListens()) return;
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
