#include "door/sysop/screen_copy.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "door/caller_info.h"
#include "door/io/door_output.h"

namespace reeltrove {

namespace {

constexpr int kBytesPerCell = 2;
constexpr int kReplayedRows = 23;
// The last two cells of row 23 are left out, so that neither screen scrolls at the end of the replay.
constexpr int kLastRowColumns = 78;

// The video memory the door was given at start-up (colour or monochrome).
pc::VideoMemory& DoorVideoMemory() { return pc::VideoSegmentMemory(CallerInfo.VideoSegment); }

std::size_t OffsetOf(int column, int row) {
  return static_cast<std::size_t>((row - 1) * pc::kRowBytes + (column - 1) * kBytesPerCell);
}

// The snow-checking setting asks for the copy to happen while a CGA's display is blanked. This
// machine's adapter shows no snow, so the copy is the same either way and touches no port.
template <typename Move>
void ForEachRow(int x1, int y1, int x2, int y2, Move move) {
  const std::size_t rowBytes = static_cast<std::size_t>(x2 - x1 + 1) * kBytesPerCell;
  std::size_t bufferAt = 0;
  for (int row = y1; row <= y2; ++row) {
    move(OffsetOf(x1, row), bufferAt, rowBytes);
    bufferAt += rowBytes;
  }
}

}  // namespace

void SaveScreenArea(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) {
  const pc::VideoMemory& video = DoorVideoMemory();
  ForEachRow(x1, y1, x2, y2, [&](std::size_t videoAt, std::size_t bufferAt, std::size_t bytes) {
    std::copy_n(video.begin() + static_cast<std::ptrdiff_t>(videoAt), bytes,
                buffer.begin() + static_cast<std::ptrdiff_t>(bufferAt));
  });
}

void RestoreScreenArea(int x1, int y1, int x2, int y2, std::span<const std::uint8_t> buffer) {
  pc::VideoMemory& video = DoorVideoMemory();
  ForEachRow(x1, y1, x2, y2, [&](std::size_t videoAt, std::size_t bufferAt, std::size_t bytes) {
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(bufferAt), bytes,
                video.begin() + static_cast<std::ptrdiff_t>(videoAt));
  });
  pc::TouchVideo();
}

void ReplaySavedScreen(const ScreenCopy& buffer) {
  std::uint8_t lastAttribute = 0;
  for (int row = 1; row <= kReplayedRows; ++row) {
    const int columns = row == kReplayedRows ? kLastRowColumns : pc::kScreenColumns;
    for (int column = 1; column <= columns; ++column) {
      const std::size_t at = OffsetOf(column, row);
      const std::uint8_t attribute = buffer[at + 1];
      if (CallerInfo.GraphicsMode != 0 && attribute != lastAttribute) {
        lastAttribute = attribute;
        DoorWrite(AnsiColorCode(attribute));
      }
      DoorWrite(std::string(1, static_cast<char>(buffer[at])));
    }
  }
}

}  // namespace reeltrove
