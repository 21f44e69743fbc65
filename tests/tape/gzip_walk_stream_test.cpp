// The decompressed stream a walk of a gzip volume reads: the tar's bytes exactly from one sound
// gzip member with nothing but zeros after it, and a failure for every other file, so that the
// walk is then made with libarchive, which tells what is wrong.
#include "tape/gzip_walk_stream.h"

#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "support/case_name.h"
#include "tape_fixture.h"

namespace tape::testing {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The bytes gzip-compressed as one member.
std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

struct StreamCase {
  const char* name;
  std::function<std::string(const std::string& gzip)> file;  // the volume file, from the tar's gzip
  bool sound;
};

const StreamCase kCases[] = {
    {"OneMember", [](const std::string& gzip) { return gzip; }, true},
    {"ZerosAfter", [](const std::string& gzip) { return gzip + std::string(20000, '\0'); }, true},
    {"BytesAfter", [](const std::string& gzip) { return gzip + "garbage"; }, false},
    {"TwoMembers", [](const std::string& gzip) { return gzip + gzip; }, false},
    {"TrailerCut", [](const std::string& gzip) { return gzip.substr(0, gzip.size() - 3); }, false},
    {"CutInTheMiddle", [](const std::string& gzip) { return gzip.substr(0, gzip.size() / 2); }, false},
    {"CrcWrong", [](std::string gzip) { gzip[gzip.size() - 6] ^= 1; return gzip; }, false},
    {"Empty", [](const std::string&) { return std::string(); }, false},
};

class GzipWalkStreamTest : public TapeTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(GzipWalkStreamTest, GivesTheTarOrFails) {
  std::vector<Member> members;
  for (int i = 0; i < 40; ++i) {
    members.push_back({"files/f" + std::to_string(i), std::string(30000 + i, static_cast<char>('a' + i % 26))});
  }
  WriteVolume("vol.tar", members, Format::kPax);
  const std::string tar = ReadAll("vol.tar");
  WriteAll("vol.tar.gz", GetParam().file(Gzip(tar)));

  GzipWalkStream stream;
  ASSERT_TRUE(stream.Open("vol.tar.gz"));
  std::string out;
  const unsigned char* piece = nullptr;
  std::int64_t count;
  while ((count = stream.Next(&piece)) > 0) out.append(reinterpret_cast<const char*>(piece), count);
  EXPECT_EQ(count == 0, GetParam().sound);
  if (GetParam().sound) {
    EXPECT_TRUE(out == tar);
  }
  EXPECT_EQ(stream.ReadToTheEnd(), GetParam().sound);
}

INSTANTIATE_TEST_SUITE_P(Files, GzipWalkStreamTest, ::testing::ValuesIn(kCases), testsupport::NameFromName());

}  // namespace
}  // namespace tape::testing
