// A UTF-8 caller's keys as the door reads them: CP437 codes, "?" for what CP437 lacks, malformed and
// truncated sequences dropped without holding up later keys, characters split across reads.
#include "host/line_filters/utf8_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/text/cp437.h"

namespace pc {
namespace {

// One decoder serves all the reads of a call, so a character cut between two reads is put
// together; a new one per call keeps cases apart. Bytes still waiting after the last read do not
// show in the result.
std::string DecodeReads(const std::vector<std::string>& reads) {
  Utf8KeyDecoder decoder;
  std::string keys;
  for (const std::string& read : reads) decoder.Decode(read, keys);
  return keys;
}

TEST(Utf8KeyDecoderTest, EveryGlyphOfTheUpperHalfComesBackAsItsCode) {
  for (int code = 0x80; code < 0x100; ++code) {
    // A round trip: 0x82 becomes the two bytes C3 A9, and these have to decode to 0x82 again. The
    // loop variable is an int because a char could not count up to 0x100.
    const std::string typed = Cp437TextToUtf8(std::string(1, static_cast<char>(code)));
    EXPECT_EQ(DecodeReads({typed}), std::string(1, static_cast<char>(code))) << "code " << code;
  }
}

TEST(Utf8KeyDecoderTest, EveryGlyphSplitAfterItsFirstByteComesBackToo) {
  for (int code = 0x80; code < 0x100; ++code) {
    const std::string typed = Cp437TextToUtf8(std::string(1, static_cast<char>(code)));
    // The first read ends after the lead byte, whether the glyph takes two bytes or three, so the
    // decoder has to hold that byte and give out nothing until the rest comes.
    EXPECT_EQ(DecodeReads({typed.substr(0, 1), typed.substr(1)}), std::string(1, static_cast<char>(code)))
        << "code " << code;
  }
}

// Each string in reads is one call to Decode, so the place where a character is split is part of
// the case.
struct DecodeCase {
  const char* name;
  std::vector<std::string> reads;
  std::string keys;
};

class Utf8KeyDecoderCaseTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8KeyDecoderCaseTest, MakesTheKeys) { EXPECT_EQ(DecodeReads(GetParam().reads), GetParam().keys); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8KeyDecoderCaseTest,
    ::testing::Values(
        DecodeCase{"AsciiAndControlKeysAsTheyAre", {"abc\r\x1b[A\x01\x08"}, "abc\r\x1b[A\x01\x08"},
        DecodeCase{"DeleteIsBackspace", {"ab\x7f"}, "ab\x08"},
        DecodeCase{"AccentedLetterInAName", {"caf\xC3\xA9.zip"}, "caf\x82.zip"},
        DecodeCase{"NoBreakSpaceIsTheLastCode", {"\xC2\xA0"}, "\xFF"},
        DecodeCase{"ThreeByteBoxCorner", {"\xE2\x95\x94"}, "\xC9"},
        DecodeCase{"EuroSignIsNotInCp437", {"\xE2\x82\xAC"}, "?"},
        DecodeCase{"LatinLetterNotInCp437", {"\xC3\xA3"}, "?"},
        DecodeCase{"FourByteEmoji", {"\xF0\x9F\x98\x80x"}, "?x"},
        DecodeCase{"C1ControlCharacter", {"\xC2\x85"}, "?"},
        DecodeCase{"GlyphOfAControlCodeIsNoControlKey", {"\xE2\x99\xAA\xE2\x86\x90\xE2\x8C\x82"}, "???"},
        DecodeCase{"StrayContinuationBytes", {"a\x80\xBF" "b"}, "ab"},
        DecodeCase{"OverlongTwoByteLeads", {"\xC0\xAF\xC1\xBFx"}, "x"},
        DecodeCase{"OverlongThreeByte", {"\xE0\x80\xAFx"}, "x"},
        DecodeCase{"OverlongFourByte", {"\xF0\x80\x80\xAFx"}, "x"},
        DecodeCase{"Surrogate", {"\xED\xA0\x80x"}, "x"},
        DecodeCase{"PastTheLastCharacter", {"\xF4\x90\x80\x80x"}, "x"},
        DecodeCase{"BytesThatNeverBeginACharacter", {"\xF5\xF8\xFE\xFFx"}, "x"},
        DecodeCase{"TruncatedThenAscii", {"\xC3" "A"}, "A"},
        DecodeCase{"TruncatedThenEnter", {"\xE2\x95", "\r"}, "\r"},
        DecodeCase{"TruncatedThenAnotherCharacter", {"\xC3\xC3\xA9"}, "\x82"},
        DecodeCase{"FourByteTruncatedAfterThree", {"\xF0\x9F\x98" "a"}, "a"},
        DecodeCase{"SplitAcrossThreeReads", {"\xF0\x9F", "\x98", "\x80"}, "?"},
        DecodeCase{"ThreeByteSplitBeforeTheLast", {"x\xE2\x95", "\x94y"}, "x\xC9y"},
        DecodeCase{"OneByteAtATime", {"\xC3", "\xA9", "\xE2", "\x95", "\x90"}, "\x82\xCD"}),
    [](const ::testing::TestParamInfo<DecodeCase>& c) { return std::string(c.param.name); });

TEST(Utf8KeyDecoderTest, AnUnfinishedCharacterWaitsForTheNextRead) {
  Utf8KeyDecoder decoder;
  std::string keys;
  // Two of the three bytes of E2 95 94. They may still become a character, so they are neither
  // dropped nor turned into "?", and Unfinished tells the caller that bytes are waiting.
  decoder.Decode("\xE2\x95", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Unfinished());
  decoder.Decode("\x94", keys);
  EXPECT_EQ(keys, "\xC9");
  // The last byte completes the character and clears the state, so the next byte starts afresh.
  EXPECT_FALSE(decoder.Unfinished());
}

}  // namespace
}  // namespace pc
