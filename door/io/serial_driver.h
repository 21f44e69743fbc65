#pragma once
// The door's serial port driver: an 8250-family UART at one of the four COM addresses, received
// characters collected by an interrupt handler into a ring, characters sent by polling with CTS
// and XON/XOFF flow control and a time limit of about a second each (with the FIFO on, an empty
// transmitter takes a FIFO's worth of them in one string output after one such wait), and the
// carrier-detect line by which the door notices a hang-up.
#include <cstdint>
#include <string_view>

#include "door/serial_driver_state.h"

namespace reeltrove {

extern SerialDriverState& SerialDriver;

// Installs the handler and enables reception on COM1 to COM4; anything else, or a port already
// open, does nothing.
void ComOpen(std::int16_t port);
// Undoes ComOpen, leaving DTR raised so the modem keeps the call.
void ComClose();
// Lets output go on whatever the caller's XOFF said: the door is ending and waits for no XON.
void ComLiftPause();
// Speed, then data bits (5-8), parity (0 none, 1 even, 2 odd) and stop bits (1-2); only while open.
void ComSetup(std::int32_t speed, std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits);
// The divisor 115200 div speed; speed 0 changes nothing.
void ComSetSpeed(std::int32_t speed);
// The line control register; arguments out of range change nothing.
void ComSetLine(std::int16_t dataBits, std::int16_t parity, std::int16_t stopBits);
// FIFO on with a receive trigger of 1, 4, 8 or 14 bytes; any other level turns it off.
void ComSetFifo(std::int16_t triggerLevel);
// Sends one character with flow control; dropped if it cannot go within 18 timer ticks.
void ComSendChar(std::uint8_t character);
// ComSendChar for each character in order; interrupts are disabled and the port bus held once for
// each run of characters that go without waiting, not for each register access, and an empty
// transmitter with its FIFO on is given up to a FIFO's worth at once.
void ComSendString(std::string_view text);
// True when the ring holds an unread character.
bool ComCharReady();
// The next received character, or 255 when the ring is empty.
std::uint8_t ComReadChar();
// Carrier detect from the modem; false while no port is open.
bool CarrierPresent();
// True when the port's line wakes the door the moment the carrier goes, so that a wait need not
// look at carrier detect every second (a modem's DCD shows only when read); false while no port is open.
bool CarrierLossWakes();
// The receive interrupt: drains the UART into the ring, acting on XON and XOFF.
void ComReceiveHandler();

// The driver closed, the ring empty.
void ResetSerialDriver();

}  // namespace reeltrove
