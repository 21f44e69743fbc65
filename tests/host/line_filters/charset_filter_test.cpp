// The caller's charset on the line: cp437 untouched, utf8 both ways, and auto's probe with a scripted
// clock and scripted answers: the verdict, the clean-up, the door's output held until then, and the
// answers never taken as keys.
#include "host/line_filters/charset_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace pc {
namespace {

constexpr std::string_view kQuestion = "\x1b[6n\r\xC3\xA9\x1b[6n";

TEST(CharsetOptionTest, NamesTheThreeCharsets) {
  EXPECT_EQ(ParseCallerCharset("cp437"), CallerCharset::kCp437);
  EXPECT_EQ(ParseCallerCharset("UTF8"), CallerCharset::kUtf8);
  EXPECT_EQ(ParseCallerCharset("utf-8"), CallerCharset::kUtf8);
  EXPECT_EQ(ParseCallerCharset("auto"), CallerCharset::kAuto);
  EXPECT_FALSE(ParseCallerCharset("latin1").has_value());
  EXPECT_FALSE(ParseCallerCharset("").has_value());
}

TEST(CharsetOptionTest, Cp437NeedsNoFilterUnlessTheXtermMendsAreAsked) {
  EXPECT_EQ(MakeCharsetFilter(CallerCharset::kCp437), nullptr);
  EXPECT_NE(MakeCharsetFilter(CallerCharset::kCp437, XtermMends::kAlways), nullptr);
  EXPECT_NE(MakeCharsetFilter(CallerCharset::kUtf8), nullptr);
}

// A filter on a clock the test moves.
class CharsetFilterTest : public ::testing::Test {
 protected:
  std::unique_ptr<CharsetFilter> Make(CallerCharset charset, XtermMends mends = XtermMends::kWithUtf8) {
    auto filter = std::make_unique<CharsetFilter>(charset, mends, [this] { return now; });
    filter->Start(wire);
    return filter;
  }
  // The caller sends bytes; what the filter owes the caller lands on the wire.
  void CallerSends(CharsetFilter& filter, std::string_view bytes) { filter.Incoming(bytes, received, wire); }

  std::int64_t now = 5000;
  std::string wire;
  std::string received;
};

TEST_F(CharsetFilterTest, Utf8AsksNothingAndTranslatesBothWays) {
  auto filter = Make(CallerCharset::kUtf8);
  EXPECT_EQ(wire, "");
  EXPECT_EQ(filter->MsUntilTick(), -1);
  filter->Outgoing("\x1b[2J\xC9", wire);
  EXPECT_EQ(wire, "\x1b[2J\x1b[H╔");
  CallerSends(*filter, "caf\xC3");
  CallerSends(*filter, "\xA9\r");
  EXPECT_EQ(received, "caf\x82\r");
}

TEST_F(CharsetFilterTest, Cp437PassesEveryByteBothWays) {
  CharsetFilter filter(CallerCharset::kCp437, XtermMends::kWithUtf8, [] { return 0; });
  std::string all;
  for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
  filter.Start(wire);
  filter.Outgoing(all, wire);
  CallerSends(filter, all);
  EXPECT_EQ(wire, all);
  EXPECT_EQ(received, all);
}

// --xterm at cp437: the screens mended for an xterm, the glyphs left for the host to translate.
TEST_F(CharsetFilterTest, Cp437WithTheXtermMendsKeepsItsGlyphs) {
  auto filter = Make(CallerCharset::kCp437, XtermMends::kAlways);
  filter->Outgoing("\x1b[2J\xC9\xCD\tx\x7f", wire);
  EXPECT_EQ(wire, "\x1b[2J\x1b[H\xC9\xCD      x\b \b");
  CallerSends(*filter, "caf\x82\x7f");
  EXPECT_EQ(received, "caf\x82\x7f");
}

TEST_F(CharsetFilterTest, AutoWithTheXtermMendsMendsACp437Terminal) {
  auto filter = Make(CallerCharset::kAuto, XtermMends::kAlways);
  filter->Outgoing("\x1b[2J\xC9", wire);
  wire.clear();
  now += 1000;
  filter->Tick(received, wire);
  EXPECT_EQ(filter->Charset(), CallerCharset::kCp437);
  EXPECT_EQ(wire, "\r  \r\x1b[2J\x1b[H\xC9");
}

TEST_F(CharsetFilterTest, AutoAsksFirstAndHoldsTheDoorsOutput) {
  auto filter = Make(CallerCharset::kAuto);
  EXPECT_EQ(wire, kQuestion);
  filter->Outgoing("\x1b[2J\xC9", wire);
  EXPECT_EQ(wire, kQuestion);
  EXPECT_EQ(filter->MsUntilTick(), 1000);
  now += 400;
  EXPECT_EQ(filter->MsUntilTick(), 600);
  filter->Tick(received, wire);
  EXPECT_EQ(wire, kQuestion);
}

TEST_F(CharsetFilterTest, AutoTakesAOneColumnMoveAsUtf8) {
  auto filter = Make(CallerCharset::kAuto);
  filter->Outgoing("\x1b[2J\xC9", wire);
  wire.clear();
  CallerSends(*filter, "\x1b[12;40R\x1b[12;2R");
  EXPECT_EQ(filter->Charset(), CallerCharset::kUtf8);
  // The one glyph erased, the cursor back where it was, then the held output in UTF-8.
  EXPECT_EQ(wire, "\r \x1b[12;40H\x1b[2J\x1b[H╔");
  EXPECT_EQ(received, "");
  EXPECT_EQ(filter->MsUntilTick(), -1);
  filter->Outgoing("\xBA", wire);
  EXPECT_EQ(wire.substr(wire.size() - 3), "║");
}

TEST_F(CharsetFilterTest, AutoTakesATwoColumnMoveAsCp437) {
  auto filter = Make(CallerCharset::kAuto);
  filter->Outgoing("\x1b[2J\xC9", wire);
  wire.clear();
  CallerSends(*filter, "\x1b[1;1R\x1b[1;3R");
  EXPECT_EQ(filter->Charset(), CallerCharset::kCp437);
  EXPECT_EQ(wire, "\r  \x1b[1;1H\x1b[2J\xC9");
}

TEST_F(CharsetFilterTest, AutoTakesAnyOtherAnswerAsCp437) {
  auto filter = Make(CallerCharset::kAuto);
  CallerSends(*filter, "\x1b[7;1R\x1b[8;2R");  // a move to another row
  EXPECT_EQ(filter->Charset(), CallerCharset::kCp437);
}

TEST_F(CharsetFilterTest, AutoTakesSilenceForASecondAsCp437) {
  auto filter = Make(CallerCharset::kAuto);
  filter->Outgoing("hello \xC9", wire);
  wire.clear();
  now += 999;
  filter->Tick(received, wire);
  EXPECT_EQ(wire, "");
  now += 1;
  filter->Tick(received, wire);
  EXPECT_EQ(filter->Charset(), CallerCharset::kCp437);
  EXPECT_EQ(wire, "\r  \rhello \xC9");
  EXPECT_EQ(filter->MsUntilTick(), -1);
}

TEST_F(CharsetFilterTest, AutoPutsTogetherAnswersSplitAcrossReads) {
  auto filter = Make(CallerCharset::kAuto);
  for (const char c : std::string_view("\x1b[3;9R\x1b[3;2R")) CallerSends(*filter, std::string_view(&c, 1));
  EXPECT_EQ(filter->Charset(), CallerCharset::kUtf8);
  EXPECT_EQ(received, "");
}

TEST_F(CharsetFilterTest, KeysTypedDuringTheProbeComeAfterTheVerdictDecodedByIt) {
  auto filter = Make(CallerCharset::kAuto);
  CallerSends(*filter, "x\x1b[A\x1b[3;9R\xC3");
  EXPECT_EQ(received, "");
  CallerSends(*filter, "\xA9\x1b[3;2Ry");
  EXPECT_EQ(filter->Charset(), CallerCharset::kUtf8);
  EXPECT_EQ(received, "x\x1b[A\x82y");
}

TEST_F(CharsetFilterTest, AKeyTypedDuringASilentProbeIsNotLost) {
  auto filter = Make(CallerCharset::kAuto);
  CallerSends(*filter, "q\x1b");
  now += 1000;
  filter->Tick(received, wire);
  EXPECT_EQ(received, "q\x1b");
}

TEST_F(CharsetFilterTest, AnAnswerWithANumberOfMoreThanSixDigitsIsKeys) {
  // Found by the fuzzer: 14 digits overflowed the number being read.
  auto filter = Make(CallerCharset::kAuto);
  CallerSends(*filter, "\x1b[24444666666666;1R\x1b[1234567;2R\x1b[3;9R\x1b[3;2R");
  EXPECT_EQ(filter->Charset(), CallerCharset::kUtf8);
  EXPECT_EQ(received, "\x1b[24444666666666;1R\x1b[1234567;2R");
}

TEST_F(CharsetFilterTest, LateAnswersAreNotTakenAsKeys) {
  auto filter = Make(CallerCharset::kAuto);
  now += 1000;
  filter->Tick(received, wire);
  CallerSends(*filter, "\x1b[2;5R");
  CallerSends(*filter, "\x1b[2;7Rq");
  EXPECT_EQ(received, "q");
  // Both answers came: a third is a key sequence like any other.
  CallerSends(*filter, "\x1b[1;2R");
  EXPECT_EQ(received, "q\x1b[1;2R");
}

}  // namespace
}  // namespace pc
