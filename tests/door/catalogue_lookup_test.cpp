// The look-up of a typed name in a catalogue: prefix match without regard to case, the first
// matching line, the 12 columns a request keeps, the name length rules and catalogues that are
// empty, short, missing or not files at all.
#include "door/catalogue_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_directory.h"

namespace reeltrove::testing {
namespace {

// A realistic catalogue: the 12-column name, size, date and description.
std::string LookupFixture() {
  // The environment variable names the data directory; without it the path is relative to the
  // directory the tests run in.
  const char* data = std::getenv("REELTROVE_TEST_DATA");
  return std::string(data != nullptr ? data : "tests/data") + "/catalogue_lookup_test/DIR3";
}

// One typed name and its expected outcome; the first field becomes the test's name, so it must be
// unique and made of letters, digits or underscores.
struct LookupCase {
  const char* name;
  const char* typed;
  LookupOutcome outcome;
  const char* fileName;  // when found
};

class CatalogueLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CatalogueLookup, InTheFixtureCatalogue) {
  const LookupCase& c = GetParam();
  // A missing catalogue also gives kInvalid, so without this check the cases expecting kInvalid
  // would pass with no fixture there.
  ASSERT_TRUE(std::filesystem::exists(LookupFixture())) << "no fixture at " << LookupFixture();
  pc::ShortText fileName = "unchanged";
  EXPECT_EQ(LookUpFile(LookupFixture(), c.typed, fileName), c.outcome);
  // The name is compared only for a match; the "" in the other cases is not checked.
  if (c.outcome == LookupOutcome::kFound) {
    EXPECT_EQ(fileName, c.fileName);
  }
}

// Lengths 4 ("bar.") and 12 ("LONGNAME.TXT") are the accepted ends, 3 and 13 the first refused, so
// "ZIP" is invalid by its length before any line matters. "Foo.z" begins both FOO.ZIP and
// FOO.ZIPX, and the former is expected. A found name keeps its column padding: "FOO.ZIP" is
// followed by five spaces to make 12.
INSTANTIATE_TEST_SUITE_P(
    Names, CatalogueLookup,
    ::testing::Values(
        LookupCase{"LowerCaseFindsAMixedCaseLine", "foo.zip", LookupOutcome::kFound, "FOO.ZIP     "},
        LookupCase{"TheFirstMatchingLineWins", "FOO.ZIP", LookupOutcome::kFound, "FOO.ZIP     "},
        LookupCase{"APrefixFindsTheLine", "Foo.z", LookupOutcome::kFound, "FOO.ZIP     "},
        LookupCase{"ALongerNameFindsTheLaterLine", "foo.zipx", LookupOutcome::kFound, "FOO.ZIPX    "},
        LookupCase{"TwelveCharactersFillTheColumns", "LONGNAME.TXT", LookupOutcome::kFound, "LONGNAME.TXT"},
        LookupCase{"FourCharactersAreEnough", "bar.", LookupOutcome::kFound, "BAR.ARC     "},
        LookupCase{"OnlyAToZChangeCase", "CAF\x82.TXT", LookupOutcome::kFound, "CAF\x82.TXT    "},
        LookupCase{"ACapitalAccentIsAnotherLetter", "CAF\x90.TXT", LookupOutcome::kNotFound, ""},
        LookupCase{"NoLineBeginsWithTheName", "baz.zip", LookupOutcome::kNotFound, ""},
        LookupCase{"ANameMustBeginTheLine", "ZIP", LookupOutcome::kInvalid, ""},
        LookupCase{"ThreeCharactersAreInvalid", "foo", LookupOutcome::kInvalid, ""},
        LookupCase{"ThirteenCharactersAreInvalid", "longname.txtx", LookupOutcome::kInvalid, ""},
        LookupCase{"NothingTypedIsInvalid", "", LookupOutcome::kInvalid, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Emptiness is decided ahead of the length rules: "foo" and the 20-character name give kNotFound
// here, though names of such lengths are kInvalid in a catalogue with lines.
TEST(CatalogueLookupTest, AnEmptyCatalogueFindsNothingWhateverWasTyped) {
  testsupport::TempDirectory dir;
  dir.Write("DIR1", "");
  pc::ShortText fileName;
  for (const char* typed : {"foo", "foo.zip", "much-too-long-a-name"}) {
    EXPECT_EQ(LookUpFile("DIR1", typed, fileName), LookupOutcome::kNotFound) << typed;
  }
  // Byte 0x1A is the DOS end-of-file mark, so a catalogue starting with it counts as empty despite
  // the text behind it. The literal is split because "\x1aF" would take the F as another hex
  // digit.
  dir.Write("DIR1", "\x1a" "FOO.ZIP\r\n");
  EXPECT_EQ(LookUpFile("DIR1", "foo.zip", fileName), LookupOutcome::kNotFound);
}

TEST(CatalogueLookupTest, ALineShorterThanTheNameNeverMatches) {
  testsupport::TempDirectory dir;
  // Six characters stand before the line end against seven typed; the match must not run on into
  // the "\r".
  dir.Write("DIR1", "FOO.ZI\r\n");
  pc::ShortText fileName;
  EXPECT_EQ(LookUpFile("DIR1", "foo.zip", fileName), LookupOutcome::kNotFound);
  // With exactly seven characters the line matches, and the name comes back unpadded, as the file
  // ends there.
  dir.Write("DIR1", "FOO.ZIP");
  EXPECT_EQ(LookUpFile("DIR1", "foo.zip", fileName), LookupOutcome::kFound);
  EXPECT_EQ(fileName, "FOO.ZIP");
}

TEST(CatalogueLookupTest, TheLineAfterTheLastLineEndIsSearchedToo) {
  testsupport::TempDirectory dir;
  // The last line has no line end. Its 12 columns are 7 of name, 3 spaces and "12", which shows
  // that the kept text is cut by position and not at the first space.
  dir.Write("DIR1", "ONE.TXT\r\nTWO.TXT   12");
  pc::ShortText fileName;
  EXPECT_EQ(LookUpFile("DIR1", "two.txt", fileName), LookupOutcome::kFound);
  EXPECT_EQ(fileName, "TWO.TXT   12");
}

TEST(CatalogueLookupTest, NoCatalogueToSearchIsInvalid) {
  testsupport::TempDirectory dir;
  // DIR2 exists but is a directory, DIR1 does not exist, and the last call gives no name at all;
  // each is kInvalid, unlike an empty file's kNotFound.
  std::filesystem::create_directory(dir.Path() / "DIR2");
  pc::ShortText fileName;
  EXPECT_EQ(LookUpFile("DIR1", "foo.zip", fileName), LookupOutcome::kInvalid);
  EXPECT_EQ(LookUpFile("DIR2", "foo.zip", fileName), LookupOutcome::kInvalid);
  EXPECT_EQ(LookUpFile("", "foo.zip", fileName), LookupOutcome::kInvalid);
}

TEST(CatalogueLookupTest, CatalogueNamesMatchWithoutRegardToCase) {
  testsupport::TempDirectory dir;
  // The file is created as "dir7" and asked for as "DIR7", which an exact open would miss on a
  // case-sensitive file system. The line is lower case too, so folding must cover the catalogue's
  // text as well as the typed name.
  dir.Write("dir7", "foo.zip\r\n");
  pc::ShortText fileName;
  EXPECT_EQ(LookUpFile("DIR7", "FOO.ZIP", fileName), LookupOutcome::kFound);
}

}  // namespace
}  // namespace reeltrove::testing
