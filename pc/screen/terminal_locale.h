#pragma once
// The locale a program that shows the PC's screen on a terminal runs in.
namespace pc::linux_host {

// The terminal's character set from the environment, UTF-8 when the environment names none that
// is (the glyphs need it, and every terminal of today speaks it). Numbers stay as the DOS
// run-time library writes and reads them, whatever the locale.
void SetUpTerminalLocale();

}  // namespace pc::linux_host
