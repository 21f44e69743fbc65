/*
 * Swaps the machine's handler vectors, or does nothing without any.
 */
#include "platform/handlers.h"

#include "platform/machine.h"

namespace pc {

void SwapVectors() {
  if (TheMachine().handlers != nullptr) TheMachine().handlers->SwapVectors();
}

}  // namespace pc
