#include "pc/process/linux_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "pc/dos/dos_file.h"
#include "pc/program/termination.h"

extern char** environ;

namespace pc::linux_host {

namespace {

constexpr int kSignalExitBase = 128;  // a shell's exit code for a child ended by a signal

// The DOS error for a program that could not be started.
int StartError(int hostErrno) {
  switch (hostErrno) {
    case ENOENT:
    case ENOTDIR:
      return dos::error::kFileNotFound;
    default:
      return dos::error::kAccessDenied;
  }
}

// While the child runs, the keyboard's interrupt and quit keys are its alone, as system() has it.
// With the program's own handlers in force (the termination handlers, which then take no note of
// them) nothing is changed; with the system's swapped in (SwapVectors), they are ignored meanwhile.
class ParentSignalsAside {
 public:
  explicit ParentSignalsAside(bool ownHandlersInForce) : changed_(!ownHandlersInForce) {
    if (!changed_) {
      SetKeyboardSignalsForChild(true);
      return;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &savedInterrupt_);
    ::sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~ParentSignalsAside() {
    if (!changed_) {
      SetKeyboardSignalsForChild(false);
      return;
    }
    ::sigaction(SIGINT, &savedInterrupt_, nullptr);
    ::sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  ParentSignalsAside(const ParentSignalsAside&) = delete;
  ParentSignalsAside& operator=(const ParentSignalsAside&) = delete;

 private:
  bool changed_;
  struct sigaction savedInterrupt_ {};
  struct sigaction savedQuit_ {};
};

// The child starts with every signal at its default and none blocked, whatever the program set.
class ChildAttributes {
 public:
  ChildAttributes() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  ~ChildAttributes() { ::posix_spawnattr_destroy(&attributes_); }
  ChildAttributes(const ChildAttributes&) = delete;
  ChildAttributes& operator=(const ChildAttributes&) = delete;

  const posix_spawnattr_t* Get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The exit code of an ended child.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalExitBase + WTERMSIG(status);
  return 0;
}

}  // namespace

ExecOutcome LinuxProcess::Run(const std::string& program, const std::string& argumentText) {
  std::vector<std::string> arguments = HostArguments(program, argumentText);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // An empty argument text runs the program interactively, on the sysop's terminal.
  const bool interactive = argumentText.empty();
  if (interactive) Do(terminal_.suspend);
  ParentSignalsAside aside(ownSignalHandlersInForce_ && ownSignalHandlersInForce_());
  ChildAttributes attributes;
  pid_t child = 0;
  const int spawnError = ::posix_spawnp(&child, argv[0], nullptr, attributes.Get(), argv.data(), environ);
  if (spawnError != 0) {
    if (interactive) Do(terminal_.resume);
    return ExecOutcome{StartError(spawnError), 0};
  }

  int status = 0;
  int waited = 0;
  while ((waited = static_cast<int>(::waitpid(child, &status, 0))) < 0 && errno == EINTR) {
  }
  if (interactive) {
    Do(terminal_.resume);
  } else {
    Do(terminal_.repaint);  // what the child wrote on the terminal goes
  }
  return ExecOutcome{dos::error::kNone, waited < 0 ? 0 : ExitCodeOf(status)};
}

bool LinuxProcess::Superuser() const { return ::geteuid() == 0; }

}  // namespace pc::linux_host
