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

#include "platform/halt.h"
#include "platform/linux/curses_display.h"
#include "platform/linux/curses_keyboard.h"
#include "platform/linux/headless_devices.h"
#include "platform/linux/linux_process.h"
#include "platform/linux/linux_serial.h"
#include "platform/linux/signal_handlers.h"
#include "platform/linux/stdio_line.h"
#include "platform/linux/syslog_sink.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/utf8_log.h"
#include "platform/log_report.h"
#include "platform/machine.h"
#include "platform/platform_reset.h"
#include "platform/termination.h"

namespace pc::linux_host {

struct LinuxMachine::Devices {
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

LinuxMachine::LinuxMachine(bool callerOnStdio) : devices_(std::make_unique<Devices>()) {
  ResetPlatform();
  SetUpLocale();
  InstallUtf8LogReport();
  if (callerOnStdio && StdioLine::StderrIsTheCallers()) SetLogReport([](std::string_view) {});
  InstallSyslogSink();
  if (!callerOnStdio) devices_->terminal = CursesDisplay::Open();
  Machine machine{&devices_->headlessDisplay, &devices_->headlessKeyboard, &devices_->clock, &devices_->process};
  if (devices_->terminal) {
    devices_->terminalKeyboard = std::make_unique<CursesKeyboard>(*devices_->terminal);
    // The sysop's terminal gone (closed without a SIGHUP reaching us) ends the program as SIGHUP does.
    devices_->clock.WatchDescriptor(devices_->terminal->InputDescriptor(), RequestTermination);
    machine.display = devices_->terminal.get();
    machine.keyboard = devices_->terminalKeyboard.get();
  }
  machine.handlers = &devices_->handlers;
  machine.serial = &devices_->serial;
  InstallMachine(machine);
  installedTerminal = devices_->terminal.get();
  installedClock = &devices_->clock;
  InstallTerminationHandlers();
  SetErrorReport([devices = devices_.get()](const std::string& text) { devices->errorReports.push_back(text); });
}

LinuxMachine::~LinuxMachine() { Shutdown(); }

void LinuxMachine::Shutdown() {
  if (installedClock == &devices_->clock) {
    installedClock = nullptr;
    installedTerminal = nullptr;
  }
  if (devices_->terminal) devices_->terminal->Close();
  devices_->serial.CloseLines();
  InstallMachine(Machine{});
  SetErrorReport(nullptr);
  RemoveSyslogSink();
  for (const std::string& report : TakeHeldReports()) ReportToLog(report);  // the screen is gone: they go out
  for (const std::string& report : devices_->errorReports) std::fprintf(stderr, "%s\n", report.c_str());
  devices_->errorReports.clear();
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
