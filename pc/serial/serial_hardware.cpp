/*
 * Routes port reads and writes to four UARTs and the 8259, and turns UART requests into handler
 * calls. Two locks guard the state: the interrupt lock, which Receive takes first, and the bus
 * mutex, taken for one access or kept over several with HoldBus. Received bytes go into a UART
 * under the bus, then DeliverInterrupts runs the installed handler. The free functions at the end
 * forward to the installed machine's hardware and have a fallback when there is none.
 */
#include "pc/serial/serial_hardware.h"

#include "pc/clock/clock.h"
#include "pc/machine/machine.h"
#include "pc/program/termination.h"

namespace pc {

namespace {

constexpr std::array<std::uint16_t, kComPorts> kComBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
// COM1 and COM3 share IRQ 4, COM2 and COM4 IRQ 3, so each pair also shares a vector.
constexpr std::array<int, kComPorts> kComIrqs = {4, 3, 4, 3};
constexpr std::uint8_t kFloatingBus = 0xFF;

bool ValidCom(int com) { return com >= 1 && com <= kComPorts; }

// The serial hardware whose bus this thread holds across accesses, if any.
thread_local const SerialHardware* busHeldByThisThread = nullptr;

}  // namespace

Uart8250* SerialHardware::UartAt(std::uint16_t port, std::uint16_t* offset) {
  // Every UART's eight registers start at a multiple of eight.
  static_assert(uart::kRegisterCount == 8);
  // Port 0x3FD gives offset 5 and base 0x3F8, so it reaches the first UART's sixth register.
  constexpr std::uint16_t kRegisterBits = uart::kRegisterCount - 1;
  *offset = port & kRegisterBits;
  switch (port & ~kRegisterBits) {
    case kComBases[0]: return &uarts_[0];
    case kComBases[1]: return &uarts_[1];
    case kComBases[2]: return &uarts_[2];
    case kComBases[3]: return &uarts_[3];
    default: return nullptr;
  }
}

std::uint8_t SerialHardware::In(std::uint16_t port) {
  // Inside a hold the bus is this thread's already: no lock to take.
  if (HeldHere()) return Read(port);
  // The mutex is not recursive: taking it again inside this thread's own hold would deadlock.
  std::lock_guard guard(bus_);
  return Read(port);
}

std::uint8_t SerialHardware::Read(std::uint16_t port) {
  std::uint16_t offset = 0;
  if (Uart8250* uart = UartAt(port, &offset)) return uart->Read(offset);
  if (port == kPicMaskPort) return pic_.Mask();
  return kFloatingBus;
}

void SerialHardware::Out(std::uint16_t port, std::uint8_t value) {
  // In a hold no burst is ended here, so successive writes can share one until the outermost
  // ReleaseBus.
  if (HeldHere()) {
    Write(port, value);
    return;
  }
  std::lock_guard guard(bus_);
  if (Uart8250* uart = Write(port, value)) uart->EndTransmitBurst();  // a burst of its own
}

void SerialHardware::OutString(std::uint16_t port, std::span<const std::uint8_t> values) {
  const auto guard = Access();
  std::uint16_t offset = 0;
  Uart8250* uart = UartAt(port, &offset);
  if (uart == nullptr) {
    for (const std::uint8_t value : values) Write(port, value);
    return;
  }
  if (writeLog_ != nullptr) {
    for (const std::uint8_t value : values) writeLog_->push_back(PortWrite{port, value});
  }
  uart->WriteString(offset, values);
  if (!HeldHere()) uart->EndTransmitBurst();  // a burst of its own
}

Uart8250* SerialHardware::Write(std::uint16_t port, std::uint8_t value) {
  if (writeLog_ != nullptr) writeLog_->push_back(PortWrite{port, value});
  std::uint16_t offset = 0;
  if (Uart8250* uart = UartAt(port, &offset)) {
    uart->Write(offset, value);
    return uart;
  }
  if (port == kPicMaskPort) pic_.SetMask(value);
  if (port == kPicCommandPort) pic_.Command(value);
  return nullptr;
}

bool SerialHardware::HeldHere() const { return busHeldByThisThread == this; }

std::unique_lock<std::mutex> SerialHardware::Access() {
  // The empty lock owns no mutex, so its destructor cannot end the hold this thread already has.
  if (HeldHere()) return {};
  return std::unique_lock(bus_);
}

void SerialHardware::HoldBus() {
  if (!HeldHere()) {
    bus_.lock();
    busHeldByThisThread = this;
  }
  ++holdDepth_;
}

void SerialHardware::ReleaseBus() {
  // After two nested HoldBus calls the first release only lowers the depth to 1; the second ends
  // the bursts, then unlocks.
  if (holdDepth_ == 1) EndTransmitBursts();  // the outermost hold ends: so do its bursts
  ReleaseBusWithinBurst();
}

void SerialHardware::ReleaseBusWithinBurst() {
  if (--holdDepth_ > 0) return;
  busHeldByThisThread = nullptr;
  bus_.unlock();
}

void SerialHardware::EndTransmitBursts() {
  for (Uart8250& uart : uarts_) uart.EndTransmitBurst();
}

bool SerialHardware::WaitForTransmitRoom(std::uint16_t port) {
  UartLine* line = nullptr;
  {
    // Outside a hold, this guard goes before the wait, so another thread can use the bus
    // meanwhile.
    const auto guard = Access();
    std::uint16_t offset = 0;
    if (Uart8250* uart = UartAt(port, &offset)) line = uart->Line();
  }
  // Lines are attached and unplugged by the program's own thread, so this one stays while it waits.
  return line != nullptr && line->WaitForRoom();
}

bool SerialHardware::CarrierLossTold(std::uint16_t port) {
  const auto guard = Access();
  std::uint16_t offset = 0;
  const Uart8250* uart = UartAt(port, &offset);
  return uart != nullptr && uart->Line() != nullptr && uart->Line()->TellsOfCarrierLoss();
}

void SerialHardware::AttachLine(int com, UartLine* line) {
  if (!ValidCom(com)) return;
  const auto guard = Access();
  uarts_[com - 1].Attach(line);
}

void SerialHardware::ConnectLine(int, std::string_view) {}

void SerialHardware::TellLine(const CallerLine& line, std::string_view text) {
  toldLines_.push_back({line.kind, line.descriptor, line.address, std::string(text)});
}

std::string SerialHardware::MissingLine(int com) {
  if (!ValidCom(com)) return "no such port";
  {
    const auto guard = Access();
    if (uarts_[com - 1].Line() != nullptr) return "";
  }
  return missingLines_[com - 1].empty() ? "nothing is connected to it" : missingLines_[com - 1];
}

void SerialHardware::NoteMissingLine(int com, std::string reason) {
  if (ValidCom(com)) missingLines_[com - 1] = std::move(reason);
}

// Only keeps the port and the line: nothing is attached, and the reason is left as it was.
bool SerialHardware::PlaceLine(int com, CallerLine line, std::string*) {
  placedCom_ = com;
  placedLine_ = std::move(line);
  return true;
}

std::size_t SerialHardware::Receive(int com, std::span<const std::uint8_t> bytes) {
  if (!ValidCom(com)) return 0;
  // Taken before the bus and kept through delivery: a stretch disabled by another thread holds
  // back the bytes as well as the handler.
  std::lock_guard interruptsOff(interrupts_.Lock());
  std::size_t taken = 0;
  {
    const auto guard = Access();
    taken = uarts_[com - 1].Receive(bytes);
  }
  DeliverInterrupts();
  return taken;
}

bool SerialHardware::DataWaiting(int com) {
  if (!ValidCom(com)) return false;
  const auto guard = Access();
  return uarts_[com - 1].DataWaiting();
}

// Gives each port one turn in COM order; the caller holds the interrupt lock, which Vector
// requires. A request that is masked or blocked is passed over unacknowledged, and the next call
// asks the UART again.
void SerialHardware::DeliverInterrupts() {
  for (int index = 0; index < kComPorts; ++index) {
    const int irq = kComIrqs[index];
    {
      // This guard ends before the handler runs, since the handler's own port accesses take the
      // bus.
      const auto guard = Access();
      if (!uarts_[index].InterruptLine() || !pic_.Accepts(irq)) continue;
      pic_.Acknowledge(irq);
    }
    const InterruptHandler handler = interrupts_.Vector(static_cast<std::uint8_t>(kPicFirstVector + irq));
    if (handler != nullptr) {
      handler();
    } else {
      // Left in service, IRQ 4 would make Accepts refuse IRQs 4 to 7 from then on.
      Out(kPicCommandPort, kPicEndOfInterrupt);  // nobody to answer: the interrupt just ends
    }
  }
}

bool PlaceCallerLine(int com, CallerLine line, std::string* reason) {
  SerialHardware* serial = TheMachine().serial;
  return serial == nullptr || serial->PlaceLine(com, std::move(line), reason);
}

void ConnectComLine(int com, std::string_view nodeDirectory) {
  if (SerialHardware* serial = TheMachine().serial) serial->ConnectLine(com, nodeDirectory);
}

void TellCallerLine(const CallerLine& line, std::string_view text) {
  if (SerialHardware* serial = TheMachine().serial) serial->TellLine(line, text);
}

std::string MissingComLine(int com) {
  SerialHardware* serial = TheMachine().serial;
  return serial == nullptr ? std::string() : serial->MissingLine(com);
}

// Pair with a release on the same thread, since a mutex must be unlocked by the thread that locked
// it.
void HoldPortBus() {
  if (SerialHardware* serial = TheMachine().serial) serial->HoldBus();
}

void ReleasePortBus() {
  if (SerialHardware* serial = TheMachine().serial) serial->ReleaseBus();
}

void ReleasePortBusWithinBurst() {
  if (SerialHardware* serial = TheMachine().serial) serial->ReleaseBusWithinBurst();
}

// Checks for termination and refreshes the display before waiting on the line itself. The clock's
// delay stands in when there is no hardware, no UART at the port, no line, or WaitForRoom returns
// false.
void RestForTransmitter(std::uint16_t port, std::uint32_t pauseMs) {
  HaltIfTerminationRequested();
  RefreshDisplayAtFrameRate();
  SerialHardware* serial = TheMachine().serial;
  if (serial == nullptr || !serial->WaitForTransmitRoom(port)) TheMachine().clock->Delay(pauseMs);
}

bool CarrierLossTold(std::uint16_t port) {
  SerialHardware* serial = TheMachine().serial;
  return serial != nullptr && serial->CarrierLossTold(port);
}

}  // namespace pc
