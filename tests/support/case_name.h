#pragma once
// Readable names for the cases of parameterised tests, spelt with what GoogleTest allows in a
// name (letters, digits and '_'), so that no case is known by its index or by its raw bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

// Words as one name, each word capitalised: "volume cut short" is VolumeCutShort.
inline std::string CamelCaseName(std::string_view words) {
  std::string name;
  bool wordStart = true;
  for (const char c : words) {
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte)) {
      wordStart = c != '\'';  // "night run's" is NightRuns
      continue;
    }
    name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
    wordStart = false;
  }
  return name;
}

// A short text that may hold spaces and signs, spelt out: "PCB " is PCBSpace, "-1" Minus1, "$4"
// Dollar4 and "" Empty; any other byte that is neither letter nor digit is x and its hex digits.
inline std::string SpeltName(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) {
      name += c;
    } else if (c == ' ') {
      name += "Space";
    } else if (c == '-') {
      name += "Minus";
    } else if (c == '$') {
      name += "Dollar";
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      name += hex;
    }
  }
  return name;
}

// A number as a name: 300 is 300, -2400 is Minus2400.
inline std::string NumberName(long long number) {
  return number < 0 ? "Minus" + std::to_string(-number) : std::to_string(number);
}

// The name of a case whose `what` says in words what it is.
struct NameFromWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return CamelCaseName(info.param.what);
  }
};

// The name of a case that carries its own `name`.
struct NameFromName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace testsupport
