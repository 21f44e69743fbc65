#include "door/io/serial_driver.h"

#include "door/io/serial_capture.h"

// Until the UART driver is in, the door has no port: nothing opens, nothing is received, and what
// would go to the modem is kept where tests can read it.
namespace reeltrove {

namespace {
std::string captured;
}

void ComOpen(std::int16_t) {}
void ComClose() {}
void ComSetup(std::int32_t, std::int16_t, std::int16_t, std::int16_t) {}
void ComSendChar(std::uint8_t character) { captured += static_cast<char>(character); }
void ComSendString(std::string_view text) {
  for (char c : text) ComSendChar(static_cast<std::uint8_t>(c));
}
bool ComCharReady() { return false; }
std::uint8_t ComReadChar() { return 255; }
bool CarrierPresent() { return true; }

std::string TakeCapturedModemBytes() {
  std::string bytes;
  bytes.swap(captured);
  return bytes;
}

void ResetSerialDriver() { captured.clear(); }

}  // namespace reeltrove
