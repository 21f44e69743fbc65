#pragma once
// A fast first pass over buffered text for the lines that may begin with a given text: a filter,
// sixteen bytes at a time, that the text reader then checks position by position.
#include <cstddef>
#include <string_view>

namespace pc {

// The first position in [from, end) of text that may begin a line beginning with capitals (letter
// case aside, the text in capitals): the byte before it is CR or LF (or another control code of
// 8 to 15), and its first three characters match the text's. end when there is none. Reads text
// from from - 1 up to end only; from must be at least 1.
std::size_t NextLineStartCandidate(const char* text, std::size_t from, std::size_t end, std::string_view capitals);

}  // namespace pc
