// TAPE catalog: the door catalogue of a volume, and the index it keeps, which a restore uses
// while it matches the volume and ignores once the volume has changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "tape/volume_index.h"
#include "tape_fixture.h"

namespace tape::testing {
namespace {

TEST_F(TapeTest, CatalogListsRegularFilesThatFitTwelveColumns) {
  WriteVolume("vol.tar", {{"files/", "", AE_IFDIR},
                          {"files/FOO.ZIP", std::string(1234, 'f'), AE_IFREG, 0644, 1700000000},
                          {"files/averylongname.zip", "x"},
                          {"files/has space.z", "x"},
                          {"files/>OUT.TXT", "x"},
                          {"files/TWELVE12.ZIP", "12"}});
  WriteFile("tape.cfg", "3 vol.tar\n");

  const TapeRun run = Tape({"catalog", "/V=3"});

  EXPECT_EQ(run.exitCode, 0);
  std::tm local{};
  const time_t modified = 1700000000;
  localtime_r(&modified, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &local);
  EXPECT_EQ(run.out, "FOO.ZIP              1234  " + std::string(date) + "\r\nTWELVE12.ZIP            2  " +
                         std::string(date) + "\r\n");
  EXPECT_NE(run.err.find("files/averylongname.zip"), std::string::npos);
  EXPECT_NE(run.err.find("files/has space.z"), std::string::npos);
  EXPECT_NE(run.err.find("files/>OUT.TXT"), std::string::npos);  // the night run would take it for a redirection
  EXPECT_TRUE(Exists("tapevol3.idx"));
}

// /O= writes the catalogue beside the file and renames it into place only when the whole volume
// was listed: a failure leaves the catalogue callers had.
TEST_F(TapeTest, CatalogIntoAFileReplacesItOnlyWhenTheListingSucceeded) {
  WriteVolume("vol.tar", {{"files/FOO.ZIP", "foo"}});
  WriteFile("junk.tar", std::string(3000, 'j'));
  WriteFile("tape.cfg", "3 vol.tar\n4 junk.tar\n");
  std::filesystem::create_directory("door");
  const std::string listing = Tape({"catalog", "/V=3"}).out;

  const TapeRun made = Tape({"catalog", "/V=3", "/O=DOOR\\DIR3"});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_TRUE(made.out.empty());
  EXPECT_EQ(ReadFile("door/DIR3"), listing);

  const TapeRun failed = Tape({"catalog", "/V=4", "/o=door\\DIR3"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("TAPE: volume 4 (junk.tar) cannot be read"), std::string::npos) << failed.err;
  EXPECT_NE(failed.err.find("door\\DIR3 was left as it was"), std::string::npos) << failed.err;
  EXPECT_EQ(ReadFile("door/DIR3"), listing);
  EXPECT_EQ(Entries("door"), std::vector<std::string>{"DIR3"});

  const TapeRun nowhere = Tape({"catalog", "/V=3", "/O=missing\\DIR3"});
  EXPECT_EQ(nowhere.exitCode, 1);
  EXPECT_NE(nowhere.err.find("could not be written (No such file or directory); it was not made"), std::string::npos)
      << nowhere.err;

  const TapeRun neverMade = Tape({"catalog", "/V=4", "/O=door\\DIR4"});
  EXPECT_EQ(neverMade.exitCode, 1);
  EXPECT_NE(neverMade.err.find("door\\DIR4 was not made"), std::string::npos) << neverMade.err;
}

TEST_F(TapeTest, CatalogOfAnUnreadableVolumeFails) {
  WriteFile("junk.tar", std::string(3000, 'j'));
  WriteFile("tape.cfg", "3 junk.tar\n");
  const TapeRun run = Tape({"catalog", "/V=3"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("TAPE: volume 3 (junk.tar) cannot be read"), std::string::npos);
}

TEST_F(TapeTest, RestoreWithACurrentIndexSeeksStraightToTheMember) {
  WriteVolume("vol.tar", {{"x.txt", "one"}, {"x.txt", "two"}, {"x.txt", "three"}});
  WriteFile("tape.cfg", "3 vol.tar\n");
  ASSERT_EQ(Tape({"catalog", "/V=3"}).exitCode, 0);
  // An index that lists only the middle member: a restore that walked the volume would take
  // another one.
  VolumeStamp stamp;
  VolumeIndex index;
  ASSERT_TRUE(StampVolume("vol.tar", &stamp) && LoadCurrentIndex(3, stamp, &index));
  ASSERT_EQ(index.entries.size(), 3u);
  index.entries = {index.entries[1]};
  ASSERT_TRUE(SaveIndex(3, index));

  const TapeRun run = Tape({"restore", "X.TXT", "x.out", "/V=3"});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFile("x.out"), "two");
  // A member the current index does not list is missing without reading the volume.
  EXPECT_EQ(Tape({"restore", "C:\\FILES\\BAR.ZIP", "bar.zip", "/V=3"}).out, "TAPE: C:\\FILES\\BAR.ZIP is not on volume 3\n");
}

// A volume replaced by one of the same size and modification time (as cp -p or rsync -a leave it).
TEST_F(TapeTest, VolumeReplacedWithTheSameSizeAndTimeIsNoticed) {
  WriteVolume("vol.tar", {{"a.txt", "11111"}, {"b.txt", "xxxxx"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
  WriteVolume("new.tar", {{"a.txt", "22222"}, {"a.txt", "33333"}});
  struct stat old {};
  ASSERT_EQ(::stat("vol.tar", &old), 0);
  ASSERT_EQ(std::filesystem::file_size("new.tar"), static_cast<std::uintmax_t>(old.st_size));
  const timespec times[2] = {old.st_atim, old.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, "new.tar", times, 0), 0);
  std::filesystem::rename("new.tar", "vol.tar");

  const TapeRun run = Tape({"restore", "A.TXT", "a.out", "/V=1"});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFile("a.out"), "33333");
}

// An output stream that does something when the first character is written to it.
class ActOnFirstWrite : public std::streambuf {
 public:
  explicit ActOnFirstWrite(std::function<void()> action) : action_(std::move(action)) {}

 protected:
  int_type overflow(int_type c) override {
    if (action_) std::exchange(action_, nullptr)();
    return traits_type::not_eof(c);
  }

 private:
  std::function<void()> action_;
};

TEST_F(TapeTest, CatalogKeepsNoIndexOfAVolumeThatChangedWhileItRan) {
  WriteVolume("vol.tar", {{"a.txt", "old"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  ActOnFirstWrite changeVolume([] {
    WriteVolume("vol.tar", {{"a.txt", "old"}, {"new.txt", "new"}});
    const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    ::utimensat(AT_FDCWD, "vol.tar", times, 0);
  });
  std::ostream out(&changeVolume);
  std::ostringstream err;

  EXPECT_EQ(TapeMain({"catalog", "/V=1"}, out, err), 0);

  EXPECT_FALSE(Exists("tapevol1.idx")) << err.str();
  EXPECT_EQ(Tape({"restore", "NEW.TXT", "new.out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("new.out"), "new");
}

TEST_F(TapeTest, CatalogLeavesAnotherRunsTemporaryIndexAlone) {
  WriteVolume("vol.tar", {{"a.txt", "a"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  const std::string otherRun = "another catalog's index, half written";
  WriteFile("tapevol1.idx.new", otherRun);

  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);

  EXPECT_EQ(ReadFile("tapevol1.idx.new"), otherRun);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"tape.cfg", "tapevol1.idx", "tapevol1.idx.new", "vol.tar"}));
}

// The later member of a name wins for the catalogue as for a restore, also when it is not a
// regular file.
TEST_F(TapeTest, LaterMemberThatIsNotARegularFileDropsTheName) {
  const std::vector<std::vector<Member>> volumes = {
      {{"a.txt", "file"}, {"b.txt", "b"}, {"a.txt", "", AE_IFDIR}},
      {{"a.txt", "file"}, {"b.txt", "b"}, {"a.txt", "", AE_IFREG, 0640, 1700000000, "b.txt"}}};
  for (const std::vector<Member>& members : volumes) {
    SCOPED_TRACE(members.back().type == AE_IFDIR ? "directory" : "hard link");
    WriteVolume("vol.tar", members);
    WriteFile("tape.cfg", "1 vol.tar\n");
    const TapeRun catalog = Tape({"catalog", "/V=1"});
    EXPECT_EQ(catalog.out.find("a.txt"), std::string::npos) << catalog.out;
    EXPECT_NE(catalog.out.find("b.txt"), std::string::npos) << catalog.out;
    EXPECT_EQ(Tape({"restore", "A.TXT", "a.out", "/V=1"}).exitCode, 1);
  }
}

TEST_F(TapeTest, StaleIndexIsIgnored) {
  WriteVolume("vol.tar", {{"files/foo.zip", "old"}});
  WriteFile("tape.cfg", "3 vol.tar\n");
  ASSERT_EQ(Tape({"catalog", "/V=3"}).exitCode, 0);
  WriteVolume("vol.tar", {{"files/new.txt", std::string(5000, 'n')}, {"files/foo.zip", "new content"}});

  const TapeRun run = Tape({"restore", "C:\\FILES\\FOO.ZIP", "foo.zip", "/V=3"});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFile("foo.zip"), "new content");
  EXPECT_EQ(Tape({"restore", "C:\\FILES\\NEW.TXT", "new.txt", "/V=3"}).exitCode, 0);
}

// An index cut short or damaged anywhere (a full disk, a crash, an editor) is not taken for whole:
// it would name too few copies of a member and so an older one.
TEST_F(TapeTest, DamagedIndexIsIgnored) {
  WriteVolume("vol.tar", {{"dup.txt", "v1"}, {"other.txt", "o"}, {"dup.txt", "v2"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
  const std::string whole = ReadFile("tapevol1.idx");
  std::vector<std::string> damaged;
  for (std::size_t cut = 0; cut < whole.size(); ++cut) damaged.push_back(whole.substr(0, cut));
  for (std::size_t flip = 0; flip < whole.size(); ++flip) {
    std::string flipped = whole;
    flipped[flip] = static_cast<char>(flipped[flip] ^ 0x04);
    damaged.push_back(flipped);
  }
  for (const std::string& index : damaged) {
    WriteFile("tapevol1.idx", index);
    const TapeRun run = Tape({"restore", "DUP.TXT", "dup.out", "/V=1"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ASSERT_EQ(ReadFile("dup.out"), "v2") << "index: " << index;
  }
}

TEST_F(TapeTest, IndexOfACompressedVolumeStillFindsTheMember) {
  WriteVolume("vol.tar.gz", {{"a.txt", "first"}, {"b.txt", "b"}, {"a.txt", "second"}}, Format::kPax, Filter::kGzip);
  WriteFile("tape.cfg", "1 vol.tar.gz\n");
  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
  EXPECT_EQ(Tape({"restore", "A.TXT", "a.txt.out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("a.txt.out"), "second");
}

}  // namespace
}  // namespace tape::testing
