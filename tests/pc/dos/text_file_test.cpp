// Text files as the DOS run-time library has them: line ends, Ctrl-Z, the 255-character cut,
// numbers across lines, errors that stick, and appending over an end marker.
#include "pc/dos/text_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/temp_directory.h"

namespace pc {
namespace {

// Writes exact bytes to files in a temporary directory, runs TextReader or TextWriter over them,
// and compares the lines, numbers, error codes or final bytes. Files are opened by plain relative
// names, so the TempDirectory object has to stay alive while they are in use. Lines and numbers
// are read from one shared position, so the line read after a number shows how far the number read
// went. A failed read leaves an error that blocks later reads until TakeError collects it. The
// writing tests close the writer before they read the file back.
std::vector<std::string> ReadLines(const std::string& bytes, int count) {
  testsupport::TempDirectory dir;
  dir.Write("f", bytes);
  TextReader reader;
  // The fatal ASSERT macros work only in functions that return void, so a failed open is recorded
  // here and the reads go on.
  EXPECT_EQ(reader.Open("f"), 0);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    ShortText line;
    EXPECT_TRUE(reader.ReadLine(line));
    lines.push_back(line);
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextReaderTest, LineRules) {
  // A lone CR ends a line just as CR LF does, but a lone LF is text: b and c are two lines, while
  // c, LF, d is one line of three characters. The fourth read is past the last line end and still
  // succeeds, with an empty line.
  EXPECT_EQ(ReadLines("a\r\nb\rc\nd\r\n", 4), (Lines{"a", "b", "c\nd", ""}));
  // Ctrl-Z ends the text for good: the b behind it is not reached, and a further read does not
  // step over it. The literal is in two parts because b is a hexadecimal digit and would otherwise
  // belong to the escape.
  EXPECT_EQ(ReadLines("a\r\n\x1a" "b\r\n", 3), (Lines{"a", "", ""}));
  // Of the 300 characters 255 are kept and the other 45 are dropped; they do not come back as a
  // line of their own.
  EXPECT_EQ(ReadLines(std::string(300, 'x') + "\r\nnext", 2), (Lines{std::string(255, 'x'), "next"}));
  EXPECT_EQ(ReadLines("", 2), (Lines{"", ""}));
}

TEST(TextReaderTest, EofAtCtrlZOrTheEnd) {
  testsupport::TempDirectory dir;
  dir.Write("f", "a\r\n\x1a" "more");
  TextReader reader;
  ASSERT_EQ(reader.Open("f"), 0);
  EXPECT_FALSE(reader.Eof());
  ShortText line;
  reader.ReadLine(line);
  EXPECT_TRUE(reader.Eof());
}

// The fields value and nextLine are compared only where ok is true; the failing rows just fill
// them with 0 and an empty text.
struct NumberCase {
  const char* name;
  const char* bytes;
  bool ok;
  std::int32_t value;
  const char* nextLine;  // the line read after the number
};

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsTheTokenAndSkipsTheRestOfItsLine) {
  const NumberCase& c = GetParam();
  testsupport::TempDirectory dir;
  dir.Write("f", c.bytes);
  TextReader reader;
  ASSERT_EQ(reader.Open("f"), 0);
  // The start value differs from the 0 expected of an empty file, so that row shows that a 0 is
  // really stored.
  std::int32_t number = -1;
  EXPECT_EQ(reader.ReadNumber(number), c.ok);
  if (c.ok) {
    EXPECT_EQ(number, c.value);
    ShortText line;
    reader.ReadLine(line);
    EXPECT_EQ(line, c.nextLine);
  } else {
    EXPECT_EQ(reader.TakeError(), dos::error::kInvalidNumericFormat);
  }
}

// A token runs to the next space, tab or line end, so "2400 BAUD" starts with a number but
// "2400,N,8,1" is one bad token. Empty and blank lines before it are skipped: the -17 stands on
// the third line. Hexadecimal digits fill the 32 bits as they are, so $FFFFFFFF is -1, and leading
// zeros do not count towards the limit. A token is converted only up to its 32nd character and the
// rest is passed over, so the 42 behind the long row of zeros is lost and the value is 0.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ReadNumberTest,
    ::testing::Values(NumberCase{"SpeedLine", "2400 BAUD,N,8,1\r\nnext\r\n", true, 2400, "next"},
                      NumberCase{"BlankLinesAndTabFirst", "\r\n  \r\n\t-17 x\r\nnext\r\n", true, -17, "next"},
                      NumberCase{"PlusSign", "+5\r\nnext", true, 5, "next"},
                      NumberCase{"Hexadecimal", "$FF\r\nnext", true, 255, "next"},
                      NumberCase{"Largest", "2147483647\r\n", true, 2147483647, ""},
                      NumberCase{"Smallest", "-2147483648\r\n", true, -2147483647 - 1, ""},
                      NumberCase{"EmptyFile", "", true, 0, ""},
                      NumberCase{"OneTooLarge", "2147483648\r\n", false, 0, ""},
                      NumberCase{"CommaInsideToken", "2400,N,8,1\r\n", false, 0, ""},
                      NumberCase{"Word", "word\r\n", false, 0, ""},
                      NumberCase{"SignAlone", "-\r\n", false, 0, ""},
                      NumberCase{"DollarAlone", "$\r\n", false, 0, ""},
                      NumberCase{"HexadecimalWithLeadingZeros", "$00000000FF\r\n", true, 255, ""},
                      NumberCase{"HexadecimalAllOnes", "$FFFFFFFF\r\n", true, -1, ""},
                      NumberCase{"HexadecimalTooLong", "$100000000\r\n", false, 0, ""},
                      NumberCase{"TokenPastThirtyTwoCharacters", "0000000000000000000000000000000042\r\n", true, 0,
                                 ""}),
    [](const ::testing::TestParamInfo<NumberCase>& test) { return std::string(test.param.name); });

TEST(TextReaderTest, AFailedReadMakesLaterReadsDoNothingUntilTaken) {
  testsupport::TempDirectory dir;
  dir.Write("f", "bad\r\nline\r\n7\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open("f"), 0);
  std::int32_t number = 0;
  EXPECT_FALSE(reader.ReadNumber(number));
  // A marker text: it shows that a blocked read returns false and also leaves its argument alone.
  ShortText line = "unchanged";
  EXPECT_FALSE(reader.ReadLine(line));
  EXPECT_EQ(line, "unchanged");
  // Taking the error clears it as well, and the same reader then goes on right behind the bad
  // token.
  EXPECT_EQ(reader.TakeError(), dos::error::kInvalidNumericFormat);
  EXPECT_TRUE(reader.ReadLine(line));  // what followed the bad token on its line
  EXPECT_EQ(line, "");
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "line");
}

TEST(WholeTextConversionTest, LeadingSpacesOnlyAndNothingAfter) {
  bool ok = false;
  // A failed conversion gives 0, so only ok tells it from a real zero. The space that ends a token
  // in ReadNumber is an error here when it follows the digits.
  EXPECT_EQ(ConvertWholeText("  42", &ok), 42);
  EXPECT_TRUE(ok);
  EXPECT_EQ(ConvertWholeText("42 ", &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ConvertWholeText("", &ok), 0);
  EXPECT_FALSE(ok);
  // A sign is not accepted before the dollar, while $10 alone is hexadecimal and gives 16.
  EXPECT_EQ(ConvertWholeText("-$10", &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(ConvertWholeText("$10", &ok), 16);
  EXPECT_TRUE(ok);
}

TEST(TextWriterTest, AppendWritesOverTheFirstCtrlZOfTheLastBlock) {
  testsupport::TempDirectory dir;
  dir.Write("log", "one\r\n\x1a\x1a");
  TextWriter writer;
  // The file was made as "log", so the open has to find it without regard to case.
  ASSERT_EQ(writer.OpenAppend("LOG"), 0);
  ASSERT_EQ(writer.WriteLine("two"), 0);
  writer.Close();
  EXPECT_EQ(dir.Read("log"), "one\r\ntwo\r\n");
  EXPECT_EQ(writer.OpenAppend("missing"), dos::error::kFileNotFound);
}

TEST(TextWriterTest, CtrlZBeforeTheLastBlockIsKept) {
  testsupport::TempDirectory dir;
  // With 202 bytes the file is long enough for the Ctrl-Z at offset 1 to lie outside the last
  // block, where it counts as data.
  const std::string early = "a\x1a" + std::string(200, 'b');
  dir.Write("log", early);
  TextWriter writer;
  ASSERT_EQ(writer.OpenAppend("log"), 0);
  ASSERT_EQ(writer.Write("c"), 0);
  writer.Close();
  EXPECT_EQ(dir.Read("log"), early + "c");
}

// What another writer appended after the open is not written over: every write goes to the file's
// end as it is then (as a network file system's server has it), not to the size seen at the open.
TEST(TextWriterTest, AppendGoesToTheEndOfWhatOthersWroteMeanwhile) {
  testsupport::TempDirectory dir;
  dir.Write("log", "one\r\n");
  TextWriter writer;
  ASSERT_EQ(writer.OpenAppend("log"), 0);
  TextWriter other;
  ASSERT_EQ(other.OpenAppend("log"), 0);
  ASSERT_EQ(other.WriteLine("two"), 0);
  other.Close();
  // Both opens saw a file of 5 bytes and the other writer has made it 10. This line has to start
  // at 10; at 5 it would cover "two".
  ASSERT_EQ(writer.WriteLine("three"), 0);
  writer.Close();
  EXPECT_EQ(dir.Read("log"), "one\r\ntwo\r\nthree\r\n");
}

}  // namespace
}  // namespace pc
