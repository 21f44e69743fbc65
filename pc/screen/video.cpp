/*
 * Holds the machine's one video adapter and one slot for put-off work. Video, VideoSegmentMemory,
 * ActiveScreen and ResetVideo finish that work first; the AsItStands functions, the cursor calls
 * and TouchVideo do not, so the console can use them while its work is still waiting.
 */
#include "pc/screen/video.h"

namespace pc {

namespace {
VideoHardware video;
void (*putOffWork)() = nullptr;

void FinishPutOffWork() {
  if (putOffWork == nullptr) return;
  void (*const finish)() = putOffWork;
  // Emptied before the call, so finish can itself call Video or ActiveScreen without being run
  // again.
  putOffWork = nullptr;
  finish();
}

void Blank(VideoMemory& memory) {
  for (int i = 0; i < kVideoBytes; i += 2) {
    memory[i] = ' ';
    memory[i + 1] = kNormalAttribute;
  }
}
}  // namespace

VideoHardware& Video() {
  FinishPutOffWork();
  return video;
}

VideoHardware& VideoAsItStands() { return video; }

VideoMemory& ActiveScreenAsItStands() { return video.mode == kMonoTextMode ? video.mono : video.colour; }

void PutOffVideoWork(void (*finish)()) { putOffWork = finish; }

VideoMemory& VideoSegmentMemory(std::uint16_t segment) {
  FinishPutOffWork();
  return segment == kMonoSegment ? video.mono : video.colour;
}

VideoMemory& ActiveScreen() {
  FinishPutOffWork();
  return ActiveScreenAsItStands();
}

std::uint16_t GetCursorShape() { return video.cursorShape; }

void SetCursorShape(std::uint16_t shape) {
  video.cursorShape = shape;
  TouchVideo();
}

void TouchVideo() { ++video.changes; }

void ResetVideo() {
  FinishPutOffWork();  // into the screens about to be blanked: nothing is left to land on the new ones
  video = VideoHardware{};
  Blank(video.colour);
  Blank(video.mono);
}

}  // namespace pc
