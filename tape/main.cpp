// TAPE: the tape utility.
#include <iostream>

#include "pc/log/syslog_sink.h"
#include "tape/tape.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // Refused members and damaged volumes are also told to the system log, for a headless board.
  pc::linux_host::InstallSyslogSink();
  const int exitCode = tape::TapeMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  std::cout.flush();
  pc::linux_host::RemoveSyslogSink();
  return exitCode;
}
