// Members that would reach outside the restore's target (names with .. or a leading /, links,
// device nodes, a target that is itself a link): nothing is ever written outside the target, and
// what is refused goes to the system log. Each case is tried walked and through the index.
#include "tape_fixture.h"

namespace tape::testing {
namespace {

struct UnsafeCase {
  const char* what;
  std::vector<Member> members;  // "OUTSIDE" in a name stands for the test's outside directory
  const char* source;
  bool restored;                // else refused, and logged
  const char* content;          // what the target holds when restored
};

void PrintTo(const UnsafeCase& unsafe, std::ostream* os) { *os << unsafe.what; }

class UnsafeMemberTest : public TapeTest, public ::testing::WithParamInterface<UnsafeCase> {
 protected:
  // A name with the outside directory's real path put in.
  std::string Placed(std::string text) const {
    if (const std::size_t at = text.find("OUTSIDE/"); at != std::string::npos) {
      text.replace(at, 7, (directory_.Path() / "outside").string());
    }
    return text;
  }

  std::vector<Member> Members() const {
    std::vector<Member> members = GetParam().members;
    for (Member& member : members) {
      for (std::string* text : {&member.name, &member.symlink, &member.hardlink}) *text = Placed(*text);
    }
    return members;
  }

  // Every file under the outside directory with its bytes, links as their targets.
  std::map<std::string, std::string> Outside() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory_.Path() / "outside")) {
      const std::string path = entry.path().string();
      files[path] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string()
                                       : entry.is_regular_file() ? ReadFileAt(path) : "(other)";
    }
    return files;
  }

  static std::string ReadFileAt(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_P(UnsafeMemberTest, NothingIsWrittenOutsideTheTarget) {
  WriteFile("outside/secret", "the sysop's own file");
  std::filesystem::create_directories("node/RESTORED");
  std::filesystem::current_path("node");
  WriteVolume("vol.tar", Members(), Format::kPax);
  WriteFile("node/tape.cfg", "1 vol.tar\n");
  const std::map<std::string, std::string> before = Outside();

  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "through the index" : "walked");
    if (indexed) {
      ASSERT_EQ(Tape({"catalog", "/V=1"}).exitCode, 0);
    }
    logged_.clear();
    std::filesystem::remove_all("RESTORED");
    std::filesystem::create_directory("RESTORED");

    const TapeRun run = Tape({"restore", Placed(GetParam().source), "RESTORED\\T.TXT", "/V=1"});

    EXPECT_EQ(Outside(), before);
    if (GetParam().restored) {
      EXPECT_EQ(run.exitCode, 0) << run.out;
      EXPECT_EQ(Entries("RESTORED"), std::vector<std::string>{"T.TXT"});
      EXPECT_FALSE(std::filesystem::is_symlink("RESTORED/T.TXT"));
      EXPECT_EQ(ReadFileAt("RESTORED/T.TXT"), GetParam().content);
    } else {
      EXPECT_EQ(run.exitCode, 1) << run.out;
      EXPECT_TRUE(Entries("RESTORED").empty());
      ASSERT_EQ(logged_.size(), 1u) << run.out;
      EXPECT_TRUE(logged_[0].starts_with("TAPE: refused to restore ")) << logged_[0];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Members, UnsafeMemberTest,
    ::testing::Values(
        UnsafeCase{"DotDotName", {{"../outside/secret", "overwritten"}}, "..\\OUTSIDE\\SECRET", false, ""},
        UnsafeCase{"DotDotInside", {{"files/../../outside/secret", "overwritten"}}, "FILES\\..\\..\\OUTSIDE\\SECRET",
                   false, ""},
        UnsafeCase{"AbsoluteName", {{"OUTSIDE/new.txt", "into the target"}}, "OUTSIDE/new.txt", true,
                   "into the target"},
        UnsafeCase{"SymlinkOut", {{"files/t.txt", "", AE_IFLNK, 0777, 1700000000, "", "OUTSIDE/secret"}},
                   "FILES\\T.TXT", false, ""},
        UnsafeCase{"SymlinkThenFile",
                   {{"files/t.txt", "", AE_IFLNK, 0777, 1700000000, "", "OUTSIDE/secret"}, {"files/t.txt", "payload"}},
                   "FILES\\T.TXT", true, "payload"},
        UnsafeCase{"HardLinkOut", {{"files/t.txt", "", AE_IFREG, 0644, 1700000000, "../outside/secret"}},
                   "FILES\\T.TXT", false, ""},
        UnsafeCase{"DeviceNode", {{"files/t.txt", "", AE_IFCHR, 0666}}, "FILES\\T.TXT", false, ""}),
    [](const ::testing::TestParamInfo<UnsafeCase>& param) { return std::string(param.param.what); });

// A target that is a symbolic link is replaced by the restored file; what it pointed to is untouched.
TEST_F(TapeTest, TargetThatIsASymlinkIsReplacedNotFollowed) {
  WriteFile("outside/secret", "the sysop's own file");
  std::filesystem::create_directory("restore");
  std::filesystem::create_symlink(directory_.Path() / "outside/secret", "restore/T.TXT");
  WriteVolume("vol.tar", {{"t.txt", "restored"}});
  WriteFile("tape.cfg", "1 vol.tar\n");

  EXPECT_EQ(Tape({"restore", "T.TXT", "restore\\T.TXT", "/V=1"}).exitCode, 0);

  EXPECT_EQ(ReadFile("outside/secret"), "the sysop's own file");
  EXPECT_FALSE(std::filesystem::is_symlink("restore/T.TXT"));
  EXPECT_EQ(ReadFile("restore/T.TXT"), "restored");
}

}  // namespace
}  // namespace tape::testing
