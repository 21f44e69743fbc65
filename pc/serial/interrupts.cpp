/*
 * Reads and writes the vector table and takes the interrupt lock of the installed machine's serial
 * hardware. Without such hardware there is no table: GetIntVec gives nullptr and the other calls
 * do nothing.
 */
#include "pc/serial/interrupts.h"

#include "pc/machine/machine.h"
#include "pc/serial/serial_hardware.h"

namespace pc {

namespace {
InterruptSystem* Installed() {
  SerialHardware* serial = TheMachine().serial;
  return serial != nullptr ? &serial->Interrupts() : nullptr;
}
}  // namespace

InterruptHandler GetIntVec(std::uint8_t vector) {
  InterruptSystem* system = Installed();
  if (system == nullptr) return nullptr;
  std::lock_guard guard(system->Lock());
  return system->Vector(vector);
}

void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  InterruptSystem* system = Installed();
  if (system == nullptr) return;
  std::lock_guard guard(system->Lock());
  system->SetVector(vector, handler);
}

void DisableInterrupts() {
  // The lock stays taken on return; the same thread must release it through EnableInterrupts.
  if (InterruptSystem* system = Installed()) system->Lock().lock();
}

void EnableInterrupts() {
  if (InterruptSystem* system = Installed()) system->Lock().unlock();
}

}  // namespace pc
