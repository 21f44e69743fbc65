#pragma once
// The local screen and keyboard with the watch beside them: the screen goes to the terminal (or
// nowhere, headless) and to the watch server; the keys come from the terminal and from every
// watcher, as the sysop's own.
#include <algorithm>

#include "host/watch/watch_server.h"
#include "pc/machine/devices.h"

namespace pc::linux_host {

class WatchedDisplay : public DisplayDevice {
 public:
  WatchedDisplay(DisplayDevice& local, WatchServer& watch) : local_(local), watch_(watch) {}
  void Beep() override { local_.Beep(); }
  void Show(const VideoHardware& video) override {
    local_.Show(video);
    watch_.Capture(video);
  }
  void ShowAtFrameRate(const VideoHardware& video) override {
    local_.ShowAtFrameRate(video);
    watch_.Capture(video);  // at a frame rate of its own
  }
  bool Headless() const override { return local_.Headless(); }
  std::uint32_t MsUntilPutOffShows(const VideoHardware& video) override {
    return std::min(local_.MsUntilPutOffShows(video), watch_.MsUntilPutOffCaptured(video));
  }

 private:
  DisplayDevice& local_;
  WatchServer& watch_;
};

class WatchedKeyboard : public KeyboardDevice {
 public:
  WatchedKeyboard(KeyboardDevice& local, WatchServer& watch) : local_(local), watch_(watch) {}
  // The node's own keyboard first, then the watchers'.
  bool KeyWaiting() override { return local_.KeyWaiting() || watch_.KeyWaiting(); }
  KeyEvent TakeKey() override { return local_.KeyWaiting() ? local_.TakeKey() : watch_.TakeKey(); }
  // A headless node with a watcher attached may still get keys.
  bool AtEndOfInput() override { return local_.AtEndOfInput() && !watch_.KeyWaiting() && !watch_.Watched(); }

 private:
  KeyboardDevice& local_;
  WatchServer& watch_;
};

}  // namespace pc::linux_host
