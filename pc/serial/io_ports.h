#pragma once
// The PC's I/O port bus as a program sees it: a byte in from a port, a byte out to a port. The
// serial hardware of the installed machine answers the UART and 8259 addresses; every other port
// reads 0xFF and ignores writes, as an empty ISA bus does.
#include <cstdint>
#include <span>

namespace pc {

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);
// REP OUTSB: the bytes out to one port in turn, in one access of the bus.
void PortOutString(std::uint16_t port, std::span<const std::uint8_t> values);

}  // namespace pc
