#pragma once
// Chat between the sysop and the caller: both sides' typing on both screens, with word wrap, until
// the sysop's Esc; then both screens show again what they showed before.
#include <cstdint>

namespace reeltrove {

// Runs the chat inside the pending key request. Returns on the sysop's Esc; a lost carrier ends
// the door instead.
void ChatMode();

}  // namespace reeltrove
