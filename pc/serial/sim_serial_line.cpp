/*
 * Plays the far end of a COM port against a virtual clock. Pushed bytes queue with the time they
 * fall due, and a delivery moves those whose time has come into the UART through
 * SerialHardware::Receive, dropping from the queue just what was taken. In the other direction the
 * UART's calls land in plain fields that a test reads back. The object plugs itself in when built
 * and unplugs when destroyed, so the hardware must outlive it.
 */
#include "pc/serial/sim_serial_line.h"

#include <array>

#include "pc/clock/sim_clock.h"

namespace pc::sim {

SimSerialLine::SimSerialLine(SerialHardware& hardware, int com, SimClock& clock)
    : hardware_(hardware), com_(com), clock_(clock) {
  hardware_.AttachLine(com_, this);
}

SimSerialLine::~SimSerialLine() { hardware_.AttachLine(com_, nullptr); }

void SimSerialLine::SetModemControl(bool dtrOn, bool rtsOn) {
  dtr = dtrOn;
  rts = rtsOn;
}

void SimSerialLine::ApplyLineSettings(std::uint16_t divisorLatch, std::uint8_t lineControlValue) {
  divisor = divisorLatch;
  lineControl = lineControlValue;
  ++settingsApplied;
}

std::uint8_t SimSerialLine::ModemStatus() {
  std::uint8_t status = 0;
  if (cts) status |= uart::kModemStatusCts;
  if (dsr) status |= uart::kModemStatusDsr;
  // A negative time means no hang-up is planned; once a planned moment comes, DCD reads low
  // whatever dcd says.
  const bool hungUp = hangUpAtMs_ >= 0 && clock_.NowMs() >= hangUpAtMs_;
  if (dcd && !hungUp) status |= uart::kModemStatusDcd;
  return status;
}

bool SimSerialLine::WaitForRoom() {
  if (roomWaitMs == 0) return false;
  clock_.Delay(roomWaitMs);
  return true;
}

void SimSerialLine::Push(std::string_view bytes) { PushAt(clock_.NowMs(), bytes); }

void SimSerialLine::PushAt(std::int64_t atMs, std::string_view bytes) {
  for (char c : bytes) incoming_.push_back(TimedByte{atMs, static_cast<std::uint8_t>(c)});
}

std::size_t SimSerialLine::DueCount(std::size_t limit) const {
  // Counting stops at the first byte not yet due, which keeps the order of pushing: after
  // PushAt(500) and then PushAt(100), nothing is due at 200.
  std::size_t count = 0;
  while (count < limit && count < incoming_.size() && incoming_[count].atMs <= clock_.NowMs()) ++count;
  return count;
}

bool SimSerialLine::DeliverOne() {
  if (DueCount(1) == 0) return false;
  const std::uint8_t byte = incoming_.front().byte;
  if (hardware_.Receive(com_, std::span(&byte, 1)) == 0) return false;
  incoming_.pop_front();
  return true;
}

void SimSerialLine::DeliverAll() {
  std::array<std::uint8_t, Uart8250::kFifoBytes> burst{};
  for (;;) {
    const std::size_t due = DueCount(burst.size());
    if (due == 0) {
      // Data the UART still holds gets its interrupt again, as the tty's receive side retries.
      if (hardware_.DataWaiting(com_)) hardware_.Receive(com_, {});
      return;
    }
    for (std::size_t i = 0; i < due; ++i) burst[i] = incoming_[i].byte;
    const std::size_t taken = hardware_.Receive(com_, std::span(burst.data(), due));
    // With no room in the UART the rest stays queued for a later delivery; going round again here
    // would spin.
    if (taken == 0) return;
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<long>(taken));
  }
}

std::string SimSerialLine::TakeTransmitted() {
  std::string bytes;
  bytes.swap(transmitted);
  return bytes;
}

}  // namespace pc::sim
