/*
 * Passes port accesses to the installed machine's serial hardware, which is looked up anew at each
 * call. Without any, reads give 0xFF and writes are dropped, so callers need no check of their
 * own.
 */
#include "pc/serial/io_ports.h"

#include "pc/machine/machine.h"
#include "pc/serial/serial_hardware.h"

namespace pc {

namespace {
constexpr std::uint8_t kFloatingBus = 0xFF;
}

std::uint8_t PortIn(std::uint16_t port) {
  SerialHardware* serial = TheMachine().serial;
  return serial != nullptr ? serial->In(port) : kFloatingBus;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  SerialHardware* serial = TheMachine().serial;
  if (serial != nullptr) serial->Out(port, value);
}

void PortOutString(std::uint16_t port, std::span<const std::uint8_t> values) {
  SerialHardware* serial = TheMachine().serial;
  if (serial != nullptr) serial->OutString(port, values);
}

}  // namespace pc
