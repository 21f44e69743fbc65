// How the PC's attribute bytes become ncurses colour pairs and attributes on terminals of 16
// colours, of 8 colours and 64 pairs (xterm, linux, screen), and of none.
#include "pc/screen/curses_display.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace pc::linux_host {
namespace {

// Checks the choices made before anything is drawn: ColoursFor settles how many foreground colours
// a terminal gets and whether pair 0 must be used, PairOf numbers the combinations, and LookOf
// turns an attribute byte into a pair, ncurses attributes and a blank flag. The three constants
// stand for the kinds of terminal, each giving the colour count and then whether pair 0 is needed.
// No test starts curses.
constexpr TerminalColours kSixteen = {16, false};
constexpr TerminalColours kEightWithPairZero = {8, true};
constexpr TerminalColours kMonochrome = {0, false};

TEST(TerminalColoursTest, ChosenFromTheColoursAndPairsTheTerminalHas) {
  struct Case {
    int colours;
    int pairs;
    TerminalColours expected;
  };
  // Eight backgrounds need 16 * 8 = 128 or 8 * 8 = 64 pairs. With exactly that many, pair 0 has to
  // serve as well; with one more, as in 8 and 65, it is left alone. Too few pairs for 16 colours
  // falls back to 8, and too few for 8 to none.
  const Case cases[] = {
      {256, 65536, {16, false}}, {16, 256, {16, false}}, {16, 128, {16, true}}, {16, 64, {8, true}},
      {8, 64, {8, true}},        {8, 65, {8, false}},    {8, 63, {0, false}},   {0, 0, {0, false}},
  };
  for (const Case& test : cases) {
    const TerminalColours got = ColoursFor(test.colours, test.pairs);
    EXPECT_EQ(got.count, test.expected.count) << test.colours << " colours, " << test.pairs << " pairs";
    EXPECT_EQ(got.pairZeroNeeded, test.expected.pairZeroNeeded) << test.colours << " colours, " << test.pairs;
  }
}

TEST(TerminalColoursTest, EveryCombinationHasAPairOfItsOwnWithinThePairsThereAre) {
  for (const auto& [colours, pairs] : {std::pair{ColoursFor(8, 64), 64}, std::pair{ColoursFor(256, 256), 256}}) {
    std::set<short> used;
    for (int background = 0; background < 8; ++background) {
      for (int colour = 0; colour < colours.count; ++colour) {
        const short pair = PairOf(colour, background, colours);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, pairs);
        used.insert(pair);
      }
    }
    // A set keeps no duplicates, so a full count proves that no two combinations share a pair.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(colours.count * 8));
    EXPECT_EQ(used.count(0), colours.pairZeroNeeded ? 1u : 0u);
  }
}

TEST(TerminalColoursTest, PairZeroIsTheNormalLightGreyOnBlack) {
  EXPECT_EQ(LookOf(0x07, kEightWithPairZero).pair, 0);
  EXPECT_NE(LookOf(0x00, kEightWithPairZero).pair, 0);
  EXPECT_NE(LookOf(0x08, kEightWithPairZero).pair, 0);  // dark grey is bold black, not bold default
  EXPECT_EQ(LookOf(0x08, kEightWithPairZero).pair, LookOf(0x00, kEightWithPairZero).pair);
  // Sixteen colours here have pairs to spare, so even the normal colours get a pair other than 0.
  EXPECT_NE(LookOf(0x07, kSixteen).pair, 0);
}

TEST(TerminalColoursTest, BrightIsAColourOfItsOwnOrBold) {
  EXPECT_EQ(LookOf(0x08, kSixteen).attributes, A_NORMAL);
  EXPECT_NE(LookOf(0x08, kSixteen).pair, LookOf(0x00, kSixteen).pair);
  EXPECT_EQ(LookOf(0x1E, kEightWithPairZero).attributes, A_BOLD);
  // 0x1E is colour 14 on background 1; with eight colours it becomes colour 6 of 0x16 plus bold.
  EXPECT_EQ(LookOf(0x1E, kEightWithPairZero).pair, LookOf(0x16, kEightWithPairZero).pair);
  EXPECT_EQ(LookOf(0x8F, kSixteen).attributes, A_BLINK);
  EXPECT_EQ(LookOf(0x0F, kMonochrome).attributes, A_BOLD);
  EXPECT_EQ(LookOf(0x70, kMonochrome).attributes, A_REVERSE);
}

TEST(TerminalColoursTest, ForegroundLikeTheBackgroundShowsNoText) {
  for (const TerminalColours colours : {kSixteen, kEightWithPairZero, kMonochrome}) {
    // 0x80 is black on black with the blink bit, which does not make the text visible.
    for (const int hidden : {0x00, 0x11, 0x77, 0x80}) {
      EXPECT_TRUE(LookOf(static_cast<std::uint8_t>(hidden), colours).blank) << hidden << " on " << colours.count;
    }
    // 0x08, 0x88 and 0x19 differ from their background only in the bright bit, and that is enough
    // to show the text.
    for (const int shown : {0x07, 0x08, 0x88, 0x19, 0x70, 0x0F}) {
      EXPECT_FALSE(LookOf(static_cast<std::uint8_t>(shown), colours).blank) << shown << " on " << colours.count;
    }
  }
}

}  // namespace
}  // namespace pc::linux_host
