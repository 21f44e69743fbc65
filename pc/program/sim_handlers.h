#pragma once
// The simulated handler device of the tests.
#include "pc/program/handlers.h"

namespace pc::sim {

// Records the swaps of the program's handlers with the system's.
class SimHandlers : public HandlerDevice {
 public:
  void SwapVectors() override {
    ++swaps;
    systemInForce = !systemInForce;
  }
  int swaps = 0;
  bool systemInForce = false;
};

}  // namespace pc::sim
