/*
 * Stands in for the I/O bus: In and Out pass an access to the interrupt controller or to the UART
 * whose address range holds the port, under the bus_ lock. Received bytes come the other way,
 * through Receive into a UART's buffer and then to DeliverInterrupts, which calls the handler
 * installed for that UART's interrupt. It lets go of bus_ before the call, so a handler can use In
 * and Out, which take the lock themselves.
 */
#include "platform/serial_hardware.h"

#include "platform/machine.h"

namespace pc {

namespace {

constexpr std::array<std::uint16_t, kComPorts> kComBases = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
// COM1 and COM3 share interrupt 4, COM2 and COM4 share 3, so one vector serves two ports.
constexpr std::array<int, kComPorts> kComIrqs = {4, 3, 4, 3};
constexpr std::uint8_t kFloatingBus = 0xFF;

bool ValidCom(int com) { return com >= 1 && com <= kComPorts; }

}  // namespace

Uart8250* SerialHardware::UartAt(std::uint16_t port, std::uint16_t* offset) {
  for (int index = 0; index < kComPorts; ++index) {
    // Port 0x2FB falls in the second range: index 1, offset 3, the line control register.
    if (port >= kComBases[index] && port < kComBases[index] + uart::kRegisterCount) {
      *offset = static_cast<std::uint16_t>(port - kComBases[index]);
      return &uarts_[index];
    }
  }
  return nullptr;
}

std::uint8_t SerialHardware::In(std::uint16_t port) {
  std::lock_guard guard(bus_);
  if (port == kPicMaskPort) return pic_.Mask();
  std::uint16_t offset = 0;
  if (Uart8250* uart = UartAt(port, &offset)) return uart->Read(offset);
  return kFloatingBus;
}

void SerialHardware::Out(std::uint16_t port, std::uint8_t value) {
  std::lock_guard guard(bus_);
  if (writeLog_ != nullptr) writeLog_->push_back(PortWrite{port, value});
  std::uint16_t offset = 0;
  if (port == kPicMaskPort) {
    pic_.SetMask(value);
  } else if (port == kPicCommandPort) {
    pic_.Command(value);
  } else if (Uart8250* uart = UartAt(port, &offset)) {
    uart->Write(offset, value);
  }
}

void SerialHardware::AttachLine(int com, UartLine* line) {
  if (!ValidCom(com)) return;
  std::lock_guard guard(bus_);
  uarts_[com - 1].Attach(line);
}

void SerialHardware::ConnectLine(int, std::string_view) {}

bool SerialHardware::PlaceLine(int com, CallerLine line, std::string*) {
  placedCom_ = com;
  placedLine_ = std::move(line);
  return true;
}

std::size_t SerialHardware::Receive(int com, std::span<const std::uint8_t> bytes) {
  if (!ValidCom(com)) return 0;
  // Taken before bus_ and held until delivery is over, while bus_ is released first because
  // DeliverInterrupts takes it again.
  std::lock_guard interruptsOff(interrupts_.Lock());
  std::size_t taken = 0;
  {
    std::lock_guard guard(bus_);
    taken = uarts_[com - 1].Receive(bytes);
  }
  DeliverInterrupts();
  return taken;
}

bool SerialHardware::DataWaiting(int com) {
  if (!ValidCom(com)) return false;
  std::lock_guard guard(bus_);
  return uarts_[com - 1].DataWaiting();
}

void SerialHardware::DeliverInterrupts() {
  for (int index = 0; index < kComPorts; ++index) {
    const int irq = kComIrqs[index];
    {
      std::lock_guard guard(bus_);
      // Skipping leaves the UART untouched, so a cause still pending is seen again at the next
      // call.
      if (!uarts_[index].InterruptLine() || !pic_.Accepts(irq)) continue;
      pic_.Acknowledge(irq);
    }
    const InterruptHandler handler = interrupts_.Vector(static_cast<std::uint8_t>(kPicFirstVector + irq));
    if (handler != nullptr) {
      handler();
    } else {
      Out(kPicCommandPort, kPicEndOfInterrupt);  // nobody to answer: the interrupt just ends
    }
  }
}

bool PlaceCallerLine(int com, CallerLine line, std::string* reason) {
  SerialHardware* serial = TheMachine().serial;
  // Without serial hardware the placement counts as done, and reason is left alone.
  return serial == nullptr || serial->PlaceLine(com, std::move(line), reason);
}

void ConnectComLine(int com, std::string_view nodeDirectory) {
  if (SerialHardware* serial = TheMachine().serial) serial->ConnectLine(com, nodeDirectory);
}

}  // namespace pc
