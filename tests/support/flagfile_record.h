#pragma once
// One restore request as "flagfile" holds it: the door's tests expect these bytes, and the night
// runner's tests queue them.
#include <string>
#include <string_view>

namespace testsupport {

// The line that closes each request.
inline constexpr std::string_view kFlagfileSeparator = "************************";

// The volume, the file name (as the door writes it, trailing spaces kept), the caller, and the
// separator line, each ended by CR LF.
inline std::string FlagfileRecord(std::string_view volume, std::string_view fileName, std::string_view user) {
  std::string record;
  for (const std::string_view line : {volume, fileName, user, kFlagfileSeparator}) {
    record += line;
    record += "\r\n";
  }
  return record;
}

}  // namespace testsupport
