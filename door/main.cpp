// reeltrove: the door, on the Linux machine; and the sysop's list and watch of running doors.
#include <iostream>
#include <string>
#include <vector>

#include "door/reeltrove.h"
#include "door/setup/door_check.h"
#include "door/setup/door_options.h"
#include "door/setup/startup_failure.h"
#include "host/line/caller_notice.h"
#include "host/watch/watch_client.h"
#include "machines/linux_machine.h"
#include "pc/log/syslog_sink.h"

int main(int argc, char** argv) {
  // The command line first, before the machine takes the terminal: --help, --version and a refused
  // option start nothing, and a caller on stdio means the terminal there is the caller's.
  const reeltrove::CommandLineVerdict verdict =
      reeltrove::TakeCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  using Kind = reeltrove::CommandLineVerdict::Kind;
  if (verdict.kind == Kind::kCheck) return reeltrove::RunDoorCheck(std::cout);
  if (verdict.kind == Kind::kListDoors) return pc::linux_host::RunWho();
  if (verdict.kind == Kind::kWatchDoor) return pc::linux_host::RunWatch(reeltrove::DoorOptions().WatchNode);
  if (verdict.kind == Kind::kRefused && (verdict.callerOnStdio || verdict.callerSocket >= 0)) {
    // The caller is on the line: one line for them, the usage for the sysop.
    pc::linux_host::InstallSyslogSink();
    pc::linux_host::RefuseCallersCommandLine(verdict.callerOnStdio, verdict.callerSocket, verdict.text,
                                             reeltrove::kCallerNotice);
    pc::linux_host::RemoveSyslogSink();
    return verdict.exitCode;
  }
  if (verdict.kind != Kind::kRunDoor) {
    return reeltrove::ShowCommandLineVerdict(verdict);
  }
  pc::linux_host::LinuxMachine machine(reeltrove::DoorOptions().Stdio, reeltrove::DoorOptions().SocketHandle);
  const int exitCode = reeltrove::RunDoorProgram();
  machine.Shutdown();
  return exitCode;
}
