#pragma once
// The door's serial port driver: an interrupt-driven receive ring and polled sending with CTS and
// XON/XOFF flow control.
#include <cstdint>
#include <string_view>

namespace reeltrove {

void ComOpen(std::int16_t port);
void ComClose();
void ComSetup(std::int32_t speed, std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits);
void ComSendChar(std::uint8_t character);
void ComSendString(std::string_view text);
bool ComCharReady();
std::uint8_t ComReadChar();
bool CarrierPresent();

// The driver closed, the ring empty.
void ResetSerialDriver();

}  // namespace reeltrove
