#pragma once
// A filter between a UART and the line behind it: it sees every byte the door transmits on its way
// to the caller and every byte the caller sends on its way into the UART, and may change them (the
// telnet protocol, the caller's character set). Filters are stacked: outgoing bytes pass them from
// the door's side outwards, incoming bytes from the wire inwards. The door above the UART never
// knows which filters or which line are there. Filters run on the line's own thread.
#include <string>
#include <string_view>

namespace pc {

class LineFilter {
 public:
  virtual ~LineFilter() = default;
  // What the filter sends first, before any byte of the door's (telnet's offers, say).
  virtual void Start(std::string& wire) { (void)wire; }
  // Bytes the door transmitted: what goes on towards the caller is appended to wire.
  virtual void Outgoing(std::string_view bytes, std::string& wire) = 0;
  // True for a filter that only ever appends the door's bytes as they are (one that acts on what
  // the caller sends alone): the line then passes the door's bytes by it without a copy.
  virtual bool PassesOutgoingAsTheyAre() const { return false; }
  // Bytes from the caller's side: what goes on towards the UART is appended to received, and what
  // the filter itself owes the caller (a negotiation answer) to reply.
  virtual void Incoming(std::string_view bytes, std::string& received, std::string& reply) = 0;
  // Time passing, for a filter that waits (the charset probe's second): what it held back and may now
  // let go is appended, bytes for the UART to received and bytes for the caller to wire.
  virtual void Tick(std::string& received, std::string& wire) {
    (void)received;
    (void)wire;
  }
  // How many milliseconds the line may wait at most before it calls Tick; -1 when the filter waits
  // for nothing.
  virtual int MsUntilTick() const { return -1; }
};

}  // namespace pc
