// The text reader's search for a line that begins with a text: it must stop at exactly the line
// that reading every line with ReadLine and comparing would find, whatever the line ends (CR LF,
// a lone CR, a lone LF inside a line), the end marker, the 255-character cut, letter case, and
// wherever the buffer's chunks happen to fall.
#include "pc/dos/text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_directory.h"

namespace pc {
namespace {

constexpr const char* kNone = "(none)";

// The line the search stops at (as ReadLine then reads it), and the line after it.
std::string FoundBySearch(const std::string& capitals) {
  TextReader reader;
  EXPECT_EQ(reader.Open("f"), 0);
  if (!reader.FindLineBeginningWith(capitals)) return kNone;
  ShortText line, next;
  reader.ReadLine(line);
  reader.ReadLine(next);
  return line + "|" + next;
}

// The same, the slow way: every line read and compared, a to z taken as A to Z.
std::string FoundByReadingEveryLine(const std::string& capitals) {
  TextReader reader;
  EXPECT_EQ(reader.Open("f"), 0);
  while (!reader.Eof()) {
    ShortText line;
    reader.ReadLine(line);
    ShortText capital = line;
    for (char& c : capital) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (capital.starts_with(capitals)) {
      ShortText next;
      reader.ReadLine(next);
      return line + "|" + next;
    }
  }
  return kNone;
}

struct SearchCase {
  const char* name;
  std::string bytes;
  const char* capitals;
  std::string found;  // the line found and the line after it, or kNone
};

class LineSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LineSearch, StopsWhereReadingEveryLineWould) {
  const SearchCase& c = GetParam();
  testsupport::TempDirectory dir;
  dir.Write("f", c.bytes);
  EXPECT_EQ(FoundBySearch(c.capitals), c.found);
  EXPECT_EQ(FoundByReadingEveryLine(c.capitals), c.found);
}

const std::string kLongLine = std::string(300, 'x') + "FOO.ZIP";

INSTANTIATE_TEST_SUITE_P(
    Lines, LineSearch,
    ::testing::Values(
        SearchCase{"TheFirstLine", "FOO.ZIP 1\r\nFOO.ZIP 2\r\n", "FOO.ZIP", "FOO.ZIP 1|FOO.ZIP 2"},
        SearchCase{"AfterCrLf", "BAR.ZIP\r\nfoo.zip 1\r\nnext", "FOO.ZIP", "foo.zip 1|next"},
        SearchCase{"AfterALoneCr", "BAR.ZIP\rFoo.Zip\r\n", "FOO.ZIP", "Foo.Zip|"},
        SearchCase{"AfterAnEmptyLine", "BAR\r\r\nFOO.ZIP\r\n", "FOO.ZIP", "FOO.ZIP|"},
        SearchCase{"ALoneLfIsInsideALine", "BAR\nFOO.ZIP\r\n", "FOO.ZIP", kNone},
        SearchCase{"AnLfAfterCrLfBeginsTheLine", "BAR\r\n\nFOO.ZIP\r\nFOO.ZIP 2", "FOO.ZIP", "FOO.ZIP 2|"},
        SearchCase{"AfterATab", "BAR\tFOO.ZIP\r\n", "FOO.ZIP", kNone},
        SearchCase{"PastTheCut", kLongLine + "\r\n", "XXXX", std::string(255, 'x') + "|"},
        SearchCase{"InsideALongLine", kLongLine + "\r\nFOO.ZIP 2\r\n", "FOO.ZIP", "FOO.ZIP 2|"},
        SearchCase{"AfterTheEndMarker", "BAR\r\n\x1a" "FOO.ZIP\r\n", "FOO.ZIP", kNone},
        SearchCase{"CutByTheEndMarker", "BAR\r\nFOO.Z\x1aIP\r\n", "FOO.ZIP", kNone},
        SearchCase{"ShorterThanTheText", "BAR\r\nFOO.ZI", "FOO.ZIP", kNone},
        SearchCase{"AtTheVeryEnd", "BAR\r\nFOO.ZIP", "FOO.ZIP", "FOO.ZIP|"},
        SearchCase{"OnlyAToZChangeCase", "`BC.ZIP\r\n@BC.ZIP\r\n", "@BC.", "@BC.ZIP|"},
        SearchCase{"AccentsKeepTheirCase", "CAF\x82\r\nCAF\x90\r\n", "CAF\x90", "CAF\x90|"},
        SearchCase{"NoTextToFind", "", "FOO.ZIP", kNone},
        SearchCase{"ACrNeverBeginsALine", "A\rB\r\n", "A\rB", kNone}),
    [](const auto& test) { return std::string(test.param.name); });

// A matching line placed across each of the first chunk boundaries a reader might have (64 KiB
// to 1 MiB), starting a few bytes either side, with the CR LF before it split as it falls.
TEST(LineSearchTest, FindsTheLineWhereverTheChunksFall) {
  testsupport::TempDirectory dir;
  for (std::size_t boundary = 64 * 1024; boundary <= 1024 * 1024; boundary *= 2) {
    for (std::size_t before = boundary - 4; before <= boundary + 4; ++before) {
      std::string bytes;
      while (bytes.size() + 60 < before) bytes += "F0000001.ZIP  1234  01-01-93  Another file near it\r\n";
      bytes += std::string(before - 2 - bytes.size(), 'y') + "\r\n";
      bytes += "f0000002.zip  the one\r\nafter";
      dir.Write("f", bytes);
      EXPECT_EQ(FoundBySearch("F0000002.ZIP"), "f0000002.zip  the one|after") << "starting at " << before;
      EXPECT_EQ(FoundBySearch("F0000002.ZIPX"), kNone) << "starting at " << before;
    }
  }
}

// A line longer than any chunk, with the text inside it, is passed over; the line after it is not.
TEST(LineSearchTest, ALineLongerThanTheBufferIsPassedOver) {
  testsupport::TempDirectory dir;
  std::string bytes = "START\r\n";
  for (int i = 0; i < 40000; ++i) bytes += "\nFOO.ZIP ";
  bytes += "\r\nFOO.ZIP last\r\n";
  dir.Write("f", bytes);
  EXPECT_EQ(FoundBySearch("FOO.ZIP"), "FOO.ZIP last|");
}

TEST(LineSearchTest, SearchesOnFromTheLineAfterAFind) {
  testsupport::TempDirectory dir;
  dir.Write("f", "FOO 1\r\nBAR\r\nfoo 2\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open("f"), 0);
  ShortText line;
  ASSERT_TRUE(reader.FindLineBeginningWith("FOO"));
  reader.ReadLine(line);
  EXPECT_EQ(line, "FOO 1");
  ASSERT_TRUE(reader.FindLineBeginningWith("FOO"));
  reader.ReadLine(line);
  EXPECT_EQ(line, "foo 2");
  EXPECT_FALSE(reader.FindLineBeginningWith("FOO"));
  EXPECT_TRUE(reader.Eof());
}

}  // namespace
}  // namespace pc
