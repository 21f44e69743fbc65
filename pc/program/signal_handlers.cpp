#include "pc/program/signal_handlers.h"

namespace pc::linux_host {

void SignalHandlers::SwapVectors() {
  if (systemInForce_) {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &programOwn_[i], nullptr);
  } else {
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &defaults, &programOwn_[i]);
  }
  systemInForce_ = !systemInForce_;
}

}  // namespace pc::linux_host
