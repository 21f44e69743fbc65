#pragma once
// The text form of a volume's index that earlier TAPEs wrote ("TAPE-INDEX 3"): a heading, the
// volume's path and stamp, one "offset key" line per member in volume order, and a closing line
// that counts the entries and checksums the text. Still read, so that an index made before the
// paged form keeps working (and is then rewritten in the paged form); never written.
#include <string>

#include "tape/volume_index.h"

namespace tape {

// True when the file's text begins as an index of the text form.
bool IsTextIndex(const std::string& text);

// Reads an index of the text form; false when it is not whole and sound.
bool ParseTextIndex(const std::string& text, VolumeIndex* index);

// A text kept on one line: backslash, CR and LF escaped; and back.
std::string EscapeLine(const std::string& text);
std::string UnescapeLine(const std::string& text);

}  // namespace tape
