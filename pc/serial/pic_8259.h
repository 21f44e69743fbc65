#pragma once
// The master 8259 interrupt controller as far as the serial ports need it: the mask register
// (port 0x21), the in-service register, and the non-specific end of interrupt (0x20 to port 0x20).
#include <cstdint>

namespace pc {

constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint16_t kPicMaskPort = 0x21;
constexpr std::uint8_t kPicEndOfInterrupt = 0x20;
constexpr std::uint8_t kPicFirstVector = 0x08;  // IRQ n arrives at vector 8 + n

class Pic8259 {
 public:
  // The mask register (port 0x21): a set bit keeps that IRQ out.
  std::uint8_t Mask() const { return mask_; }
  void SetMask(std::uint8_t mask) { mask_ = mask; }

  // A command byte to port 0x20; only the non-specific end of interrupt is acted on.
  void Command(std::uint8_t value);

  // True when a request on the IRQ line would reach the processor: not masked, and no interrupt of
  // the same or higher priority (lower number) still in service.
  bool Accepts(int irq) const;
  // The processor takes the interrupt: its bit goes in service until the end of interrupt.
  void Acknowledge(int irq);

 private:
  // IRQ 0, 1, 2 and 6 on (timer, keyboard, cascade, floppy), the rest masked: a PC after the BIOS.
  static constexpr std::uint8_t kBootMask = 0xB8;

  std::uint8_t mask_ = kBootMask;
  std::uint8_t inService_ = 0;
};

}  // namespace pc
