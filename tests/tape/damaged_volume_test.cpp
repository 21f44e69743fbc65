// Volumes that lie or are damaged: a restore never leaves a member half restored, takes what is
// whole before the damage, and says where the damage is; the catalogue lists what is whole before
// it, says so, and keeps no index.
#include <random>

#include "tape_fixture.h"

namespace tape::testing {
namespace {

// A zip whose only member's header claims 1,868,983,913 bytes where one follows.
TEST_F(TapeTest, ZipThatLiesAboutItsSizeRestoresNothing) {
  WriteFile("lie.zip", FixtureBytes("damaged_volume_test/zip-size-lie.zip"));
  WriteFile("tape.cfg", "1 lie.zip\n");
  std::filesystem::create_directory("restore");

  const TapeRun run = Tape({"restore", "FOO.TXT", "restore\\FOO.TXT", "/V=1"});

  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.starts_with("TAPE: volume 1 (lie.zip) cannot be read: ")) << run.out;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  EXPECT_TRUE(Entries("restore").empty());
  EXPECT_EQ(ReadFile("tapehist.log").find("\trestored"), std::string::npos);
}

// Letters that gzip cannot shrink much, so that a cut through a compressed volume falls where
// its share of the volume says.
std::string Letters(unsigned seed, std::size_t bytes) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::string text(bytes, ' ');
  for (char& c : text) c = static_cast<char>(letter(random));
  return text;
}

const std::string kA = Letters(1, 40000), kB = Letters(2, 40000), kC = Letters(3, 40000);

// Three members, the volume cut inside the data of the third.
class CutVolumeTest : public TapeTest {
 protected:
  void SetUp() override {
    WriteVolume("whole.tar", {{"a.txt", kA}, {"b.txt", kB}, {"c.txt", kC}}, Format::kUstar);
    const std::string whole = ReadFile("whole.tar");
    const std::size_t cData = whole.find(kC);
    ASSERT_NE(cData, std::string::npos);
    WriteFile("cut.tar", whole.substr(0, cData + 1000));
    WriteVolume("whole.tar.gz", {{"a.txt", kA}, {"b.txt", kB}, {"c.txt", kC}}, Format::kUstar, Filter::kGzip);
    const std::string gzip = ReadFile("whole.tar.gz");
    WriteFile("cut.tar.gz", gzip.substr(0, gzip.size() * 2 / 3));
    WriteFile("tape.cfg", "1 cut.tar\n2 cut.tar.gz\n");
    std::filesystem::create_directory("restore");
  }
};

TEST_F(CutVolumeTest, MemberBeforeTheDamageIsRestoredAndTheDamageSaid) {
  for (const char* volume : {"/V=1", "/V=2"}) {
    SCOPED_TRACE(volume);
    const TapeRun run = Tape({"restore", "A.TXT", "restore\\A.TXT", volume});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(run.out.starts_with("Restored A.TXT from volume")) << run.out;
    EXPECT_NE(run.out.find("; the volume is damaged after it: "), std::string::npos) << run.out;
    EXPECT_EQ(ReadFile("restore/A.TXT"), kA);
  }
  EXPECT_FALSE(logged_.empty());
}

TEST_F(CutVolumeTest, MemberCutByTheDamageIsNotRestoredHalf) {
  const TapeRun run = Tape({"restore", "C.TXT", "restore\\C.TXT", "/V=1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.starts_with("TAPE: volume 1 (cut.tar) cannot be read: ")) << run.out;
  EXPECT_TRUE(Entries("restore").empty());
}

TEST_F(CutVolumeTest, MemberMissingBeforeTheDamageIsReportedWithIt) {
  const TapeRun run = Tape({"restore", "D.TXT", "restore\\D.TXT", "/V=1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.starts_with("TAPE: D.TXT is not in what can be read of volume 1 (cut.tar), damaged after b.txt: "))
      << run.out;
  EXPECT_TRUE(Entries("restore").empty());
}

// The gzip volume (cut inside b.txt's data, where the compressed bytes put 2/3 of them) is
// catalogued from one decompression that also finds its access points: the damage is told once,
// as libarchive reads it, and each member before it listed once.
TEST_F(CutVolumeTest, CatalogueListsWhatIsWholeBeforeTheDamageAndKeepsNoIndex) {
  struct Case {
    std::string volume;
    std::string listed;  // the names at the start of the lines
    std::string lastWhole;
  };
  for (const Case& c : {Case{"1 (cut.tar)", "a.txt b.txt ", "b.txt"}, Case{"2 (cut.tar.gz)", "a.txt ", "a.txt"}}) {
    SCOPED_TRACE(c.volume);
    const std::string number = c.volume.substr(0, 1);
    const TapeRun run = Tape({"catalog", "/V=" + number});
    EXPECT_EQ(run.exitCode, 1);
    std::istringstream lines(run.out);
    std::string names, line;
    while (std::getline(lines, line)) names += line.substr(0, line.find(' ')) + ' ';
    EXPECT_EQ(names, c.listed) << run.out;
    EXPECT_TRUE(run.err.starts_with("TAPE: volume " + c.volume + " is damaged after " + c.lastWhole + " (")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(Exists("tapevol" + number + ".idx"));
    EXPECT_FALSE(Exists("tapevol" + number + ".gzx"));
  }
}

// A damaged header in the middle: what comes after it is not guessed at.
TEST_F(TapeTest, DamagedHeaderEndsTheWalk) {
  WriteVolume("vol.tar", {{"a.txt", kA}, {"b.txt", kB}, {"c.txt", kC}}, Format::kUstar);
  std::string bytes = ReadFile("vol.tar");
  const std::size_t bHeader = bytes.find("b.txt");
  bytes.replace(bHeader, 100, std::string(100, 'X'));
  WriteFile("vol.tar", bytes);
  WriteFile("tape.cfg", "1 vol.tar\n");

  const TapeRun c = Tape({"restore", "C.TXT", "c.out", "/V=1"});
  EXPECT_EQ(c.exitCode, 1);
  EXPECT_NE(c.out.find("damaged after a.txt"), std::string::npos) << c.out;
  EXPECT_FALSE(Exists("c.out"));
  EXPECT_EQ(Tape({"restore", "A.TXT", "a.out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("a.out"), kA);
}

// A zip member whose data no longer matches its CRC.
TEST_F(TapeTest, ZipMemberThatFailsItsCheckIsNotRestored) {
  WriteVolume("vol.zip", {{"a.txt", kA}, {"b.txt", std::string(20000, 'q') + "end"}}, Format::kZip);
  std::string bytes = ReadFile("vol.zip");
  const std::size_t bName = bytes.find("b.txt");
  ASSERT_NE(bName, std::string::npos);
  bytes[bName + 40] = static_cast<char>(bytes[bName + 40] ^ 0x10);  // inside its compressed data
  WriteFile("vol.zip", bytes);
  WriteFile("tape.cfg", "1 vol.zip\n");

  const TapeRun run = Tape({"restore", "B.TXT", "b.out", "/V=1"});

  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_TRUE(run.out.starts_with("TAPE: volume 1 (vol.zip) cannot be read: ")) << run.out;
  EXPECT_FALSE(Exists("b.out"));
}

}  // namespace
}  // namespace tape::testing
