#include "platform/linux/linux_machine.h"

#include <langinfo.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/halt.h"
#include "platform/linux/curses_display.h"
#include "platform/linux/curses_keyboard.h"
#include "platform/linux/headless_devices.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/linux_serial.h"
#include "platform/linux/signal_handlers.h"
#include "platform/linux/syslog_sink.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/utf8_log.h"
#include "platform/machine.h"
#include "platform/termination.h"
#include "platform/video.h"

namespace pc::linux_host {

struct LinuxMachine::Parts {
  SystemClock clock;
  std::unique_ptr<CursesDisplay> terminal;
  std::unique_ptr<CursesKeyboard> terminalKeyboard;
  HeadlessDisplay headlessDisplay;
  HeadlessKeyboard headlessKeyboard;
  LinuxProcess process;
  SignalHandlers handlers;
  LinuxSerialHardware serial{[this] { clock.Wake(); }};
  // A run-time error's report waits until the terminal is the shell's again, below the last screen.
  std::vector<std::string> errorReports;
};

namespace {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program at its next wait, with its exit procedures run.
void OnTerminationSignal(int) {
  const int savedErrno = errno;
  RequestTermination();
  WakeRests();
  errno = savedErrno;
}

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SIGINT and SIGQUIT too: ncurses' own handlers would end the program without its exit procedures.
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(signalNumber, &action, nullptr);
}

// The installed machine's clock and terminal, for the free functions below.
std::atomic<SystemClock*> installedClock{nullptr};
CursesDisplay* installedTerminal = nullptr;

// The terminal's character set from the environment, UTF-8 when the environment names none that
// is (the glyphs need it, and every terminal of today speaks it). Numbers stay as the DOS
// run-time library writes and reads them, whatever the locale.
void SetUpLocale() {
  std::setlocale(LC_ALL, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

LinuxMachine::LinuxMachine() : parts_(std::make_unique<Parts>()) {
  ResetVideo();
  console::Reset();
  SetUpLocale();
  InstallUtf8LogReport();
  InstallSyslogSink();
  parts_->terminal = CursesDisplay::Open();
  Machine machine{&parts_->headlessDisplay, &parts_->headlessKeyboard, &parts_->clock, &parts_->process};
  if (parts_->terminal) {
    parts_->terminalKeyboard = std::make_unique<CursesKeyboard>(*parts_->terminal);
    // The sysop's terminal gone (closed without a SIGHUP reaching us) ends the program as SIGHUP does.
    parts_->clock.WatchDescriptor(parts_->terminal->InputDescriptor(), RequestTermination);
    machine.display = parts_->terminal.get();
    machine.keyboard = parts_->terminalKeyboard.get();
  }
  machine.handlers = &parts_->handlers;
  machine.serial = &parts_->serial;
  InstallMachine(machine);
  installedTerminal = parts_->terminal.get();
  installedClock = &parts_->clock;
  InstallTerminationHandlers();
  SetErrorReport([parts = parts_.get()](const std::string& text) { parts->errorReports.push_back(text); });
}

LinuxMachine::~LinuxMachine() { Shutdown(); }

void LinuxMachine::Shutdown() {
  if (installedClock == &parts_->clock) {
    installedClock = nullptr;
    installedTerminal = nullptr;
  }
  if (parts_->terminal) parts_->terminal->Close();
  parts_->serial.CloseLines();
  InstallMachine(Machine{});
  SetErrorReport(nullptr);
  RemoveSyslogSink();
  for (const std::string& report : parts_->errorReports) std::fprintf(stderr, "%s\n", report.c_str());
  parts_->errorReports.clear();
}

void LinuxMachine::UseCallerCharset(CallerCharset charset) {
  parts_->serial.SetLineFilterMaker([charset] { return MakeCharsetFilter(charset); });
}

void WakeRests() {
  if (SystemClock* clock = installedClock) clock->Wake();
}

void SuspendTerminal() {
  if (installedTerminal != nullptr) installedTerminal->Suspend();
}

void ResumeTerminal() {
  if (installedTerminal != nullptr) installedTerminal->Resume();
}

void RepaintTerminal() {
  if (installedTerminal != nullptr) installedTerminal->RepaintAll();
}

}  // namespace pc::linux_host
