#include "tape/member_name.h"

#include <cctype>

namespace tape {

namespace {

bool HasDrivePrefix(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
}

}  // namespace

std::string MatchKey(std::string_view name) {
  if (HasDrivePrefix(name)) name.remove_prefix(2);
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    // Letters as the C locale TAPE runs in lowers them: A to Z alone.
    const char lowered = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const char separatorOrLetter = c == '\\' ? '/' : lowered;
    if (separatorOrLetter == '/' && !key.empty() && key.back() == '/') continue;
    key += separatorOrLetter;
  }
  for (;;) {
    if (key.starts_with("/")) {
      key.erase(0, 1);
    } else if (key.starts_with("./")) {
      key.erase(0, 2);
    } else {
      break;
    }
  }
  // A directory is written with a trailing / and named without one.
  while (key.ends_with("/")) key.pop_back();
  return key;
}

// The view points into the argument's characters and must not outlive them; a name ending in /
// gives an empty one.
std::string_view BaseName(std::string_view memberName) {
  const std::size_t slash = memberName.rfind('/');
  return slash == std::string_view::npos ? memberName : memberName.substr(slash + 1);
}

}  // namespace tape
