/*
 * Keeps the interrupts in service as bits, the lowest set bit having the highest priority.
 */
#include "pc/serial/pic_8259.h"

namespace pc {

// Clearing the lowest set bit turns 0x18 into 0x10: IRQ 3 ends, IRQ 4 stays.
void Pic8259::Command(std::uint8_t value) {
  if (value != kPicEndOfInterrupt || inService_ == 0) return;
  // Non-specific: the highest-priority interrupt in service ends.
  inService_ = static_cast<std::uint8_t>(inService_ & (inService_ - 1));
}

bool Pic8259::Accepts(int irq) const {
  const unsigned bit = 1u << irq;
  // For IRQ 4 this is 0x1F, the bits of IRQs 0 to 4.
  const unsigned sameOrHigher = (bit << 1) - 1;
  return (mask_ & bit) == 0 && (inService_ & sameOrHigher) == 0;
}

void Pic8259::Acknowledge(int irq) { inService_ = static_cast<std::uint8_t>(inService_ | (1u << irq)); }

}  // namespace pc
