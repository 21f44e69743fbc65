// The CP437 glyphs the sysop's terminal shows for video memory, and typed characters back to CP437.
#include "pc/text/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <string>

namespace pc {
namespace {

// Checks the CP437 tables in both directions: fixed code and glyph pairs first, then a round trip
// through all codes but 0, then the width of each glyph and whole strings turned into UTF-8. Each
// GlyphCase becomes a test of its own, named by its code. The two directions are not exact
// mirrors, since code 0 shows as a space and typed control characters are accepted beside the
// glyphs that share their codes.
struct GlyphCase {
  std::uint8_t code;
  char32_t glyph;
};

class Cp437GlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437GlyphTest, ShowsThePcGlyph) { EXPECT_EQ(Cp437ToUnicode(GetParam().code), GetParam().glyph); }

// A case by its code: Code1A.
std::string GlyphCaseName(const ::testing::TestParamInfo<GlyphCase>& test) {
  // Code, two hex digits and the closing NUL take 7 of the 8 bytes.
  char name[8];
  std::snprintf(name, sizeof name, "Code%02X", test.param.code);
  return name;
}

INSTANTIATE_TEST_SUITE_P(ControlCodesAsGlyphs, Cp437GlyphTest,
                         ::testing::Values(GlyphCase{0x00, U' '}, GlyphCase{0x01, U'☺'}, GlyphCase{0x07, U'•'},
                                           GlyphCase{0x0D, U'♪'}, GlyphCase{0x1A, U'→'}, GlyphCase{0x1B, U'←'},
                                           GlyphCase{0x1F, U'▼'}, GlyphCase{0x7F, U'⌂'}),
                         GlyphCaseName);
INSTANTIATE_TEST_SUITE_P(AsciiUnchanged, Cp437GlyphTest,
                         ::testing::Values(GlyphCase{0x20, U' '}, GlyphCase{0x41, U'A'}, GlyphCase{0x7E, U'~'}),
                         GlyphCaseName);
// 0xFF gives the no-break space, not the plain one, so that it and 0x20 can each come back to
// their own code.
INSTANTIATE_TEST_SUITE_P(UpperHalf, Cp437GlyphTest,
                         ::testing::Values(GlyphCase{0x80, U'Ç'}, GlyphCase{0x82, U'é'}, GlyphCase{0x9E, U'₧'},
                                           GlyphCase{0xB0, U'░'}, GlyphCase{0xBA, U'║'}, GlyphCase{0xBD, U'╜'},
                                           GlyphCase{0xC9, U'╔'}, GlyphCase{0xCD, U'═'}, GlyphCase{0xDB, U'█'},
                                           GlyphCase{0xE1, U'ß'}, GlyphCase{0xE6, U'µ'}, GlyphCase{0xFE, U'■'},
                                           GlyphCase{0xFF, U'\u00A0'}),
                         GlyphCaseName);

TEST(Cp437Test, EveryCodeButNulComesBackFromItsGlyph) {
  // Starts at 1 because codes 0x00 and 0x20 both show as a space, and a space can only come back
  // as one of them.
  for (int code = 1; code < 256; ++code) {
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(code)));
    // An assertion that stops the test, as the next line reads the value.
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code);
  }
}

TEST(Cp437Test, TypedControlCharactersStayControlCharacters) {
  // So 0x01 has two sources: the control character itself and the glyph ☺.
  EXPECT_EQ(UnicodeToCp437(U'\x01'), 0x01);
  EXPECT_EQ(UnicodeToCp437(U'\x1B'), 0x1B);
  EXPECT_EQ(UnicodeToCp437(U'\x7F'), 0x7F);
}

TEST(Cp437Test, CharactersWithoutAGlyphHaveNoCode) {
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'ã').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'\U0001F600').has_value());
}

// Each cell must take exactly one column on the terminal, or the rest of its row shifts.
TEST(Cp437Test, EveryGlyphIsOneColumnWide) {
  // Copied into a string, because a later setlocale may overwrite the text the pointer refers to.
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  // wcwidth depends on LC_CTYPE, so the widths mean something only under a UTF-8 locale. A failed
  // call changes nothing, which leaves the skip with nothing to restore.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 0; code < 256; ++code) {
    // wcwidth gives 0 for NUL and -1 for control characters, so this also shows that no code comes
    // out as either.
    EXPECT_EQ(::wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(code)))), 1)
        << "code " << code;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

// A log read as UTF-8 shows the glyphs of a program's CP437 messages.
TEST(Cp437Test, TextInUtf8HasTheGlyphsAndKeepsAscii) {
  EXPECT_EQ(Cp437TextToUtf8("\xFE ERROR: C:\\BBS\\DOOR.SYS not found!"), "\u25A0 ERROR: C:\\BBS\\DOOR.SYS not found!");
  EXPECT_EQ(Cp437TextToUtf8("caf\x82 \x84"), "caf\u00E9 \u00E4");
  // The tab stays a tab here, although Cp437ToUnicode has a glyph for code 9.
  EXPECT_EQ(Cp437TextToUtf8("plain\ttext"), "plain\ttext");
}

}  // namespace
}  // namespace pc
