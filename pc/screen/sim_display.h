#pragma once
// The simulated display of the tests: counts bells and repaints and keeps the cells last shown, and
// reads the active screen's cells back.
#include <cstdint>
#include <string>

#include "pc/machine/devices.h"
#include "pc/screen/video.h"

namespace pc::sim {

// Sounds and shows nothing; notes what it was asked.
class SimDisplay : public DisplayDevice {
 public:
  void Beep() override { ++beeps; }
  void Show(const VideoHardware& video) override {
    ++shows;
    shown = video.mode == kMonoTextMode ? video.mono : video.colour;
  }
  int beeps = 0;
  int shows = 0;
  VideoMemory shown{};  // the cells as last shown to the sysop
};

// The characters of a screen row (1-based), as shown on the active screen.
std::string ScreenText(int row);
// The character and attribute of a cell (1-based screen position).
std::uint8_t CellChar(int column, int row);
std::uint8_t CellAttr(int column, int row);

}  // namespace pc::sim
