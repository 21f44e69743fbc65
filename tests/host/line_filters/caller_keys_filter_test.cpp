// The caller-keys filter as a table: what a terminal of today sends (whole, and again one byte at a
// time, as a slow line splits it) against the keys that reach the UART; then the wait that tells a
// key's own bytes from the next key, on a clock the test moves.
#include "host/line_filters/caller_keys_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.h"

namespace pc {
namespace {

using namespace std::string_literals;

// Each row runs through both parameterised tests, Whole and OneByteAtATime, so toUart has to hold
// however the line splits fromTerminal. There is no column for a reply because these keys never
// call for one.
struct KeysCase {
  std::string name;
  std::string fromTerminal;
  std::string toUart;
};

class CallerKeysTest : public ::testing::TestWithParam<KeysCase> {
 protected:
  // The clock stands still at 1000, so no time passes between calls and a sequence fed byte by
  // byte cannot run out of its wait. The wait itself is tested by CallerKeysWaitTest.
  CallerKeysFilter filter{[] { return std::int64_t{1000}; }};
  std::string received, reply;
};

TEST_P(CallerKeysTest, Whole) {
  filter.Incoming(GetParam().fromTerminal, received, reply);
  EXPECT_EQ(received, GetParam().toUart);
  EXPECT_EQ(reply, "");
}

TEST_P(CallerKeysTest, OneByteAtATime) {
  // Each view covers one byte of a loop variable that is gone after the call, so a half-read
  // sequence or a CR still waiting for its partner has to live in the filter's own state.
  for (const char c : GetParam().fromTerminal) filter.Incoming(std::string_view(&c, 1), received, reply);
  EXPECT_EQ(received, GetParam().toUart);
}

// A std::string, so that + joins it to the literals. It also keeps the hex escape apart from what
// follows: "\x1bc" in one literal would be read as a single, longer escape.
const std::string ESC = "\x1b";

// A CR takes at most one LF or NUL as its partner. In "\r\r\n" the first CR is an Enter, the
// second is another and the LF belongs to the second, which leaves "\r\r"; in "\r\n\0" the LF has
// used up the CR, so the NUL is a key. A broken sequence still counts as one ESC: "[1" is dropped
// and the CR after it is an Enter. Rows with a NUL inside need the s suffix, or the string would
// end at that NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallerKeysTest,
    ::testing::Values(
        KeysCase{"PlainKeysPass", "r3lha213.zip\r", "r3lha213.zip\r"},
        KeysCase{"CrNulIsOneEnter", "lha213.zip\r\0y"s, "lha213.zip\ry"},
        KeysCase{"CrLfIsOneEnter", "lha213.zip\r\ny", "lha213.zip\ry"},
        KeysCase{"TwoEntersAsCrNul", "\r\0\r\0"s, "\r\r"},
        KeysCase{"CrCrLfIsTwoEnters", "\r\r\n", "\r\r"},
        KeysCase{"ANulAfterCrLfIsAKey", "\r\n\0"s, "\r\0"s},
        KeysCase{"ALoneLfIsEnterAndANulAloneStays", "a\nb\0c"s, "a\rb\0c"s},
        KeysCase{"LfLfIsTwoEnters", "y\n\n", "y\r\r"},
        KeysCase{"CrLfLfIsTwoEnters", "\r\n\n", "\r\r"},
        KeysCase{"DelIsBackspace", "hayx\x7f" "es", "hayx\bes"},
        KeysCase{"BackspaceStays", "ab\b", "ab\b"},
        KeysCase{"CursorKeysAreOneEscEach", "LHA213" + ESC + "[D" + ESC + "[D", "LHA213" + ESC + ESC},
        KeysCase{"ApplicationCursorKeys", ESC + "OA" + ESC + "OB", ESC + ESC},
        KeysCase{"FunctionKeysOfXtermAndTheVt220", ESC + "OP" + ESC + "[15~" + ESC + "[24~x", ESC + ESC + ESC + "x"},
        KeysCase{"KeysWithModifiers", ESC + "[1;5C" + ESC + "[3;2~" + ESC + "O2Px", ESC + ESC + ESC + "x"},
        KeysCase{"LinuxConsoleFunctionKey", ESC + "[[A" + "b", ESC + "b"},
        KeysCase{"AltKeyIsOneEsc", ESC + "c" + "d", ESC + "d"},
        KeysCase{"AltBackspaceIsOneEsc", ESC + "\x7f" + "d", ESC + "d"},
        KeysCase{"EscThenEnterIsTwoKeys", ESC + "\r\0"s, ESC + "\r"},
        KeysCase{"EscEscIsTwoKeys", ESC + ESC + "[A", ESC + ESC},
        KeysCase{"SequenceBrokenByAControlByte", ESC + "[1\r", ESC + "\r"},
        KeysCase{"SequenceBrokenByCp437Letter", ESC + "[\x82", ESC + "\x82"},
        KeysCase{"EnterAfterASequenceIsAnEnter", ESC + "[A\r\n", ESC + "\r"},
        KeysCase{"Utf8CharactersDecodedToCp437Pass", "caf\x82\r", "caf\x82\r"}),
    testsupport::NameFromName{});

// A clock the test moves.
class CallerKeysWaitTest : public ::testing::Test {
 protected:
  void Send(std::string_view bytes) { filter.Incoming(bytes, received, reply); }
  std::int64_t now = 5000;
  // The lambda reads now on each call, so a test moves time by adding to it. Declared above the
  // filter, now has its value before the filter is built.
  CallerKeysFilter filter{[this] { return now; }};
  std::string received, reply;
};

TEST_F(CallerKeysWaitTest, ALoneEscGoesOnAtOnceAndALaterKeyIsAKeyOfItsOwn) {
  Send(ESC);
  EXPECT_EQ(received, ESC);
  // One millisecond past the wait. Inside it the "c" would be taken for the rest of an Alt key and
  // vanish, as the AltKeyIsOneEsc row shows.
  now += CallerKeysFilter::kKeyPatienceMs + 1;
  Send("c");
  EXPECT_EQ(received, ESC + "c");
}

TEST_F(CallerKeysWaitTest, ASequenceSplitWithinTheWaitIsOneKey) {
  Send(ESC + "[");
  // Exactly kKeyPatienceMs is still within the wait, and each byte starts the wait afresh: twice
  // that time has passed when "5~x" arrives, yet it still ends the same key.
  now += CallerKeysFilter::kKeyPatienceMs;
  Send("1");
  now += CallerKeysFilter::kKeyPatienceMs;
  Send("5~x");
  EXPECT_EQ(received, ESC + "x");
}

TEST_F(CallerKeysWaitTest, ASequenceLeftUnfinishedEndsWithTheWait) {
  Send(ESC + "[1");
  now += CallerKeysFilter::kKeyPatienceMs + 1;
  Send("5~");
  // The ESC stands for the sequence given up and its "[1" is gone; "5~" comes too late to belong
  // to it and arrives as two plain keys.
  EXPECT_EQ(received, ESC + "5~");
}

TEST(CallerKeysOutgoingTest, TheDoorsBytesPassUnchanged) {
  CallerKeysFilter filter;
  std::string all, wire;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  filter.Start(wire);
  filter.Outgoing(all, wire);
  EXPECT_EQ(wire, all);
}

}  // namespace
}  // namespace pc
