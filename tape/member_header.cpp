#include "tape/member_header.h"

#include <string_view>

namespace tape {

namespace {

// True when a component of the name is "..": extracted as named, it would land outside the
// directory it is extracted into, and GNU tar and bsdtar refuse it for that reason.
bool ClimbsOut(std::string_view name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string WhyNotRestorable(const MemberHeader& member) {
  switch (member.type) {
    case MemberType::kRegular: break;
    case MemberType::kHardLink: return "is a hard link to " + member.linkTarget;
    case MemberType::kSymlink: return "is a symbolic link to " + member.linkTarget;
    case MemberType::kDevice: return "is a device node";
    case MemberType::kDirectory:
    case MemberType::kFifo:
    case MemberType::kOther: return "is not a regular file";
  }
  if (ClimbsOut(member.pathname)) return "has a name that climbs out of its directory (" + member.pathname + ")";
  return {};
}

}  // namespace tape
