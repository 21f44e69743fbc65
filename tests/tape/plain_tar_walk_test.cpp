// The walk of an uncompressed tar without libarchive: it finds every member of the name in a
// plain volume of each tar format, and declines every volume that is not plain throughout, so
// that libarchive's walk says what is wrong there.
#include "tape/plain_tar_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/case_name.h"
#include "tape_fixture.h"

namespace tape::testing {
namespace {

const std::string kBig(300000, 'b');  // larger than the reads after a jump

const std::vector<Member> kMembers = {
    {"files/a.txt", "first"}, {"files/big.bin", kBig}, {"files/A.TXT", "second"}, {"other.txt", "other"}};

struct WalkCase {
  const char* name;
  std::function<void()> writeVolume;  // as vol.tar
  int found;                          // members named files/a.txt, or -1 when the walk declines
};

void PrintTo(const WalkCase& walk, std::ostream* os) { *os << walk.name; }

class PlainTarWalkTest : public TapeTest, public ::testing::WithParamInterface<WalkCase> {
 public:
  static void Volume(const std::vector<Member>& members, Format format = Format::kUstar, Filter filter = Filter::kNone) {
    WriteVolume("vol.tar", members, format, filter);
  }
  static void Bytes(const std::string& bytes) { std::ofstream("vol.tar", std::ios::binary) << bytes; }
  static std::string Bytes() {
    std::ifstream in("vol.tar", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

// Gives the ustar header at the offset another name, with the checksum to match.
void Rename(std::string& bytes, std::size_t header, const std::string& name) {
  bytes.replace(header, 100, name + std::string(100 - name.size(), '\0'));
  bytes.replace(header + 148, 8, std::string(8, ' '));
  unsigned sum = 0;
  for (std::size_t i = header; i < header + 512; ++i) sum += static_cast<unsigned char>(bytes[i]);
  char field[8];
  std::snprintf(field, sizeof field, "%06o", sum);
  bytes.replace(header + 148, 7, std::string(field, 7));
}

// The volume of the members, with its bytes then changed by the edit.
std::function<void()> Edited(const std::function<void(std::string&)>& edit, Format format = Format::kUstar) {
  return [edit, format] {
    PlainTarWalkTest::Volume(kMembers, format);
    std::string bytes = PlainTarWalkTest::Bytes();
    edit(bytes);
    PlainTarWalkTest::Bytes(bytes);
  };
}

const WalkCase kCases[] = {
    {"Ustar", [] { PlainTarWalkTest::Volume(kMembers, Format::kUstar); }, 2},
    {"Pax", [] { PlainTarWalkTest::Volume(kMembers, Format::kPax); }, 2},
    {"GnuTar", [] { PlainTarWalkTest::Volume(kMembers, Format::kGnuTar); }, 2},
    {"NoMatch", [] { PlainTarWalkTest::Volume({{"b.txt", "b"}}); }, 0},
    {"LongNames",
     [] {
       PlainTarWalkTest::Volume({{"files/" + std::string(150, 'd') + "/x", "x"}, {"files/a.txt", "a"}}, Format::kPax);
     },
     1},
    {"EndsAtAHeaderWithoutZeroBlocks",
     Edited([](std::string& bytes) { bytes.resize(bytes.find("other.txt") + 1024); }), 2},
    {"CutInsideData", Edited([](std::string& bytes) { bytes.resize(bytes.find(kBig) + 1000); }), -1},
    {"CutInsideAHeader", Edited([](std::string& bytes) { bytes.resize(bytes.find("other.txt") + 100); }), -1},
    {"DamagedHeader", Edited([](std::string& bytes) { bytes[bytes.find("files/A.TXT") + 3] = 'X'; }), -1},
    {"NameOutsideAscii", Edited([](std::string& bytes) { Rename(bytes, bytes.find("other.txt"), "\xC3\xA9t\xC3\xA9"); }),
     -1},
    {"Gzip", [] { PlainTarWalkTest::Volume(kMembers, Format::kPax, Filter::kGzip); }, -1},
    {"Zip", [] { PlainTarWalkTest::Volume(kMembers, Format::kZip); }, -1},
    {"Empty", [] { PlainTarWalkTest::Bytes(""); }, -1},
    {"OnlyZeroBlocks", [] { PlainTarWalkTest::Bytes(std::string(10240, '\0')); }, -1},
};

TEST_P(PlainTarWalkTest, FindsTheMembersOrDeclines) {
  GetParam().writeVolume();
  const std::optional<std::vector<TarMember>> found = FindInPlainTar("vol.tar", "files/a.txt");
  if (GetParam().found < 0) {
    EXPECT_FALSE(found.has_value());
    return;
  }
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), static_cast<std::size_t>(GetParam().found));
  // Each is the member at its offset, as the index would give it.
  for (const TarMember& member : *found) {
    const int fd = ::open("vol.tar", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<TarMember> there = ReadPlainTarMember(fd, member.header.headerOffset);
    ::close(fd);
    ASSERT_TRUE(there.has_value());
    EXPECT_EQ(there->header.pathname, member.header.pathname);
    EXPECT_EQ(there->dataOffset, member.dataOffset);
  }
}

INSTANTIATE_TEST_SUITE_P(Volumes, PlainTarWalkTest, ::testing::ValuesIn(kCases), testsupport::NameFromName());

}  // namespace
}  // namespace tape::testing
