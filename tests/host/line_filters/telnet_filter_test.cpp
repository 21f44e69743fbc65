// The telnet filter as tables: what the caller's client sends (whole, and again one byte at a
// time) against what reaches the UART and what the door answers; the offers at the start; and the
// doubling of 0xFF on the way out.
#include "host/line_filters/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

using namespace std::string_literals;

// IAC and the verbs and options, as bytes in a string.
const std::string IAC = "\xFF";
// Each verb carries its IAC, so a row reads as verb + option. IAC is defined above these in the
// same file and is therefore initialised before they are built from it.
const std::string WILL = IAC + "\xFB", WONT = IAC + "\xFC", DO = IAC + "\xFD", DONT = IAC + "\xFE";
const std::string SB = IAC + "\xFA", SE = IAC + "\xF0";
// Bare option bytes without an IAC: they mean an option only after a verb or after SB.
const std::string ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1F", LINEMODE = "\x22";

// The reply column holds what the filter answers to fromClient alone; the offers made at the start
// are kept out of it by the fixture.
struct IncomingCase {
  const char* title;
  std::string fromClient;
  std::string toUart;
  std::string reply;
};

// Found by googletest through the namespace of IncomingCase, so a failing row is printed by its
// title and not as a dump of raw bytes.
std::ostream& operator<<(std::ostream& out, const IncomingCase& c) { return out << c.title; }

class TelnetIncomingTest : public ::testing::TestWithParam<IncomingCase> {
 protected:
  // Start has to run before the first Incoming: the rows take it that WILL ECHO and WILL SGA have
  // gone out. That is why DO ECHO and DO SGA count as agreement and get no answer. The offers go
  // to a string of their own, so reply starts empty.
  TelnetIncomingTest() { filter.Start(offers); }
  TelnetFilter filter;
  std::string offers;
};

TEST_P(TelnetIncomingTest, Whole) {
  std::string received, reply;
  filter.Incoming(GetParam().fromClient, received, reply);
  EXPECT_EQ(received, GetParam().toUart);
  EXPECT_EQ(reply, GetParam().reply);
}

TEST_P(TelnetIncomingTest, OneByteAtATime) {
  std::string received, reply;
  // A command, a subnegotiation or a CR pair is cut at each possible place here, so the filter has
  // to remember where it was from call to call, and must not answer before the option byte is in.
  for (char c : GetParam().fromClient) filter.Incoming(std::string_view(&c, 1), received, reply);
  EXPECT_EQ(received, GetParam().toUart);
  EXPECT_EQ(reply, GetParam().reply);
}

// Googletest allows only letters, digits and underscores in these names and wants each one unique,
// which binds the titles in the table too.
std::string CaseName(const ::testing::TestParamInfo<IncomingCase>& info) { return info.param.title; }

// An answer goes out only when something changes, which keeps two ends from answering each other
// for ever: the second WILL SGA and the second DONT ECHO get nothing, and WONT NAWS is silent
// because the option was never on. Inside a subnegotiation a doubled IAC is data, and only IAC SE
// ends it, so the "z" after it is the first key. The literal "\xFF" "b" is in two parts because b
// is a hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, TelnetIncomingTest,
    ::testing::Values(
        IncomingCase{"PlainKeys", "r3foo.zip", "r3foo.zip", ""},
        IncomingCase{"CrNulIsCr", "y\r\0n"s, "y\rn", ""},
        IncomingCase{"CrLfIsCr", "foo\r\nbar\r\n", "foo\rbar\r", ""},
        IncomingCase{"CrCrStaysTwo", "\r\r\n", "\r\r", ""},
        IncomingCase{"LfAloneStays", "a\nb", "a\nb", ""},
        IncomingCase{"DoubledIacIsOneByte", "a" + IAC + IAC + "b", "a\xFF" "b", ""},
        IncomingCase{"TwoByteCommandsDropped", "a" + IAC + "\xF1" + IAC + "\xF9" + IAC + "\xF3" + "b", "ab", ""},
        IncomingCase{"ClientAgreesToTheOffers", DO + ECHO + DO + SGA + "q", "q", ""},
        IncomingCase{"ClientOffersSgaAccepted", WILL + SGA + WILL + SGA, "", DO + SGA},
        IncomingCase{"ClientOffersRefused", WILL + NAWS + WILL + TTYPE + WILL + LINEMODE, "",
                     DONT + NAWS + DONT + TTYPE + DONT + LINEMODE},
        IncomingCase{"DoorRefusesWhatItDoesNotDo", DO + TTYPE + "x", "x", WONT + TTYPE},
        IncomingCase{"ClientRefusesEchoOnce", DONT + ECHO + DONT + ECHO, "", WONT + ECHO},
        IncomingCase{"ClientWontWhatItNeverDidSaysNothing", WONT + NAWS, "", ""},
        IncomingCase{"WindowSizeStripped", "a" + SB + NAWS + "\x00\x50\x00\x19"s + SE + "b", "ab", ""},
        IncomingCase{"SubnegotiationWithDoubledIac", SB + NAWS + "\x00" + IAC + IAC + "\x00\x19"s + SE + "z", "z", ""},
        IncomingCase{"TerminalTypeStripped", SB + TTYPE + "\x00XTERM" + SE + "\r\0"s, "\r", ""},
        IncomingCase{"WhatDebianTelnetSendsFirst",
                     DO + ECHO + WILL + NAWS + DO + SGA + WILL + TTYPE + WILL + "\x20" + WILL + "\x23" + WILL + "\x27" +
                         SB + NAWS + "\x00\x50\x00\x18"s + SE,
                     "", DONT + NAWS + DONT + TTYPE + DONT + "\x20" + DONT + "\x23" + DONT + "\x27"}),
    CaseName);

TEST(TelnetFilterTest, OffersEchoAndSuppressGoAheadAtTheStart) {
  TelnetFilter filter;
  std::string wire;
  filter.Start(wire);
  EXPECT_EQ(wire, WILL + ECHO + WILL + SGA);
}

TEST(TelnetFilterTest, DoublesEveryIacTheDoorSends) {
  TelnetFilter filter;
  std::string wire;
  // 0xFE shows that only 0xFF is doubled, and the CR LF that the outgoing side leaves line ends
  // alone.
  filter.Outgoing("FOO.ZIP \xFF\xFE 1993\r\n", wire);
  // A second call with nothing but the byte: the doubling needs no neighbour, and the result is
  // added to what wire already holds.
  filter.Outgoing("\xFF", wire);
  EXPECT_EQ(wire, "FOO.ZIP \xFF\xFF\xFE 1993\r\n\xFF\xFF");
}

}  // namespace
}  // namespace pc
