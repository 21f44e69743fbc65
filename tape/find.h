#pragma once
// TAPE find: whether a volume holds a member, or any member under a directory, read from the
// volume itself; for the night runner's check, which shows what a restore would find.
#include <string_view>

#include "tape/tape_result.h"

namespace tape {

// Looks for the member SOURCE (a DOS name, as restore takes it) on the volume, or, when SOURCE ends
// with \ or /, for any member under that directory. Done with the member's name when one is there;
// a failure that says why otherwise (the volume missing or unreadable, or no such member).
TapeResult Find(std::string_view source, int volume);

}  // namespace tape
