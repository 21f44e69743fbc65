// The serial driver on a real Linux line: a pty standing in as COM1 of a node, as socat gives a
// caller over TCP. Figures to read beside a 115200 bit/s line, which moves 11,520 bytes a second:
// a 1023-character burst received while the door is busy (none may be lost), sustained receive,
// output to the caller (plain text, and the door's screens to a CP437 caller beside a UTF-8 one),
// and the processor time of a remote door idling at a key request.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "door/caller_info.h"
#include "door/io/door_input.h"
#include "door/io/serial_driver.h"
#include "host/line/linux_serial.h"
#include "host/line_filters/charset_filter.h"
#include "host/line_filters/xterm_output.h"
#include "pc/clock/clock.h"
#include "pc/clock/system_clock.h"
#include "pc/machine/machine.h"

namespace {

constexpr double kLineBytesPerSecond = 11520.0;  // 115200 bit/s, 10 bits a character

// The caller's end of a pty linked as COM1 in a node directory, and the door's port open on it.
class PtyCaller {
 public:
  explicit PtyCaller(pc::CallerCharset charset = pc::CallerCharset::kCp437) : serial_([this] { clock_.Wake(); }) {
    pc::CallerLine line;  // COM1 found by name, with the charset's filter when it needs one
    if (auto filter = pc::MakeCharsetFilter(charset)) line.filters.push_back(std::move(filter));
    std::string reason;
    serial_.PlaceLine(1, std::move(line), &reason);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    node_ = std::filesystem::temp_directory_path() / ("reeltrove-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(node_);
    std::filesystem::create_symlink(::ptsname(master_), node_ / "COM1");
    pc::InstallMachine(pc::Machine{.clock = &clock_, .serial = &serial_});
    reeltrove::ResetSerialDriver();
    reeltrove::CallerInfo.DropFilePath = node_.string() + "/";
    reeltrove::CallerInfo.BaudRate = 115200;
    reeltrove::CallerInfo.ComPort = 1;
    reeltrove::ComOpen(1);
    reeltrove::ComSetup(115200, 8, 0, 1);
  }
  ~PtyCaller() {
    reeltrove::ComClose();
    serial_.CloseLines();
    pc::InstallMachine(pc::Machine{});
    ::close(master_);
    std::filesystem::remove_all(node_);
  }

  // The caller types: all of it, however long the tty takes to accept it.
  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
  }
  // What the caller's terminal reads, until count bytes have come.
  std::size_t Read(std::size_t count) {
    char chunk[65536];
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  pc::linux_host::SystemClock clock_;
  pc::linux_host::LinuxSerialHardware serial_;
  int master_ = -1;
  std::filesystem::path node_;
};

std::string Pattern(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

void BusyFor(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
  }
}

// 1023 characters arrive while the door is busy elsewhere; afterwards the ring must hold them all.
// The line hands them over no faster than its speed, as a modem does, so after the busy spell the
// door reads on until the burst is whole or nothing more has come for half a second: what is
// missing then is lost.
void BM_BurstWhileBusy(benchmark::State& state) {
  PtyCaller caller;
  const std::string burst = Pattern(1023);
  std::size_t lost = 0;
  for (auto _ : state) {
    caller.Send(burst);
    BusyFor(std::chrono::milliseconds(50));
    std::string read;
    auto lastSeen = std::chrono::steady_clock::now();
    while (read.size() < burst.size() && std::chrono::steady_clock::now() - lastSeen < std::chrono::milliseconds(500)) {
      if (reeltrove::ComCharReady()) {
        read += static_cast<char>(reeltrove::ComReadChar());
        lastSeen = std::chrono::steady_clock::now();
      } else {
        pc::Idle();
      }
    }
    if (read != burst) lost += burst.size() - std::min(read.size(), burst.size());
  }
  state.counters["lost"] = static_cast<double>(lost);
  state.counters["bursts"] = static_cast<double>(state.iterations());
}
BENCHMARK(BM_BurstWhileBusy)->Iterations(20)->Unit(benchmark::kMillisecond);

// The caller sends steadily at a rate (bytes a second) while the door reads every character: at
// the line's own rate, and at ten times it (the line then hands bytes over at its own speed, as a
// modem does, and the rest wait in the pty). Lost characters are counted.
void BM_SustainedReceive(benchmark::State& state) {
  PtyCaller caller;
  const auto rate = static_cast<double>(state.range(0));
  const std::size_t total = static_cast<std::size_t>(rate * 2);  // two seconds' worth
  const std::size_t chunk = 64;
  std::size_t lost = 0;
  for (auto _ : state) {
    std::atomic<bool> sent = false;
    std::thread sender([&] {
      const std::string text = Pattern(chunk);
      const auto start = std::chrono::steady_clock::now();
      for (std::size_t done = 0; done < total; done += chunk) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(done) / rate));
        caller.Send(text);
      }
      sent = true;
    });
    std::size_t got = 0;
    auto lastSeen = std::chrono::steady_clock::now();
    while (got < total) {
      if (reeltrove::ComCharReady()) {
        reeltrove::ComReadChar();
        ++got;
        lastSeen = std::chrono::steady_clock::now();
      } else if (sent && std::chrono::steady_clock::now() - lastSeen > std::chrono::milliseconds(500)) {
        break;
      } else {
        pc::Idle();
      }
    }
    sender.join();
    lost += total - got;
  }
  state.counters["x_line_rate"] = rate / kLineBytesPerSecond;
  state.counters["bytes"] = static_cast<double>(total * state.iterations());
  state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_SustainedReceive)
    ->Arg(11520)
    ->Arg(115200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Screens of text to the caller, line after line, as DoorWrite sends them.
void BM_OutputToPty(benchmark::State& state) {
  PtyCaller caller;
  const std::string line = Pattern(78) + "\r\n";
  const std::size_t lines = 50000;
  for (auto _ : state) {
    std::thread terminal([&] { caller.Read(line.size() * lines); });
    for (std::size_t i = 0; i < lines; ++i) reeltrove::ComSendString(line);
    terminal.join();
  }
  const double bytes = static_cast<double>(line.size() * lines * state.iterations());
  state.counters["bytes_per_s"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate);
  state.counters["x_line_rate"] = benchmark::Counter(bytes / kLineBytesPerSecond, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OutputToPty)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer of the output: the same lines written straight into a raw pty by this thread, one
// write(2) each, read by a terminal thread as the caller's is: a program writing its own tty.
void BM_WriteToPty(benchmark::State& state) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ::grantpt(master);
  ::unlockpt(master);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  termios settings{};
  ::tcgetattr(slave, &settings);
  ::cfmakeraw(&settings);
  ::tcsetattr(slave, TCSANOW, &settings);
  const std::string line = Pattern(78) + "\r\n";
  const std::size_t lines = 50000;
  for (auto _ : state) {
    std::thread terminal([&] {
      char chunk[65536];
      for (std::size_t got = 0; got < line.size() * lines;) {
        const ssize_t n = ::read(master, chunk, sizeof chunk);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
    });
    for (std::size_t i = 0; i < lines; ++i) {
      for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::write(slave, line.data() + sent, line.size() - sent);
        if (n > 0) sent += static_cast<std::size_t>(n);
      }
    }
    terminal.join();
  }
  ::close(slave);
  ::close(master);
  const double bytes = static_cast<double>(line.size() * lines * state.iterations());
  state.counters["bytes_per_s"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteToPty)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The door's screens, line after line: a box of double lines around coloured text, as the volume
// index draws it, so that half the characters are box drawing. Sent to a CP437 caller (range 0)
// and to a UTF-8 caller (range 1), whose terminal reads the three-byte UTF-8 of every box glyph;
// the figure is the door's bytes a second either way.
void BM_ScreenOutputToPty(benchmark::State& state) {
  const auto charset = state.range(0) == 0 ? pc::CallerCharset::kCp437 : pc::CallerCharset::kUtf8;
  PtyCaller caller(charset);
  const std::string screen = "   \x1b[1;34m\xC9" + std::string(58, '\xCD') + "\xBB\r\n" +
                             "   \x1b[1;34m\xBA\x1b[1;33m  1\x1b[0;36m  \xFE  \x1b[0;37mBBS utilities, "
                             "archivers and terminals      \x1b[1;34m\xBA\r\n" +
                             "   \x1b[1;34m\xC8" + std::string(58, '\xCD') + "\xBC\x1b[0m\r\n";
  std::string wire;
  if (charset == pc::CallerCharset::kUtf8) {
    pc::XtermOutput output;
    output.Translate(screen, wire);
  } else {
    wire = screen;
  }
  const std::size_t screens = 20000;
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) {
    std::thread terminal([&] { caller.Read(wire.size() * screens); });
    for (std::size_t i = 0; i < screens; ++i) reeltrove::ComSendString(screen);
    terminal.join();
  }
  const double cpu = CpuSeconds() - cpuBefore;  // every thread: the door's, its line's, the terminal's
  const double bytes = static_cast<double>(screen.size() * screens * state.iterations());
  const double wireBytes = static_cast<double>(wire.size() * screens * state.iterations());
  state.counters["door_bytes_per_s"] = benchmark::Counter(bytes, benchmark::Counter::kIsRate);
  state.counters["wire_bytes_per_s"] = benchmark::Counter(wireBytes, benchmark::Counter::kIsRate);
  state.counters["cpu_ns_per_wire_byte"] = cpu / wireBytes * 1e9;
  state.counters["x_line_rate"] = benchmark::Counter(bytes / kLineBytesPerSecond, benchmark::Counter::kIsRate);
  state.SetLabel(charset == pc::CallerCharset::kUtf8 ? "utf8" : "cp437");
}
BENCHMARK(BM_ScreenOutputToPty)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A remote door waiting for the caller's next key: the share of one core it takes.
void BM_IdleRemoteKeyRequest(benchmark::State& state) {
  PtyCaller caller;
  const pc::TimeOfDay now = pc::GetTime();
  reeltrove::CallerInfo.StartHour = now.hour;
  reeltrove::CallerInfo.StartMinute = now.minute;
  reeltrove::CallerInfo.StartSecond = now.second;
  const auto idle = std::chrono::seconds(5);
  double cpuShare = 0;
  for (auto _ : state) {
    std::thread typist([&] {
      std::this_thread::sleep_for(idle);
      caller.Send("k");
    });
    const double cpuBefore = CpuSeconds();
    const auto before = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(reeltrove::DoorReadKey());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    cpuShare = (CpuSeconds() - cpuBefore) / wall;
    typist.join();
  }
  state.counters["cpu_percent_of_core"] = cpuShare * 100;
}
BENCHMARK(BM_IdleRemoteKeyRequest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
