// TAPE catalog: the door catalogue of a volume, and the index it keeps, which a restore uses
// while it matches the volume and ignores once the volume has changed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tape_fixture.h"

namespace tape::testing {
namespace {

TEST_F(TapeTest, CatalogListsRegularFilesThatFitTwelveColumns) {
  WriteVolume("vol.tar", {{"files/", "", AE_IFDIR},
                          {"files/FOO.ZIP", std::string(1234, 'f'), AE_IFREG, 0644, 1700000000},
                          {"files/averylongname.zip", "x"},
                          {"files/has space.z", "x"},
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
  EXPECT_TRUE(Exists("tapevol3.idx"));
}

TEST_F(TapeTest, CatalogOfAnUnreadableVolumeFails) {
  WriteFile("junk.tar", std::string(3000, 'j'));
  WriteFile("tape.cfg", "3 junk.tar\n");
  const TapeRun run = Tape({"catalog", "/V=3"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("TAPE: volume 3 (junk.tar) cannot be read"), std::string::npos);
}

// Spoils the volume's first header in place, keeping its size and time: only a restore that
// seeks straight to a later member still succeeds.
void SpoilFirstHeaderKeepingStamp(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string junk(512, 'j');
  ASSERT_EQ(::pwrite(fd, junk.data(), junk.size(), 0), 512);
  ::close(fd);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(TapeTest, RestoreWithACurrentIndexSeeksStraightToTheMember) {
  WriteVolume("vol.tar", {{"first.txt", "first"}, {"files/foo.zip", "foo"}});
  WriteFile("tape.cfg", "3 vol.tar\n");
  ASSERT_EQ(Tape({"catalog", "/V=3"}).exitCode, 0);
  SpoilFirstHeaderKeepingStamp("vol.tar");

  const TapeRun run = Tape({"restore", "C:\\FILES\\FOO.ZIP", "foo.zip", "/V=3"});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFile("foo.zip"), "foo");
  // A member the current index does not list is missing without reading the volume.
  EXPECT_EQ(Tape({"restore", "C:\\FILES\\BAR.ZIP", "bar.zip", "/V=3"}).out, "TAPE: C:\\FILES\\BAR.ZIP is not on volume 3\n");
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

TEST_F(TapeTest, IndexOfACompressedVolumeStillFindsTheMember) {
  WriteVolume("vol.tar.gz", {{"a.txt", "first"}, {"b.txt", "b"}, {"a.txt", "second"}}, Format::kPax, Filter::kGzip);
  WriteFile("tape.cfg", "1 vol.tar.gz\n");
  ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
  EXPECT_EQ(Tape({"restore", "A.TXT", "a.txt.out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("a.txt.out"), "second");
}

}  // namespace
}  // namespace tape::testing
