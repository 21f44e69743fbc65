#pragma once
// Copies of rectangles of the local screen's video memory, and the replay of a whole-screen copy
// to both sides of the call. Chat and the DOS shell use them to put the screens back afterwards.
#include <array>
#include <cstdint>
#include <span>

#include "pc/screen/video.h"

namespace reeltrove {

// A copy of the whole 80 x 25 screen: row after row, two bytes a cell (character, attribute).
using ScreenCopy = std::array<std::uint8_t, pc::kVideoBytes>;

// Copies columns x1..x2 of rows y1..y2 (whole-screen positions, 1-based) from video memory into
// buffer, rows one after another with no gap. The caller gives a valid rectangle and a buffer
// large enough for it; neither the cursor nor the attribute changes.
void SaveScreenArea(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer);
// The same copy the other way: buffer into the rectangle of video memory.
void RestoreScreenArea(int x1, int y1, int x2, int y2, std::span<const std::uint8_t> buffer);

// Writes rows 1-23 of a whole-screen copy through DoorWrite (on row 23 only columns 1-78), with a
// colour sequence wherever the attribute changes in graphics mode. Expects both screens cleared
// with the cursor at the top left; leaves the cursor on column 79 of row 23.
void ReplaySavedScreen(const ScreenCopy& buffer);

}  // namespace reeltrove
