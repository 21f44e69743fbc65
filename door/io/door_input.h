#pragma once
// Keys from either side of the call, with the inactivity limit, the time allowance and the sysop's
// keys on the way.
#include <cstdint>

namespace reeltrove {

// Waits for one character from the local keyboard or the modem. Never returns once a limit has run
// out: the call ends instead.
std::uint8_t DoorReadKey();
// Takes the waiting local key: its character, or 0 after acting on an extended key.
std::uint8_t LocalReadKey();

// What an extended key of the sysop's keyboard does: the sysop's commands, which stand above the
// door's input (the chat reads keys itself), so the door installs them as it starts, as a DOS
// program installs a handler. With none installed the key is dropped.
using SysopKeyHandler = void (*)(std::uint8_t scanCode);
void InstallSysopKeys(SysopKeyHandler handler);

// Whether the caller's keys come from a terminal of today, on a line that is not a serial port:
// there every key without a character (Esc, an arrow, a function key) reaches the door as one ESC
// (see pc::CallerKeysFilter). Said by the choice of the caller's line; off until then.
void NoteKeysFromTerminal(bool fromTerminal);
// True for such a key, which line input and the chat leave out (the sysop's Esc too: its echo would
// reach the caller's terminal); on a serial port ESC is a character like any other.
bool IsKeyWithoutCharacter(std::uint8_t key);

// One look at the call while the door is busy and reads no key (it waits for a lock): a caller
// who hung up, the time allowance and the sysop's keys (F9 among them) end or change the call as
// they do anywhere else; other local keys are dropped, and the caller's stay for the door to read.
void TendCall();

// The caller's carrier is gone: the system log hears of it and the call ends (exit code 0).
[[noreturn]] void CallerHungUp();

}  // namespace reeltrove
