#pragma once
// The PC's text-mode video hardware: two screens of 80 x 25 cells (character, attribute) at the
// colour and monochrome segments, the video mode, the BIOS cursor and its shape.
#include <array>
#include <cstdint>

namespace pc {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kRowBytes = kScreenColumns * 2;
constexpr int kVideoBytes = kScreenRows * kRowBytes;
constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::uint8_t kColourTextMode = 3;
constexpr std::uint8_t kMonoTextMode = 7;
constexpr std::uint16_t kDefaultCursorShape = 0x0607;

using VideoMemory = std::array<std::uint8_t, kVideoBytes>;

struct VideoHardware {
  VideoMemory colour{};
  VideoMemory mono{};
  std::uint8_t mode = kColourTextMode;
  std::uint16_t cursorShape = kDefaultCursorShape;
  int cursorColumn = 0;  // 0-based screen position of the hardware cursor
  int cursorRow = 0;
  std::uint64_t changes = 0;  // bumped on every write, so a renderer knows when to repaint
};

// The one video adapter of the machine.
VideoHardware& Video();

// The memory behind a segment: 0xB000 is the monochrome screen, anything else the colour one.
VideoMemory& VideoSegmentMemory(std::uint16_t segment);

// The memory the adapter shows in its current mode.
VideoMemory& ActiveScreen();

// The BIOS cursor shape (start and end scan lines; bit 5 of the start line hides it).
std::uint16_t GetCursorShape();
void SetCursorShape(std::uint16_t shape);

// Marks the screen as changed for the renderer.
void TouchVideo();

// Blank screens (spaces in attribute 7), colour mode, default cursor.
void ResetVideo();

}  // namespace pc
