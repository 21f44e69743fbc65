#include "machines/linux_machine.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "host/line/linux_serial.h"
#include "host/line/stdio_line.h"
#include "host/watch/watch_server.h"
#include "host/watch/watched_devices.h"
#include "machines/platform_reset.h"
#include "pc/clock/system_clock.h"
#include "pc/keyboard/curses_keyboard.h"
#include "pc/log/log_report.h"
#include "pc/log/syslog_sink.h"
#include "pc/log/system_log.h"
#include "pc/log/utf8_log.h"
#include "pc/machine/machine.h"
#include "pc/process/linux_process.h"
#include "pc/program/halt.h"
#include "pc/program/signal_handlers.h"
#include "pc/program/termination.h"
#include "pc/screen/curses_display.h"
#include "pc/screen/headless_devices.h"
#include "pc/screen/terminal_locale.h"
#include "pc/screen/video.h"

namespace pc::linux_host {

namespace {

// Why the screen cannot be watched goes to the system log, and to the sysop: on a headless node
// at once to the log report (stderr, the BBS's log); on a terminal in a passing note, and again
// once the terminal is the shell's.
void ReportWatchProblem(std::vector<std::string>& laterReports, CursesDisplay* terminal, const std::string& text) {
  SystemLog(LogPriority::kWarning, text);
  if (terminal == nullptr) {
    ReportToLog(text);  // nowhere when stderr is the caller's line
    return;
  }
  terminal->PassNote(text);
  laterReports.push_back(text);
}

// What the sysop should know although the screen is served (it goes by another name) goes to the
// system log, and to the sysop: headless to the log report; on a terminal on the row below the
// screen when it has one, never over the status rows.
void ReportWatchNote(CursesDisplay* terminal, const std::string& text) {
  SystemLog(LogPriority::kNotice, text);
  if (terminal == nullptr) {
    ReportToLog(text);
    return;
  }
  terminal->StandNote(text);
}

}  // namespace

struct LinuxMachine::Devices {
  SystemClock clock;
  std::unique_ptr<CursesDisplay> terminal;
  std::unique_ptr<CursesKeyboard> terminalKeyboard;
  HeadlessDisplay headlessDisplay;
  HeadlessKeyboard headlessKeyboard;
  SignalHandlers handlers;
  LinuxProcess process{TerminalHandOver{[this] { if (terminal) terminal->Suspend(); },
                                         [this] { if (terminal) terminal->Resume(); },
                                         [this] { if (terminal) terminal->RepaintAll(); }},
                       [this] { return handlers.OwnInForce(); }};
  LinuxSerialHardware serial{[this] { clock.Wake(); }};
  // A run-time error's report waits until the terminal is the shell's again, below the last screen.
  std::vector<std::string> errorReports;
  bool stderrIsTheCallers = false;  // then nothing for the sysop goes there
  WatchServer watch{[this](const std::string& text) { ReportWatchProblem(errorReports, terminal.get(), text); },
                    [this] { clock.Wake(); }, [this](const std::string& text) { ReportWatchNote(terminal.get(), text); }};
  std::unique_ptr<WatchedDisplay> watchedDisplay;
  std::unique_ptr<WatchedKeyboard> watchedKeyboard;
};

namespace {

// SIGTERM, SIGHUP, SIGINT and SIGQUIT end the program at its next wait, with its exit procedures run.
void OnTerminationSignal(int signalNumber) {
  if ((signalNumber == SIGINT || signalNumber == SIGQUIT) && KeyboardSignalsForChild()) return;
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

// The installed machine's clock, for WakeRests.
std::atomic<SystemClock*> installedClock{nullptr};

// The terminal rows lines of text take at a width, each line wrapped at its edge; a character is
// counted by its first byte, so that UTF-8 takes no more room than it shows.
int TerminalRows(const std::vector<std::string>& lines, int columns) {
  int rows = 0;
  for (const std::string& line : lines) {
    int characters = 0;
    for (const char byte : line) characters += (static_cast<unsigned char>(byte) & 0xC0) == 0x80 ? 0 : 1;
    rows += std::max(1, (characters + std::max(1, columns) - 1) / std::max(1, columns));
  }
  return rows;
}

}  // namespace

LinuxMachine::LinuxMachine(bool callerOnStdio, int callerSocket) : devices_(std::make_unique<Devices>()) {
  ResetPlatform();
  SetUpTerminalLocale();
  InstallUtf8LogReport();
  devices_->stderrIsTheCallers =
      (callerOnStdio && StdioLine::StderrIsTheCallers()) || StdioLine::StderrIs(callerSocket);
  if (devices_->stderrIsTheCallers) SetLogReport([](std::string_view) {});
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
  devices_->watchedDisplay = std::make_unique<WatchedDisplay>(*machine.display, devices_->watch);
  devices_->watchedKeyboard = std::make_unique<WatchedKeyboard>(*machine.keyboard, devices_->watch);
  machine.display = devices_->watchedDisplay.get();
  machine.keyboard = devices_->watchedKeyboard.get();
  machine.handlers = &devices_->handlers;
  machine.serial = &devices_->serial;
  machine.nodes = &devices_->watch;
  InstallMachine(machine);
  installedClock = &devices_->clock;
  InstallTerminationHandlers();
  SetErrorReport([devices = devices_.get()](const std::string& text) { devices->errorReports.push_back(text); });
}

LinuxMachine::~LinuxMachine() { Shutdown(); }

void LinuxMachine::Shutdown() {
  if (installedClock == &devices_->clock) {
    installedClock = nullptr;
  }
  // What was held for the sysop while the screen showed goes out below the last screen, with the
  // cursor put where it scrolls nothing away.
  const std::vector<std::string> held = TakeHeldReports();
  if (devices_->terminal) devices_->terminal->Close(TerminalRows(held, devices_->terminal->Columns()));
  devices_->watch.Close(Video());
  devices_->serial.CloseLines();
  InstallMachine(Machine{});
  SetErrorReport(nullptr);
  RemoveSyslogSink();
  for (const std::string& report : held) ReportToLog(report);  // the screen is gone: they go out
  if (!devices_->stderrIsTheCallers) {
    for (const std::string& report : devices_->errorReports) std::fprintf(stderr, "%s\n", report.c_str());
  }
  devices_->errorReports.clear();
}

void WakeRests() {
  if (SystemClock* clock = installedClock) clock->Wake();
}

}  // namespace pc::linux_host
