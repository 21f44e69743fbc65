#include "host/line_filters/telnet_filter.h"

namespace pc {

namespace {

using namespace telnet;

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';

void AppendCommand(std::string& out, std::uint8_t verb, std::uint8_t option) {
  out += static_cast<char>(kIac);
  out += static_cast<char>(verb);
  out += static_cast<char>(option);
}

}  // namespace

void TelnetFilter::Start(std::string& wire) {
  for (std::uint8_t option : {kEcho, kSuppressGoAhead}) {
    AppendCommand(wire, kWill, option);
    doorWill_[option] = true;
  }
}

void TelnetFilter::Outgoing(std::string_view bytes, std::string& wire) {
  // Runs without an IAC go out whole; each IAC goes out twice.
  wire.reserve(wire.size() + bytes.size());
  for (std::size_t iac; (iac = bytes.find(static_cast<char>(kIac))) != std::string_view::npos;) {
    wire.append(bytes.substr(0, iac + 1));
    wire += static_cast<char>(kIac);
    bytes.remove_prefix(iac + 1);
  }
  wire.append(bytes);
}

// Answers only what changes an option's state, so that two sides never answer each other forever.
void TelnetFilter::Negotiate(std::uint8_t verb, std::uint8_t option, std::string& reply) {
  switch (verb) {
    case kDo:  // the client asks the door to do an option
      if (!doorWill_[option]) AppendCommand(reply, kWont, option);
      break;
    case kDont:
      if (doorWill_[option]) {
        doorWill_[option] = false;
        AppendCommand(reply, kWont, option);
      }
      break;
    case kWill:  // the client offers an option of its own: only suppress-go-ahead is welcome
      if (option == kSuppressGoAhead) {
        if (!clientWill_[option]) AppendCommand(reply, kDo, option);
        clientWill_[option] = true;
      } else {
        AppendCommand(reply, kDont, option);
      }
      break;
    case kWont:
      if (clientWill_[option]) {
        clientWill_[option] = false;
        AppendCommand(reply, kDont, option);
      }
      break;
    default:
      break;
  }
}

// A data byte from the caller: CR NUL and CR LF become CR.
void TelnetFilter::TakeData(std::uint8_t byte, std::string& received) {
  const char c = static_cast<char>(byte);
  const bool lineEndTail = afterCr_ && (c == kNul || c == kLf);
  afterCr_ = c == kCr;
  if (!lineEndTail) received += c;
}

void TelnetFilter::Incoming(std::string_view bytes, std::string& received, std::string& reply) {
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          state_ = State::kCommand;
        } else {
          TakeData(byte, received);
        }
        break;
      case State::kCommand:
        if (byte == kIac) {
          TakeData(byte, received);  // IAC IAC is one 0xFF of data
          state_ = State::kData;
        } else if (byte >= kWill && byte <= kDont) {
          verb_ = byte;
          state_ = State::kOption;
        } else if (byte == kSb) {
          state_ = State::kSubnegotiation;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, go-ahead, break, ...) is dropped
        }
        break;
      case State::kOption:
        Negotiate(verb_, byte, reply);
        state_ = State::kData;
        break;
      case State::kSubnegotiation:
        if (byte == kIac) state_ = State::kSubnegotiationCommand;
        break;
      case State::kSubnegotiationCommand:
        // IAC SE ends it; IAC IAC is a 0xFF inside it; anything else is taken as its end too.
        state_ = byte == kIac ? State::kSubnegotiation : State::kData;
        break;
    }
  }
}

}  // namespace pc
