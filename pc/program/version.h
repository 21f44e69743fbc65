#pragma once
// The version of ReelTrove that every program reports with --version, and the Debian package carries.

namespace pc {

inline constexpr char kProductVersion[] = "1.0.0";

}  // namespace pc
