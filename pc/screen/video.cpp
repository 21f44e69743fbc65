#include "pc/screen/video.h"

namespace pc {

namespace {
VideoHardware video;

void Blank(VideoMemory& memory) {
  for (int i = 0; i < kVideoBytes; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = kNormalAttribute;
  }
}
}  // namespace

VideoHardware& Video() { return video; }

VideoMemory& VideoSegmentMemory(std::uint16_t segment) {
  return segment == kMonoSegment ? video.mono : video.colour;
}

VideoMemory& ActiveScreen() {
  return video.mode == kMonoTextMode ? video.mono : video.colour;
}

std::uint16_t GetCursorShape() { return video.cursorShape; }

void SetCursorShape(std::uint16_t shape) {
  video.cursorShape = shape;
  TouchVideo();
}

void TouchVideo() { ++video.changes; }

void ResetVideo() {
  video = VideoHardware{};
  Blank(video.colour);
  Blank(video.mono);
}

}  // namespace pc
