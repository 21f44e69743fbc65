#pragma once
// The program's own handlers of the system's interrupts (on Linux: its signal dispositions),
// swapped with the system's around a child program, as DOS programs swap their interrupt vectors.
namespace pc {

class HandlerDevice {
 public:
  virtual ~HandlerDevice() = default;
  // The first call puts the system's handlers in force and keeps the program's own; the next
  // call puts the program's own back; and so on.
  virtual void SwapVectors() = 0;
};

// Swaps the program's own handlers with the system's (nothing when the machine has no handlers).
void SwapVectors();

}  // namespace pc
