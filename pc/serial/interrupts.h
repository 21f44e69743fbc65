#pragma once
// The processor's side of hardware interrupts: the vector table (get and set the handler of a
// vector) and the interrupt flag. "Interrupts disabled" is a lock: the serial receive side takes it
// while it runs a handler, so a handler never runs inside a stretch the main line has disabled, and
// never twice at once. It is recursive, so disabled stretches nest.
#include <array>
#include <cstdint>
#include <mutex>

namespace pc {

using InterruptHandler = void (*)();

// The 256 vectors and the interrupt lock of one machine.
class InterruptSystem {
 public:
  // The handler of a vector; callers hold the lock.
  InterruptHandler Vector(std::uint8_t vector) const { return vectors_[vector]; }
  void SetVector(std::uint8_t vector, InterruptHandler handler) { vectors_[vector] = handler; }
  // Held while interrupts are disabled and while a handler runs.
  std::recursive_mutex& Lock() { return lock_; }

 private:
  std::array<InterruptHandler, 256> vectors_{};
  std::recursive_mutex lock_;
};

// The handler installed in a vector (nullptr for none).
InterruptHandler GetIntVec(std::uint8_t vector);
void SetIntVec(std::uint8_t vector, InterruptHandler handler);

// Interrupts off (the lock taken) and back on (released); they nest.
void DisableInterrupts();
void EnableInterrupts();

}  // namespace pc
