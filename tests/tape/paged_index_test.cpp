// The paged index: a key found by reading a few pages, whatever the size of the volume; a page
// damaged where the search reads makes the index not current rather than wrong; and the tar
// headers an indexed restore reads without libarchive.
#include <fcntl.h>
#include <unistd.h>

#include <map>

#include "tape/member_name.h"
#include "tape/tar_header.h"
#include "tape/volume_index.h"
#include "tape_fixture.h"

namespace tape::testing {
namespace {

// An index of many keys, some long enough to need a page of their own, some given several times.
VolumeIndex ManyKeys() {
  VolumeIndex index;
  index.stamp = VolumeStamp{"vol.tar", 123456, 1700000000, 5, 42, 1700000001, 6};
  index.direct = true;
  for (int i = 0; i < 20000; ++i) {
    std::string key = "files/" + std::to_string(i * 7919 % 20000) + ".bin";
    if (i % 1000 == 0) key += std::string(static_cast<std::size_t>(i % 7000), 'L');
    index.entries.push_back(IndexEntry{std::int64_t{i} * 1024, key});
    if (i % 3 == 0) index.entries.push_back(IndexEntry{std::int64_t{i} * 1024 + 512, key});
  }
  return index;
}

// What the index should say of every eleventh key (enough to read every page several times),
// and of every long one: its last offset and how many members have it.
std::map<std::string, IndexAnswer> Expected(const VolumeIndex& index) {
  std::map<std::string, IndexAnswer> answers;
  for (const IndexEntry& entry : index.entries) {
    IndexAnswer& answer = answers[entry.key];
    answer.direct = index.direct;
    answer.lastHeaderOffset = entry.headerOffset;
    ++answer.occurrences;
  }
  std::map<std::string, IndexAnswer> sample;
  std::size_t i = 0;
  for (const auto& [key, answer] : answers) {
    if (i++ % 11 == 0 || key.size() > 100) sample.emplace(key, answer);
  }
  return sample;
}

TEST_F(TapeTest, EveryKeyIsFoundInAPagedIndex) {
  const VolumeIndex index = ManyKeys();
  ASSERT_TRUE(SaveIndex(1, index));
  EXPECT_GT(std::filesystem::file_size("tapevol1.idx"), 100u * 4096);  // many pages

  for (const auto& [key, expected] : Expected(index)) {
    const std::optional<IndexAnswer> answer = LookUpInIndex(1, index.stamp, key);
    ASSERT_TRUE(answer) << key;
    ASSERT_EQ(answer->occurrences, expected.occurrences) << key;
    ASSERT_EQ(answer->lastHeaderOffset, expected.lastHeaderOffset) << key;
    ASSERT_TRUE(answer->direct);
  }
  for (const std::string absent : {"", "a", "files/", "files/5.bin.x", "zzz"}) {
    const std::optional<IndexAnswer> answer = LookUpInIndex(1, index.stamp, absent);
    ASSERT_TRUE(answer) << absent;
    EXPECT_EQ(answer->occurrences, 0) << absent;
  }
  VolumeStamp other = index.stamp;
  other.changedNanoseconds++;
  EXPECT_FALSE(LookUpInIndex(1, other, "files/0.bin"));

  VolumeIndex loaded;
  ASSERT_TRUE(LoadCurrentIndex(1, index.stamp, &loaded));
  EXPECT_EQ(loaded.entries.size(), index.entries.size());
}

// Any byte of a page changed: a search that reads that page finds the index not current, and
// no search gives a wrong answer.
TEST_F(TapeTest, DamagedPageIsNeverBelieved) {
  const VolumeIndex index = ManyKeys();
  ASSERT_TRUE(SaveIndex(1, index));
  const std::string whole = ReadFile("tapevol1.idx");
  const std::map<std::string, IndexAnswer> expected = Expected(index);
  for (const std::size_t at : {whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
    std::string damaged = whole;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
    WriteFile("tapevol1.idx", damaged);
    int notCurrent = 0;
    for (const auto& [key, answer] : expected) {
      const std::optional<IndexAnswer> found = LookUpInIndex(1, index.stamp, key);
      if (!found) {
        ++notCurrent;
        continue;
      }
      ASSERT_EQ(found->occurrences, answer.occurrences) << key;
      ASSERT_EQ(found->lastHeaderOffset, answer.lastHeaderOffset) << key;
    }
    EXPECT_GT(notCurrent, 0) << "damage at " << at;
    VolumeIndex loaded;
    EXPECT_FALSE(LoadCurrentIndex(1, index.stamp, &loaded));
  }
}

struct HeaderCase {
  const char* what;
  Format format;
  std::string name;
  mode_t type;
};

void PrintTo(const HeaderCase& header, std::ostream* os) { *os << header.what; }

class PlainTarHeaderTest : public TapeTest, public ::testing::WithParamInterface<HeaderCase> {};

// Each member's headers, read without libarchive at the offsets the catalogue kept, give what
// libarchive gave: the name, type, size, mode, time and where the data lies.
TEST_P(PlainTarHeaderTest, ReadsWhatLibarchiveWrote) {
  const std::string content = "the member's own bytes";
  std::vector<Member> members = {{"first.txt", "1"},
                                 {GetParam().name, GetParam().type == AE_IFREG ? content : "", GetParam().type, 0751,
                                  1650000000},
                                 {"last.txt", "3"}};
  if (GetParam().type == AE_IFLNK) members[1].symlink = "first.txt";
  WriteVolume("vol.tar", members, GetParam().format);
  WriteFile("tape.cfg", "1 vol.tar\n");
  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
  VolumeStamp stamp;
  ASSERT_TRUE(StampVolume("vol.tar", &stamp));
  const std::optional<IndexAnswer> answer = LookUpInIndex(1, stamp, MatchKey(GetParam().name));
  ASSERT_TRUE(answer && answer->occurrences == 1 && answer->direct);

  const int fd = ::open("vol.tar", O_RDONLY);
  const std::optional<TarMember> member = ReadPlainTarMember(fd, answer->lastHeaderOffset);
  ASSERT_TRUE(member);
  const MemberHeader& header = member->header;
  EXPECT_EQ(header.pathname, GetParam().name);
  EXPECT_EQ(header.permissions, 0751u);
  EXPECT_EQ(header.modified.tv_sec, 1650000000);
  if (GetParam().type == AE_IFREG) {
    EXPECT_EQ(header.type, MemberType::kRegular);
    ASSERT_EQ(header.size, static_cast<std::int64_t>(content.size()));
    std::string data(content.size(), '\0');
    ASSERT_EQ(::pread(fd, data.data(), data.size(), member->dataOffset), static_cast<ssize_t>(data.size()));
    EXPECT_EQ(data, content);
    EXPECT_EQ(Tape({"restore", GetParam().name, "out", "/V=1"}).exitCode, 0);
    EXPECT_EQ(ReadFile("out"), content);
  } else {
    EXPECT_EQ(header.type, MemberType::kSymlink);
    EXPECT_EQ(header.linkTarget, "first.txt");
  }
  ::close(fd);
  // A header that is not one (its checksum broken) is left to libarchive.
  std::string bytes = ReadFile("vol.tar");
  bytes[static_cast<std::size_t>(answer->lastHeaderOffset) + 148] ^= 0x01;
  WriteFile("broken.tar", bytes);
  const int broken = ::open("broken.tar", O_RDONLY);
  EXPECT_FALSE(ReadPlainTarMember(broken, answer->lastHeaderOffset));
  ::close(broken);
}

const std::string kLongName = "files/" + std::string(120, 'n') + "/" + std::string(90, 'm') + ".txt";

INSTANTIATE_TEST_SUITE_P(
    Headers, PlainTarHeaderTest,
    ::testing::Values(HeaderCase{"Ustar", Format::kUstar, "files/short.txt", AE_IFREG},
                      HeaderCase{"UstarPrefix", Format::kUstar, "files/" + std::string(80, 'p') + "/x.txt", AE_IFREG},
                      HeaderCase{"PaxLongName", Format::kPax, kLongName, AE_IFREG},
                      HeaderCase{"GnuLongName", Format::kGnuTar, kLongName, AE_IFREG},
                      HeaderCase{"PaxSymlink", Format::kPax, "files/link", AE_IFLNK}),
    [](const ::testing::TestParamInfo<HeaderCase>& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace tape::testing
