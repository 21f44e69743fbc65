// TAPE restore on real volumes: every format and filter, the matching rules, the last member
// winning, and each failure as one clear line with nothing half-written.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <streambuf>

#include "pc/program/version.h"
#include "support/case_name.h"
#include "tape_fixture.h"

namespace tape::testing {
namespace {

// The length, 70000 + 8 = 70008 bytes, is spelled out in the message the format test expects, so
// the two change together. It must also stay well above the 2048 bytes kept of the cut volume and
// the 4096-byte file size limit used below. The different ending shows up a copy that lost its
// tail.
const std::string kContent = std::string(70000, 'x') + "the end\n";

// The file name also gives the test its name, so two kinds may not share one.
struct VolumeKind {
  const char* file;
  Format format;
  Filter filter;
};

void PrintTo(const VolumeKind& kind, std::ostream* os) { *os << kind.file; }

class RestoreFormatTest : public TapeTest, public ::testing::WithParamInterface<VolumeKind> {};

// The wanted member comes second, so a restore has to get past another member's data first. The
// source is typed as a DOS path with a drive and in capitals, while the member is stored in small
// letters with slashes.
TEST_P(RestoreFormatTest, RestoresTheMemberWithItsModeAndTime) {
  WriteVolume(GetParam().file, {{"files/other.txt", "other"}, {"files/foo.zip", kContent, AE_IFREG, 0640, 1600000000}},
              GetParam().format, GetParam().filter);
  WriteFile("tape.cfg", std::string("3 ") + GetParam().file + "\n");
  // Made in small letters while the command says RESTORE, so the target's directory has to be
  // found whatever its case.
  std::filesystem::create_directory("restore");

  const TapeRun run = Tape({"restore", "C:\\FILES\\FOO.ZIP", "RESTORE\\FOO.ZIP", "/V=3"});

  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "Restored C:\\FILES\\FOO.ZIP from volume 3 to RESTORE\\FOO.ZIP (70008 bytes)\n");
  // The new file takes the case typed in the command. Hidden names are listed too, so a temporary
  // file left behind would fail here.
  ASSERT_EQ(Entries("restore"), std::vector<std::string>{"FOO.ZIP"});
  EXPECT_EQ(ReadFile("restore/FOO.ZIP"), kContent);
  struct stat info {};
  ASSERT_EQ(::stat("restore/FOO.ZIP", &info), 0);
  // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Differs from the fixture's default time of 1700000000, which files/other.txt has, so taking
  // the wrong member's time would be noticed.
  EXPECT_EQ(info.st_mtime, 1600000000);
}

INSTANTIATE_TEST_SUITE_P(Volumes, RestoreFormatTest,
                         ::testing::Values(VolumeKind{"vol.tar", Format::kUstar, Filter::kNone},
                                           VolumeKind{"vol.pax", Format::kPax, Filter::kNone},
                                           VolumeKind{"vol.gtar", Format::kGnuTar, Filter::kNone},
                                           VolumeKind{"vol.zip", Format::kZip, Filter::kNone},
                                           VolumeKind{"vol.tar.gz", Format::kPax, Filter::kGzip},
                                           VolumeKind{"vol.tar.zst", Format::kUstar, Filter::kZstd}),
                         [](const ::testing::TestParamInfo<VolumeKind>& test) {
                           // GoogleTest takes just letters, digits and underscores in these names,
                           // and the file names have dots.
                           return testsupport::CamelCaseName(test.param.file);
                         });

struct MatchCase {
  const char* member;
  const char* source;
};

void PrintTo(const MatchCase& match, std::ostream* os) { *os << match.member << " by " << match.source; }

class MatchTest : public TapeTest, public ::testing::WithParamInterface<MatchCase> {};

// The volume has a single member, so the restore succeeds just when the source and the member's
// name come to the same key.
TEST_P(MatchTest, SourceNamesTheMember) {
  WriteVolume("vol.tar", {{GetParam().member, "found"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  // The switch is in small letters here and in capitals in the other tests; both must be accepted.
  const TapeRun run = Tape({"restore", GetParam().source, "out.bin", "/v=1"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(ReadFile("out.bin"), "found");
}

// Between them the pairs differ in case, a drive letter, a leading ./ or slash, the direction of
// the slashes and a doubled slash. For example C:/files//foo.zip has to reach FILES/FOO.ZIP.
INSTANTIATE_TEST_SUITE_P(Names, MatchTest,
                         ::testing::Values(MatchCase{"files/foo.zip", "C:\\FILES\\FOO.ZIP"},
                                           MatchCase{"./Files/Foo.Zip", "c:\\files\\foo.zip"},
                                           MatchCase{"/files/foo.zip", "files/foo.zip"},
                                           MatchCase{"FILES/FOO.ZIP", "C:/files//foo.zip"},
                                           MatchCase{"foo.zip", "FOO.ZIP"},
                                           MatchCase{"deep/er/x.txt", "\\DEEP\\ER\\X.TXT"}),
                         [](const ::testing::TestParamInfo<MatchCase>& test) {
                           const MatchCase& c = test.param;
                           return testsupport::CamelCaseName(std::string(c.member) + " by " + c.source);
                         });

TEST_F(TapeTest, LaterMemberOfTheSameNameWins) {
  // a.txt and A.TXT are one name to the matching. The wanted one lies between other members, so
  // neither the first match nor the last member of the volume gives the right answer by chance.
  WriteVolume("vol.tar", {{"a.txt", "first"}, {"b.txt", "b"}, {"A.TXT", "second"}, {"c.txt", "c"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  EXPECT_EQ(Tape({"restore", "a.txt", "out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("out"), "second");
  Tape({"catalog", "/V=1"});  // now through the index
  // A new target, so that the file from the first restore cannot pass for the result of this one.
  EXPECT_EQ(Tape({"restore", "a.txt", "out2", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("out2"), "second");
}

TEST_F(TapeTest, ExistingTargetIsReplacedWhole) {
  WriteVolume("vol.tar", {{"a.txt", "new"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  // 27 bytes against the member's 3: writing over the old file without cutting it would leave its
  // tail behind.
  WriteFile("a.txt", "an older and longer content");
  // The target is typed in capitals but the file on disk is a.txt, and that is the file the
  // restore must replace.
  EXPECT_EQ(Tape({"restore", "A.TXT", "A.TXT", "/V=1"}).exitCode, 0);
  EXPECT_EQ(ReadFile("a.txt"), "new");
}

// What a power cut or a kill left of earlier restores (their temporary files, which nobody holds)
// goes with the next restore beside them; one that a running restore holds, and files that only
// look alike, stay.
TEST_F(TapeTest, TemporaryFilesThatCutsLeftAreDeleted) {
  WriteVolume("vol.tar", {{"a.txt", "new"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  std::filesystem::create_directory("restore");
  // A leading dot, .tape- and six letters or digits. The second belongs to another target, so the
  // clean-up covers the whole directory and not just the name being restored.
  const std::vector<std::string> left = {"restore/.A.TXT.tape-8Sg7zw", "restore/.OTHER.ZIP.tape-000000"};
  // The first has the right form and is saved by its lock alone, so it must stay at the front,
  // where the lock is taken. The others have five characters at the end, no leading dot, and a dot
  // among the last six.
  const std::vector<std::string> kept = {"restore/.B.TXT.tape-held01", "restore/.B.TXT.tape-short",
                                         "restore/B.TXT.tape-abcdef", "restore/.B.TXT.tape-ab.def"};
  for (const std::string& name : left) WriteFile(name, "part of a restore");
  for (const std::string& name : kept) WriteFile(name, "not ours to delete");
  const int held = ::open(kept.front().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A flock lock belongs to the open file, not to the process, so TAPE meets it even though it
  // runs in this same process. It has to be held until the restore has returned.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  EXPECT_EQ(Tape({"restore", "A.TXT", "RESTORE\\A.TXT", "/V=1"}).exitCode, 0);
  ::close(held);

  EXPECT_EQ(ReadFile("restore/A.TXT"), "new");
  for (const std::string& name : left) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

struct FailureCase {
  const char* what;
  std::vector<std::string> arguments;
  const char* message;
};

void PrintTo(const FailureCase& failure, std::ostream* os) { *os << failure.what; }

class RestoreFailureTest : public TapeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RestoreFailureTest, OneClearLineNonZeroExitNothingWritten) {
  WriteVolume("vol.tar", {{"files/foo.zip", kContent}, {"files/dir", "", AE_IFDIR}});
  // The first member's header fits in these 2048 bytes but its 70008 bytes of data do not, so the
  // archive is recognised and then ends too early.
  std::string truncated = ReadFile("vol.tar").substr(0, 2048);
  WriteFile("cut.tar", truncated);
  WriteFile("junk.tar", std::string(5000, 'j'));
  // Volume 4 names a file that is not created, and volume 9 is left out for the unlisted case.
  // Comments may fill a line or follow an entry.
  WriteFile("tape.cfg", "# volumes\n3 vol.tar  # the good one\n4 missing.tar\n5 cut.tar\n6 junk.tar\n");
  std::filesystem::create_directory("restore");

  const TapeRun run = Tape(GetParam().arguments);

  EXPECT_EQ(run.exitCode, 1);
  // The whole output is compared, so a second line or a missing newline fails as well.
  EXPECT_EQ(run.out, std::string(GetParam().message) + "\n");
  EXPECT_TRUE(Entries("restore").empty());
}

// The reasons after "cannot be read:" are libarchive's own words, so these two messages depend on
// the library's text.
INSTANTIATE_TEST_SUITE_P(
    Failures, RestoreFailureTest,
    ::testing::Values(
        FailureCase{"missing member", {"restore", "C:\\FILES\\BAR.ZIP", "restore\\BAR.ZIP", "/V=3"},
                    "TAPE: C:\\FILES\\BAR.ZIP is not on volume 3"},
        FailureCase{"volume not listed", {"restore", "C:\\FILES\\FOO.ZIP", "restore\\FOO.ZIP", "/V=9"},
                    "TAPE: volume 9 is not listed in tape.cfg"},
        FailureCase{"volume file missing", {"restore", "C:\\FILES\\FOO.ZIP", "restore\\FOO.ZIP", "/V=4"},
                    "TAPE: volume 4 (missing.tar) does not exist"},
        FailureCase{"volume cut short", {"restore", "C:\\FILES\\FOO.ZIP", "restore\\FOO.ZIP", "/V=5"},
                    "TAPE: volume 5 (cut.tar) cannot be read: Truncated tar archive"},
        FailureCase{"not an archive", {"restore", "C:\\FILES\\FOO.ZIP", "restore\\FOO.ZIP", "/V=6"},
                    "TAPE: volume 6 (junk.tar) cannot be read: Unrecognized archive format"},
        FailureCase{"target directory missing", {"restore", "C:\\FILES\\FOO.ZIP", "C:\\NOWHERE\\FOO.ZIP", "/V=3"},
                    "TAPE: the directory of C:\\NOWHERE\\FOO.ZIP does not exist"},
        FailureCase{"member is a directory", {"restore", "C:\\FILES\\DIR", "restore\\DIR", "/V=3"},
                    "TAPE: C:\\FILES\\DIR on volume 3 is not a regular file"}),
    testsupport::NameFromWhat{});

// Limits the size of the files this process writes while it lives (writes past it fail with EFBIG).
class FileSizeLimit {
 public:
  // SIGXFSZ would by default end the process at the first write past the limit. It is ignored
  // before the limit is lowered, so that the write returns an error instead.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is kept as it was; a process without privileges could not raise it again
    // afterwards.
    const rlimit limit{bytes, previous_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes back before the signal does, the reverse of the constructor, so that no write
  // meets the low limit with the old handler in place.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  // A copy would put the old limit and handler back a second time, perhaps while another limit is
  // in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousSignal_)(int) = nullptr;
};

// A target that cannot be written is the target's fault, not the volume's, walked or indexed.
TEST_F(TapeTest, TargetThatCannotBeWrittenIsReportedAsSuch) {
  WriteVolume("vol.tar", {{"files/foo.zip", kContent}});
  WriteFile("tape.cfg", "3 vol.tar\n");
  std::filesystem::create_directory("restore");
  // The order matters: the first pass needs a volume without an index, and the second makes one,
  // outside the limit.
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "walked");
    if (indexed) {
      ASSERT_EQ(Tape({"catalog", "/V=3"}).exitCode, 0);
    }
    TapeRun run;
    {
      // The limit holds for the whole process, so the block ends before the checks. 4096 bytes are
      // far fewer than the 70008 to be written.
      FileSizeLimit limit(4096);
      run = Tape({"restore", "C:\\FILES\\FOO.ZIP", "restore\\FOO.ZIP", "/V=3"});
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "TAPE: cannot write restore\\FOO.ZIP: File too large\n");
    EXPECT_TRUE(Entries("restore").empty());
  }
}

TEST_F(TapeTest, EachRestoreIsRecordedInTheHistory) {
  WriteVolume("vol.tar", {{"a.txt", "12345"}});
  WriteFile("tape.cfg", "2 vol.tar\n");
  Tape({"restore", "A.TXT", "x.txt", "/V=2"});
  Tape({"restore", "B.TXT", "y.txt", "/V=2"});
  const std::string history = ReadFile("tapehist.log");
  const std::size_t lineEnd = history.find('\n');
  ASSERT_NE(lineEnd, std::string::npos);
  const std::string first = history.substr(0, lineEnd);
  // The fields are separated by tabs: volume, source, target, bytes written and outcome. What
  // comes before the volume is left unchecked.
  EXPECT_TRUE(first.ends_with("\t2\tA.TXT\tx.txt\t5\trestored")) << first;
  // A failed restore is recorded too, with 0 bytes and its message as the outcome.
  EXPECT_TRUE(history.substr(lineEnd + 1).ends_with("\t2\tB.TXT\ty.txt\t0\tTAPE: B.TXT is not on volume 2\n"))
      << history;
}

// A restore whose records cannot be written (a full disk) still counts: exit code 3, and stderr and
// the system log say which record and why. A failed restore keeps its own exit code.
TEST_F(TapeTest, ARestoreWhoseHistoryCannotBeWrittenEndsWithThree) {
  WriteVolume("vol.tar", {{"a.txt", "12345"}});
  WriteFile("tape.cfg", "2 vol.tar\n");
  // A directory in the way fails for root as well, which taking away permissions would not.
  std::filesystem::create_directory("tapehist.log");  // no file can be opened by that name

  const TapeRun restored = Tape({"restore", "A.TXT", "x.txt", "/V=2"});
  EXPECT_EQ(restored.exitCode, 3);
  EXPECT_EQ(ReadFile("x.txt"), "12345");
  EXPECT_EQ(restored.err, "TAPE: tapehist.log could not be written (Is a directory)\n");
  EXPECT_TRUE(restored.out.ends_with("TAPE: tapehist.log could not be written (Is a directory)\n")) << restored.out;
  EXPECT_EQ(logged_, (std::vector<std::string>{"TAPE: tapehist.log could not be written (Is a directory)"}));

  // The history still cannot be written, but the missing member's 1 takes precedence over 3.
  EXPECT_EQ(Tape({"restore", "B.TXT", "y.txt", "/V=2"}).exitCode, 1);
}

// The output that cannot take the restore's line, as TLOG.LOG on a full disk.
class FullDiskBuffer : public std::streambuf {
 protected:
  // The buffer has no space of its own, so the first character already comes here. Returning eof
  // makes the stream go bad, and errno supplies the reason that the message on stderr gives.
  int overflow(int) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
};

TEST_F(TapeTest, ARestoreWhoseOutputCannotBeWrittenEndsWithThree) {
  WriteVolume("vol.tar", {{"a.txt", "12345"}});
  WriteFile("tape.cfg", "2 vol.tar\n");
  FullDiskBuffer full;
  std::ostream out(&full);
  std::ostringstream err;

  // Called directly, since the fixture's Tape() writes to string streams, which would take the
  // line.
  EXPECT_EQ(TapeMain({"restore", "A.TXT", "x.txt", "/V=2"}, out, err), 3);

  EXPECT_EQ(ReadFile("x.txt"), "12345");
  EXPECT_EQ(err.str(), "TAPE: its output (standard output) could not be written (No space left on device)\n");
  // The history still says restored: the file is in place, and the lost output line changes just
  // the exit code.
  EXPECT_TRUE(ReadFile("tapehist.log").ends_with("\trestored\n"));
}

TEST_F(TapeTest, CommandLineErrorsAndHelp) {
  // In turn: a target missing, one name too many, no volume, an unknown command and no arguments.
  // Usage errors give 2, apart from the 1 of a failed restore.
  EXPECT_EQ(Tape({"restore", "A.TXT", "/V=1"}).exitCode, 2);
  EXPECT_EQ(Tape({"restore", "A.TXT", "B", "C", "/V=1"}).exitCode, 2);
  EXPECT_EQ(Tape({"restore", "A.TXT", "B"}).exitCode, 2);
  EXPECT_EQ(Tape({"erase", "/V=1"}).exitCode, 2);
  EXPECT_EQ(Tape({}).exitCode, 2);
  const TapeRun help = Tape({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("TAPE restore SOURCE TARGET /V=n"), std::string::npos);
}

// --help and --version answer and do nothing else: no history, no index, whatever follows them.
TEST_F(TapeTest, HelpAndVersionAnswerWithoutDoingAnything) {
  WriteVolume("vol.tar", {{"a.txt", "a"}});
  WriteFile("tape.cfg", "1 vol.tar\n");
  const TapeRun version = Tape({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "TAPE " + std::string(pc::kProductVersion) + "\n");
  // Without --help this would write an index, and the next command would write a.out and a history
  // line; the listing below would show any of them.
  EXPECT_EQ(Tape({"--help", "catalog", "/V=1"}).exitCode, 0);
  EXPECT_EQ(Tape({"--version", "restore", "A.TXT", "a.out", "/V=1"}).exitCode, 0);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"tape.cfg", "vol.tar"}));
}

}  // namespace
}  // namespace tape::testing
