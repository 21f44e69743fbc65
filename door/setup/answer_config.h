#pragma once
// The configuration of a door that answers its callers itself (--answer: started by the system's
// super-server, no BBS in front of it). Four lines, each ended with CR LF or LF alone:
//   1  the callers' security level
//   2  the minutes a call may last
//   3  the first node number the door may take
//   4  the last one
#include <cstdint>
#include <string>

namespace reeltrove {

struct AnswerSettings {
  std::int16_t SecurityLevel = 0;
  std::int32_t Minutes = 0;
  std::int32_t FirstNode = 0;
  std::int32_t LastNode = 0;
};

// Reads the file; a file that will not open or holds a wrong line is a start-up failure.
AnswerSettings ReadAnswerConfig(const std::string& configName);

}  // namespace reeltrove
