#include "door/io/serial_driver.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "door/caller_info.h"
#include "pc/clock/clock.h"
#include "pc/dos/dos_file.h"
#include "pc/keyboard/keyboard.h"
#include "pc/serial/io_ports.h"
#include "pc/serial/pic_8259.h"
#include "pc/serial/serial_hardware.h"
#include "pc/serial/uart_8250.h"
#include "pc/text/ascii.h"

namespace reeltrove {

namespace ascii = pc::ascii;

namespace {

using namespace pc::uart;

constexpr std::uint8_t kDtrRtsOut2 = kModemControlDtr | kModemControlRts | kModemControlOut2;

constexpr std::int16_t kFifoTriggerOnOpen = 14;
constexpr std::int16_t kFifoOff = 0;
constexpr int kSendBudgetTicks = 18;
// A wait for CTS or the transmitter rests this long per poll. A line that tells when it has room
// ends a wait for the transmitter itself, as soon as it can take more (or after a quarter of a
// second, which the character's budget counts as the ticks it took).
constexpr std::uint32_t kSendPollRestMs = 1;
// Characters sent in one run with interrupts off and the bus held, at most: the receive side gets
// its turn between runs.
constexpr std::size_t kOutputRunCharacters = 256;

struct PortEntry {
  std::uint16_t base;
  std::uint8_t vector;
  std::uint8_t maskBit;
};
constexpr PortEntry kPortTable[] = {
    {0x3F8, 0x0C, 0x10},
    {0x2F8, 0x0B, 0x08},
    {0x3E8, 0x0C, 0x10},
    {0x2E8, 0x0B, 0x08},
};

// A register of the open port, by its offset from PortBase.
std::uint8_t In(std::uint16_t offset) { return pc::PortIn(static_cast<std::uint16_t>(SerialDriver.PortBase + offset)); }
void Out(std::uint16_t offset, std::uint8_t value) {
  pc::PortOut(static_cast<std::uint16_t>(SerialDriver.PortBase + offset), value);
}

// The ring index after index, wrapping from 1023 to 0.
std::uint16_t NextSlot(std::uint16_t index) { return static_cast<std::uint16_t>((index + 1) % kReceiveRingSize); }

// Modem control: DTR, RTS and OUT2 set, the other bits kept (unwritten when they are set already).
void RaiseDtrRtsOut2() {
  const std::uint8_t modemControl = In(kModemControl);
  if ((modemControl & kDtrRtsOut2) != kDtrRtsOut2) Out(kModemControl, modemControl | kDtrRtsOut2);
}

// The node directory the BBS gave, where the port's line may lie as a file named COMn.
std::string NodeDirectory() {
  return CallerInfo.DropFilePath.empty() ? std::string() : pc::dos::HostPath(CallerInfo.DropFilePath);
}

// The time limit of one character: 18 ticks of the BIOS tick count, however long each wait is (a
// wait for room in the line may span several ticks). The count is first read when the character
// has to wait: one that goes at once costs no clock read. A hold by the caller's XOFF is not
// counted, however long it is: a wait during which the caller began a hold (even one that ended
// before the wait did) costs nothing, and a hold the driver waits out is forgiven after it.
class SendBudget {
 public:
  // Counts the ticks since the count was last noted, unless a hold began meanwhile; false once the
  // budget is spent.
  bool Remains() {
    const std::uint16_t now = pc::BiosTicks();
    const std::uint16_t holds = SerialDriver.HoldsBegun.load();
    if (!started_) Note(now, holds);
    if (holds == holdsNoted_) left_ -= static_cast<std::uint16_t>(now - noted_);
    Note(now, holds);
    return left_ > 0;
  }
  // The ticks of a pause are not counted: the tick count is noted anew.
  void Forgive() { Note(pc::BiosTicks(), SerialDriver.HoldsBegun.load()); }

 private:
  void Note(std::uint16_t now, std::uint16_t holds) {
    noted_ = now;
    holdsNoted_ = holds;
    started_ = true;
  }

  bool started_ = false;
  std::uint16_t noted_ = 0;
  std::uint16_t holdsNoted_ = 0;  // of SerialDriver.HoldsBegun, when the tick count was noted
  int left_ = kSendBudgetTicks;
};

// Interrupts off and the port bus held across characters that go without waiting, taken once for
// a run of them instead of for every register access; every wait lets both go first.
class OutputRun {
 public:
  OutputRun() = default;
  OutputRun(const OutputRun&) = delete;
  OutputRun& operator=(const OutputRun&) = delete;
  ~OutputRun() { End(); }
  void Begin() {
    if (held_) return;
    pc::DisableInterrupts();
    pc::HoldPortBus();
    held_ = true;
    linesRaised_ = false;
  }
  // DTR, RTS and OUT2 raised before a character: looked at once while the run holds the bus, since
  // nothing else reaches modem control meanwhile.
  void RaiseLines() {
    if (linesRaised_) return;
    RaiseDtrRtsOut2();
    linesRaised_ = true;
  }
  void End() {
    if (!held_) return;
    pc::ReleasePortBus();
    pc::EnableInterrupts();
    held_ = false;
  }
  // Between the runs of one string: the receive side gets its turn, and what was sent goes on as
  // one burst with what follows, to the line in one piece when the string is done.
  void Pause() {
    if (!held_) return;
    pc::ReleasePortBusWithinBurst();
    pc::EnableInterrupts();
    held_ = false;
  }

 private:
  bool held_ = false;
  bool linesRaised_ = false;  // since the bus was last taken
};

// While an XOFF holds output and the carrier is there, waits; no time limit (the budget does not
// count the pause). A key waiting at the sysop's keyboard lets output go on, so that a caller who
// never sends XON cannot lock the sysop out of the call: the key then acts where the door next
// reads one (F9 ends the call).
bool PauseHolds() { return SerialDriver.OutputPaused && CarrierPresent() && !pc::KeyPressed(); }

// Only a hold waited out is forgiven: output that a sysop's key lets go on, or a lost carrier, is
// charged as any wait is, so that a stalled line still costs a character a second.
void WaitWhilePaused(OutputRun& run, SendBudget& budget) {
  if (!SerialDriver.OutputPaused || !PauseHolds()) return;
  run.End();
  while (PauseHolds()) pc::Idle();
  budget.Forgive();
}

// Waits, inside a run, until a character may go with flow control: CTS up, no XOFF holding output,
// the transmitter empty. False when that took more than 18 timer ticks: the character is dropped.
// Interrupts are off again when it returns, as they stay for the rest of the run.
bool WaitToSend(OutputRun& run) {
  run.Begin();
  SendBudget budget;
  run.RaiseLines();
  if (SerialDriver.CtsHandshake) {
    while ((In(kModemStatus) & kModemStatusCts) == 0) {
      if (!budget.Remains()) return false;
      run.End();
      pc::Delay(kSendPollRestMs);
    }
  }
  for (;;) {
    if (SerialDriver.XonXoffHandshake) WaitWhilePaused(run, budget);
    while ((In(kLineStatus) & kLineStatusTransmitEmpty) == 0) {
      // Looked at after every rest, however long it was: a hold that came during it is waited out.
      if (SerialDriver.XonXoffHandshake) WaitWhilePaused(run, budget);
      if (!budget.Remains()) return false;
      run.End();
      pc::RestForTransmitter(SerialDriver.PortBase, kSendPollRestMs);
    }
    run.Begin();
    // An XOFF that came while the transmitter had no room holds this character too.
    if (!SerialDriver.XonXoffHandshake || !PauseHolds()) return true;
  }
}

// The characters that go after one wait: as many as an empty transmitter takes (its FIFO's worth
// when the FIFO is on), not past the end of a run.
std::size_t CharactersPerWait(std::size_t sent, std::size_t total) {
  const std::size_t room = SerialDriver.TransmitFifoOn ? pc::Uart8250::kFifoBytes : 1;
  const std::size_t toRunEnd = kOutputRunCharacters - sent % kOutputRunCharacters;
  return std::min({room, toRunEnd, total - sent});
}

// The characters after one wait, in one string output; only the first is dropped when the wait
// gave up. Returns how many were dealt with.
std::size_t SendCharacters(std::string_view characters, OutputRun& run) {
  if (!WaitToSend(run)) return 1;
  pc::PortOutString(static_cast<std::uint16_t>(SerialDriver.PortBase + kData),
                    std::span(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size()));
  return characters.size();
}

// The character as the handler stores it: XON and XOFF steer output instead.
void TakeReceived(std::uint8_t character) {
  if (SerialDriver.XonXoffHandshake && character == ascii::kXoff) {
    if (!SerialDriver.OutputPaused.exchange(true)) SerialDriver.HoldsBegun.fetch_add(1);
    return;
  }
  if (SerialDriver.XonXoffHandshake && character == ascii::kXon) {
    SerialDriver.OutputPaused = false;
    return;
  }
  SerialDriver.OutputPaused = false;
  const std::uint16_t tail = SerialDriver.RingTail.load(std::memory_order_relaxed);
  const std::uint16_t next = NextSlot(tail);
  // A full ring keeps its unread characters; the new one is lost.
  if (next == SerialDriver.RingHead.load(std::memory_order_acquire)) return;
  SerialDriver.ReceiveRing[tail] = character;
  SerialDriver.RingTail.store(next, std::memory_order_release);
}

}  // namespace

void ComOpen(std::int16_t port) {
  if (SerialDriver.PortOpen || port < 1 || port > 4) return;
  const PortEntry& entry = kPortTable[port - 1];
  SerialDriver.PortBase = entry.base;
  SerialDriver.PortVector = entry.vector;
  SerialDriver.PortMaskBit = entry.maskBit;
  pc::ConnectComLine(port, NodeDirectory());

  pc::DisableInterrupts();
  SerialDriver.SavedPortVector = pc::GetIntVec(SerialDriver.PortVector);
  pc::SetIntVec(SerialDriver.PortVector, ComReceiveHandler);
  SerialDriver.RingHead = 0;
  SerialDriver.RingTail = 0;
  RaiseDtrRtsOut2();
  Out(kInterruptEnable, kInterruptOnReceive);
  pc::PortOut(pc::kPicMaskPort, pc::PortIn(pc::kPicMaskPort) & static_cast<std::uint8_t>(~SerialDriver.PortMaskBit));
  pc::EnableInterrupts();

  ComSetFifo(kFifoTriggerOnOpen);
  SerialDriver.CtsHandshake = true;
  SerialDriver.OutputPaused = false;
  SerialDriver.PortOpen = true;
}

void ComClose() {
  if (!SerialDriver.PortOpen) return;
  SerialDriver.PortOpen = false;
  ComSetFifo(kFifoOff);

  pc::DisableInterrupts();
  pc::PortOut(pc::kPicMaskPort, pc::PortIn(pc::kPicMaskPort) | SerialDriver.PortMaskBit);
  Out(kInterruptEnable, 0);
  Out(kModemControl, In(kModemControl) & static_cast<std::uint8_t>(~kModemControlOut2));
  pc::SetIntVec(SerialDriver.PortVector, SerialDriver.SavedPortVector);
  pc::EnableInterrupts();

  Out(kModemControl, In(kModemControl) & static_cast<std::uint8_t>(~kModemControlRts));
}

void ComSetup(std::int32_t speed, std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits) {
  if (!SerialDriver.PortOpen) return;
  ComSetSpeed(speed);
  ComSetLine(dataBits, parity, stopBits);
}

void ComSetSpeed(std::int32_t speed) {
  if (!SerialDriver.PortOpen || speed == 0) return;
  // Signed 32-bit division, as the driver has always done it; the low 16 bits are the divisor.
  const auto divisor = static_cast<std::uint16_t>(static_cast<std::int32_t>(kDivisorClock) / speed);
  pc::DisableInterrupts();
  const std::uint8_t lineControl = In(kLineControl);
  Out(kLineControl, lineControl | kLineControlDlab);
  Out(kData, static_cast<std::uint8_t>(divisor & 0xFF));
  Out(kInterruptEnable, static_cast<std::uint8_t>(divisor >> 8));
  Out(kLineControl, lineControl);
  pc::EnableInterrupts();
}

void ComSetLine(std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits) {
  if (!SerialDriver.PortOpen) return;
  if (parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 || stopBits < 1 || stopBits > 2) return;
  auto value = static_cast<std::uint8_t>(dataBits - 5);
  if (stopBits == 2) value |= kLineControlTwoStopBits;
  if (parity == 1) value |= kLineControlParityOn | kLineControlEvenParity;
  if (parity == 2) value |= kLineControlParityOn;
  pc::DisableInterrupts();
  Out(kLineControl, value);
  pc::EnableInterrupts();
}

void ComSetFifo(std::int16_t triggerLevel) {
  if (SerialDriver.PortBase == 0) return;  // never opened: there is no UART to program
  std::uint8_t value = 0x00;  // FIFO off
  for (std::uint8_t code = 0; code < kFifoTriggerLevels.size(); ++code) {
    if (triggerLevel == kFifoTriggerLevels[code]) {
      value = static_cast<std::uint8_t>(kFifoControlEnable | code << kFifoControlTriggerShift);
    }
  }
  Out(kInterruptId, value);
  SerialDriver.TransmitFifoOn = (value & kFifoControlEnable) != 0;
}

void ComSendChar(std::uint8_t character) {
  if (!SerialDriver.PortOpen) return;
  OutputRun run;
  if (WaitToSend(run)) Out(kData, character);
}

void ComSendString(std::string_view text) {
  if (!SerialDriver.PortOpen) return;
  OutputRun run;
  for (std::size_t sent = 0; sent < text.size();) {
    if (sent % kOutputRunCharacters == 0) run.Pause();
    sent += SendCharacters(text.substr(sent, CharactersPerWait(sent, text.size())), run);
  }
}

bool ComCharReady() { return SerialDriver.RingHead.load() != SerialDriver.RingTail.load(std::memory_order_acquire); }

std::uint8_t ComReadChar() {
  const std::uint16_t head = SerialDriver.RingHead.load(std::memory_order_relaxed);
  if (head == SerialDriver.RingTail.load(std::memory_order_acquire)) return kNoCharacter;
  const std::uint8_t character = SerialDriver.ReceiveRing[head];
  SerialDriver.RingHead.store(NextSlot(head), std::memory_order_release);
  return character;
}

void ComLiftPause() { SerialDriver.OutputPaused = false; }

bool CarrierPresent() { return SerialDriver.PortOpen && (In(kModemStatus) & kModemStatusDcd) != 0; }

bool CarrierLossWakes() { return SerialDriver.PortOpen && pc::CarrierLossTold(SerialDriver.PortBase); }

void ComReceiveHandler() {
  if ((In(kInterruptId) & kInterruptIdCauseBits) == kInterruptIdReceivedData) {
    do {
      TakeReceived(In(kData));
    } while ((In(kLineStatus) & kLineStatusDataReady) != 0);
  }
  pc::PortOut(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

void ResetSerialDriver() {
  // A fresh state, built in place: its atomics cannot be assigned.
  std::destroy_at(&SerialDriver);
  std::construct_at(&SerialDriver);
}

}  // namespace reeltrove
