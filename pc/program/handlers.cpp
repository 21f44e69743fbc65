#include "pc/program/handlers.h"

#include "pc/machine/machine.h"

namespace pc {

void SwapVectors() {
  if (TheMachine().handlers != nullptr) TheMachine().handlers->SwapVectors();
}

}  // namespace pc
