#pragma once
// What the tests of the Linux lines share: COM1's handler that collects every byte the UART
// receives, what it has collected, a bounded wait for a condition another thread makes true, and
// the two halves of a caller's XOFF test: output until the line has no room, and what the other
// side reads until the output stops.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "pc/machine/machine.h"
#include "pc/serial/serial_hardware.h"

namespace pc::linux_host::testing {

constexpr std::uint16_t kBase = 0x3F8;
constexpr auto kPatience = std::chrono::seconds(5);

// The bytes COM1's handler has collected, and the lock the receive thread and the test share.
struct Collected {
  std::mutex mutex;
  std::string bytes;
};

// The one collection of the test program.
inline Collected& TheCollected() {
  static Collected collected;
  return collected;
}

// COM1's handler for these tests: everything the UART holds into the collection.
inline void CollectingHandler() {
  SerialHardware& hardware = *TheMachine().serial;
  std::lock_guard guard(TheCollected().mutex);
  while (hardware.In(kBase + 5) & 0x01) TheCollected().bytes += static_cast<char>(hardware.In(kBase));
  hardware.Out(0x20, 0x20);
}

// Everything collected so far.
inline std::string Received() {
  std::lock_guard guard(TheCollected().mutex);
  return TheCollected().bytes;
}

// Forgets what was collected, for the next test.
inline void ClearReceived() {
  std::lock_guard guard(TheCollected().mutex);
  TheCollected().bytes.clear();
}

// Waits (boundedly) for a condition another thread makes true.
inline bool Eventually(const std::function<bool()>& condition) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sends COM1 a run of letters while its transmitter has room, until it has none: the bytes sent.
inline std::string SendUntilNoRoom(SerialHardware& hardware) {
  std::string sent;
  while ((hardware.In(kBase + 5) & 0x20) != 0) {
    sent += static_cast<char>('a' + sent.size() % 26);
    hardware.Out(kBase, static_cast<std::uint8_t>(sent.back()));
  }
  return sent;
}

// What a descriptor gives until nothing has come for a while: what was on its way has all come.
inline std::string ReadUntilQuiet(int fd) {
  constexpr int kQuietMs = 300;
  std::string read;
  for (pollfd ready{fd, POLLIN, 0}; ::poll(&ready, 1, kQuietMs) > 0;) {
    char chunk[4096];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    read.append(chunk, static_cast<std::size_t>(n));
  }
  return read;
}

}  // namespace pc::linux_host::testing
