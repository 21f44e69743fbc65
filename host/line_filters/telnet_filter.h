#pragma once
// The telnet protocol on the caller's line (--telnet), as a filter between the UART and the line:
// at the start the door offers to echo and to suppress go-ahead, so that a telnet client sends each
// key as it is typed and shows nothing itself; it accepts the client's own suppress-go-ahead and
// refuses every other option; every command and subnegotiation (window size included) is taken out
// of what the caller sends, CR NUL and CR LF arrive as CR, and a 0xFF the door sends is doubled.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/serial/line_filter.h"

namespace pc {

namespace telnet {
constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;  // subnegotiation begins
constexpr std::uint8_t kSe = 240;  // subnegotiation ends
constexpr std::uint8_t kEcho = 1;
constexpr std::uint8_t kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter : public LineFilter {
 public:
  void Start(std::string& wire) override;
  void Outgoing(std::string_view bytes, std::string& wire) override;
  void Incoming(std::string_view bytes, std::string& received, std::string& reply) override;

 private:
  enum class State { kData, kCommand, kOption, kSubnegotiation, kSubnegotiationCommand };

  // A received WILL, WONT, DO or DONT for an option, and the answer it gets (if any).
  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& reply);
  void TakeData(std::uint8_t byte, std::string& received);

  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  bool afterCr_ = false;
  // Which options are on, by option number: the door's own (ECHO, SGA) and the client's.
  std::array<bool, 256> doorWill_{};
  std::array<bool, 256> clientWill_{};
};

}  // namespace pc
