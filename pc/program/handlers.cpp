#include "platform/program/handlers.h"

#include "platform/machine/machine.h"

namespace pc {

void SwapVectors() {
  if (TheMachine().handlers != nullptr) TheMachine().handlers->SwapVectors();
}

}  // namespace pc
