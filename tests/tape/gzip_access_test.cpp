// Restores from a gzip-compressed volume through the access points its catalogue keeps: every
// member byte for byte, and the walk of the volume instead whenever the points are missing,
// stale or damaged, or the volume is not one gzip member.
#include <zlib.h>

#include <limits>
#include <random>

#include "support/case_name.h"
#include "tape/gzip_access_file.h"
#include "tape/gzip_access_points.h"
#include "tape/volume_index.h"
#include "tape_fixture.h"

namespace tape::testing {
namespace {

// Small enough that a volume of a few MiB has dozens of points.
constexpr std::int64_t kTestSpacing = 64 * 1024;

// Text that deflate codes in Huffman blocks, whose boundaries fall inside bytes.
std::string Words(std::mt19937& random, std::size_t bytes) {
  static const char* const kWords[] = {"tape ", "reel ", "door ", "night ", "volume ", "caller ", "file ", "\n"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> digit('0', '9');
  std::string text;
  while (text.size() < bytes) {
    text += kWords[pick(random)];
    text += static_cast<char>(digit(random));
  }
  text.resize(bytes);
  return text;
}

// About 3 MiB in 240 members of differing sizes.
std::vector<Member> ManyMembers() {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> size(0, 25000);
  std::vector<Member> members;
  for (int i = 0; i < 240; ++i) members.push_back({"files/f" + std::to_string(i) + ".txt", Words(random, size(random))});
  return members;
}

std::string SourceOf(const Member& member) { return "C:\\" + member.name; }

class GzipAccessTest : public TapeTest {
 protected:
  void SetUp() override { SetAccessPointSpacing(kTestSpacing); }
  void TearDown() override { SetAccessPointSpacing(previousSpacing_); }

  // Writes the volume as volume 1 and catalogues it.
  void Catalogue(const std::vector<Member>& members, Filter filter = Filter::kGzip) {
    const std::string name = filter == Filter::kGzip ? "vol.tar.gz" : "vol.tar.zst";
    WriteVolume(name, members, Format::kPax, filter);
    WriteFile("tape.cfg", "1 " + name + "\n");
    ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
  }

  static std::vector<AccessPoint> CurrentPoints() {
    VolumeStamp stamp;
    std::vector<AccessPoint> points;
    EXPECT_TRUE(StampVolume("vol.tar.gz", &stamp));
    EXPECT_TRUE(LoadCurrentAccessTable(1, stamp, &points));
    return points;
  }

  // Restores each member and compares it with what was written.
  void ExpectEachRestored(const std::vector<Member>& members, std::size_t step = 1) {
    for (std::size_t i = 0; i < members.size(); i += step) {
      const TapeRun run = Tape({"restore", SourceOf(members[i]), "out.txt", "/V=1"});
      ASSERT_EQ(run.exitCode, 0) << members[i].name << ": " << run.out;
      ASSERT_EQ(ReadFile("out.txt"), members[i].content) << members[i].name;
    }
  }

 private:
  const std::int64_t previousSpacing_ = AccessPointSpacing();
};

TEST_F(GzipAccessTest, EveryMemberIsRestoredThroughTheAccessPoints) {
  const std::vector<Member> members = ManyMembers();
  Catalogue(members);
  const std::vector<AccessPoint> points = CurrentPoints();
  ASSERT_GT(points.size(), 10u);
  EXPECT_EQ(points.front().uncompressedOffset, 0);
  // Points inside a byte are there, so that priming the decompressor with bits is exercised.
  EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const AccessPoint& p) { return p.compressedBit % 8 != 0; }));

  ExpectEachRestored(members);
}


// The spacing counts the uncompressed data: a point comes once that much has been decompressed
// since the last one (at the next deflate block), while text compresses to far fewer bytes.
TEST_F(GzipAccessTest, ThePointsAreSpacedByTheUncompressedData) {
  Catalogue(ManyMembers());
  const std::vector<AccessPoint> points = CurrentPoints();
  ASSERT_GT(points.size(), 2u);
  for (std::size_t i = 1; i < points.size(); ++i) {
    EXPECT_GE(points[i].uncompressedOffset - points[i - 1].uncompressedOffset, kTestSpacing) << i;
    EXPECT_LT((points[i].compressedBit - points[i - 1].compressedBit) / 8, kTestSpacing) << i;
  }
}

// An index listing only the middle of three members of a name: a restore through the access
// points takes that one, where a walk of the volume would stop at the first.
TEST_F(GzipAccessTest, RestoreDecompressesFromThePointBeforeTheMember) {
  std::vector<Member> members = ManyMembers();
  members.insert(members.begin(), {"x.txt", "first"});
  members.insert(members.begin() + 120, {"x.txt", "middle"});
  members.push_back({"x.txt", "last"});
  Catalogue(members);
  VolumeStamp stamp;
  VolumeIndex index;
  ASSERT_TRUE(StampVolume("vol.tar.gz", &stamp) && LoadCurrentIndex(1, stamp, &index));
  std::erase_if(index.entries, [](const IndexEntry& entry) { return entry.key != "x.txt"; });
  ASSERT_EQ(index.entries.size(), 3u);
  index.entries.erase(index.entries.begin());
  index.entries.pop_back();
  ASSERT_GT(index.entries[0].headerOffset, 10 * kTestSpacing);
  ASSERT_TRUE(SaveIndex(1, index));

  EXPECT_EQ(Tape({"restore", "X.TXT", "x.out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("x.out"), "middle");
}

TEST_F(GzipAccessTest, PointsOfAnotherVolumeAreIgnored) {
  std::vector<Member> members = ManyMembers();
  Catalogue(members);
  std::filesystem::rename("tapevol1.gzx", "old.gzx");
  members.erase(members.begin(), members.begin() + 3);  // every offset moves
  Catalogue(members);
  std::filesystem::rename("old.gzx", "tapevol1.gzx");

  ExpectEachRestored(members, 7);
}

TEST_F(GzipAccessTest, VolumeChangedSinceItsCatalogueIsWalked) {
  std::vector<Member> members = ManyMembers();
  Catalogue(members);
  members.erase(members.begin(), members.begin() + 3);
  WriteVolume("vol.tar.gz", members, Format::kPax, Filter::kGzip);

  ExpectEachRestored(members, 7);
}

// Keeps only what identifies each point, so that the build is seen to hand over one window at a time.
class PointDigests : public AccessPointSink {
 public:
  struct Digest {
    std::int64_t uncompressedOffset;
    std::int64_t compressedBit;
    unsigned long windowCrc;
  };
  bool Add(const AccessPoint& point) override {
    digests.push_back({point.uncompressedOffset, point.compressedBit,
                       crc32(0L, point.window.data(), static_cast<uInt>(point.window.size()))});
    return true;
  }
  void Clear() override {
    digests.clear();
    ++clears;
  }
  std::vector<Digest> digests;
  int clears = 0;
};

// The windows go to the sink as they are made and the file written holds each, in its place.
TEST_F(GzipAccessTest, EachWindowReachesTheSinkAndTheFileAsItIsMade) {
  Catalogue(ManyMembers());
  PointDigests sink;
  ASSERT_TRUE(BuildAccessPoints("vol.tar.gz", &sink));
  ASSERT_GT(sink.digests.size(), 10u);
  EXPECT_EQ(sink.clears, 0);
  VolumeStamp stamp;
  ASSERT_TRUE(StampVolume("vol.tar.gz", &stamp));
  for (const PointDigests::Digest& digest : sink.digests) {
    AccessPoint loaded;
    ASSERT_TRUE(LoadAccessPointBefore(1, stamp, digest.uncompressedOffset, &loaded));
    EXPECT_EQ(loaded.uncompressedOffset, digest.uncompressedOffset);
    EXPECT_EQ(loaded.compressedBit, digest.compressedBit);
    EXPECT_EQ(crc32(0L, loaded.window.data(), static_cast<uInt>(loaded.window.size())), digest.windowCrc);
  }
}

// A sink that refuses a point stops the build, which then clears it.
TEST_F(GzipAccessTest, RefusedPointStopsTheBuild) {
  WriteVolume("vol.tar.gz", ManyMembers(), Format::kPax, Filter::kGzip);
  class RefusesTheThird : public PointDigests {
    bool Add(const AccessPoint& point) override { return digests.size() < 2 && PointDigests::Add(point); }
  } sink;
  EXPECT_FALSE(BuildAccessPoints("vol.tar.gz", &sink));
  EXPECT_TRUE(sink.digests.empty());
  EXPECT_EQ(sink.clears, 1);
}

struct Damage {
  const char* what;
  void (*apply)(std::string& bytes);
};

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.what; }

class DamagedAccessFileTest : public GzipAccessTest, public ::testing::WithParamInterface<Damage> {};

// An altered window would decompress to wrong data if it were used.
TEST_P(DamagedAccessFileTest, RestoresByTheWalk) {
  const std::vector<Member> members = ManyMembers();
  Catalogue(members);
  std::string bytes = ReadFile("tapevol1.gzx");
  GetParam().apply(bytes);
  WriteFile("tapevol1.gzx", bytes);
  VolumeStamp stamp;
  AccessPoint last;
  ASSERT_TRUE(StampVolume("vol.tar.gz", &stamp));
  EXPECT_FALSE(LoadAccessPointBefore(1, stamp, std::numeric_limits<std::int64_t>::max(), &last));

  ExpectEachRestored(members);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedAccessFileTest,
    ::testing::Values(Damage{"last window altered",
                             [](std::string& b) {
                               // The newest output of the last point's window, at the end of the file.
                               for (std::size_t i = b.size() - 4096; i < b.size(); ++i) b[i] ^= 0x20;
                             }},
                      Damage{"cut short", [](std::string& b) { b.resize(b.size() * 2 / 3); }},
                      Damage{"table altered", [](std::string& b) { b[b.find('\n', 40) + 1] ^= 1; }},
                      Damage{"empty", [](std::string& b) { b.clear(); }},
                      Damage{"heading only", [](std::string& b) { b = "TAPE-GZIP-ACCESS 1\n"; }}),
    testsupport::NameFromWhat{});

// A volume of two gzip members: libarchive reads on into the second, the access points would not.
TEST_F(GzipAccessTest, VolumeOfTwoGzipMembersGetsNoPoints) {
  std::vector<Member> members = ManyMembers();
  WriteVolume("vol.tar.gz", members, Format::kPax, Filter::kGzip);
  gzFile more = gzopen("more.gz", "wb");
  const std::string zeros(1024, '\0');
  ASSERT_EQ(gzwrite(more, zeros.data(), static_cast<unsigned>(zeros.size())), static_cast<int>(zeros.size()));
  gzclose(more);
  WriteFile("vol.tar.gz", ReadFile("vol.tar.gz") + ReadFile("more.gz"));
  WriteFile("tape.cfg", "1 vol.tar.gz\n");
  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);

  EXPECT_TRUE(Exists("tapevol1.idx"));
  EXPECT_FALSE(Exists("tapevol1.gzx"));
  ExpectEachRestored(members, 7);
}

TEST_F(GzipAccessTest, ZstdVolumeIsStillWalked) {
  const std::vector<Member> members = ManyMembers();
  Catalogue(members, Filter::kZstd);
  EXPECT_TRUE(Exists("tapevol1.idx"));
  EXPECT_FALSE(Exists("tapevol1.gzx"));

  ExpectEachRestored(members, 7);
}

}  // namespace
}  // namespace tape::testing
