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

// A cell's attribute: the text colour in bits 0 to 3 (bit 3 brightens it), the background colour in
// bits 4 to 6, and bit 7 to make the text blink.
constexpr std::uint8_t kColourBits = 0x07;      // one of the eight colours, of text or background
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kTextColourBits = 0x0F;  // the text colour with its brightness
constexpr std::uint8_t kBackgroundBits = 0x70;
constexpr int kBackgroundShift = 4;
constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kNormalAttribute = 0x07;  // light grey on black

// The cursor's shape: its start scan line in the high byte, its end line in the low one; bit 5 of
// the start line hides the cursor.
constexpr std::uint16_t kDefaultCursorShape = 0x0607;
constexpr std::uint16_t kCursorOffBit = 0x2000;
constexpr std::uint16_t kHiddenCursorShape = kCursorOffBit;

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

// The one video adapter of the machine, with any work the console put off done first (see
// PutOffVideoWork), so that what is read there is what the console wrote.
VideoHardware& Video();

// The console's own way in: the adapter as it stands, with the console's put-off work still put off.
VideoHardware& VideoAsItStands();
// The memory the adapter shows in its current mode, as it stands.
VideoMemory& ActiveScreenAsItStands();
// The console puts work off (a scroll of its window's rows made once for a burst of lines, not at
// every line): finish is run before the adapter or its memory is next handed out by Video,
// VideoSegmentMemory or ActiveScreen, or reset.
void PutOffVideoWork(void (*finish)());

// The memory behind a segment: 0xB000 is the monochrome screen, anything else the colour one.
VideoMemory& VideoSegmentMemory(std::uint16_t segment);

// The memory the adapter shows in its current mode.
VideoMemory& ActiveScreen();

// The BIOS cursor shape (kCursorOffBit hides it).
std::uint16_t GetCursorShape();
void SetCursorShape(std::uint16_t shape);

// Marks the screen as changed for the renderer.
void TouchVideo();

// Blank screens (spaces in attribute 7), colour mode, default cursor.
void ResetVideo();

}  // namespace pc
