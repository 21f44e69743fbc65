#pragma once
// The caller fields the drop-file readers set, compared as one value: a case names the fields it
// expects and leaves the others at their defaults.
#include <cstdint>
#include <ostream>
#include <string>

#include "door/caller_info.h"

namespace reeltrove::testing {

struct CallerFields {
  std::string UserName = "";
  std::string UserLocation = "";
  std::string UserPhone = "";
  int GraphicsMode = 1;
  int SecurityLevel = 0;
  std::int32_t BaudRate = 0;
  int MinutesLeft = 60;
  int ComPort = 0;

  bool operator==(const CallerFields&) const = default;
};

inline CallerFields FieldsOf(const CallerRecord& c) {
  return CallerFields{c.UserName, c.UserLocation, c.UserPhone, c.GraphicsMode, c.SecurityLevel,
                      c.BaudRate, c.MinutesLeft,  c.ComPort};
}

inline std::ostream& operator<<(std::ostream& out, const CallerFields& f) {
  return out << "{name '" << f.UserName << "', location '" << f.UserLocation << "', phone '" << f.UserPhone
             << "', graphics " << f.GraphicsMode << ", security " << f.SecurityLevel << ", baud " << f.BaudRate
             << ", minutes " << f.MinutesLeft << ", port " << f.ComPort << "}";
}

}  // namespace reeltrove::testing
