#pragma once
// A fresh working directory with volumes the test writes with libarchive, and TAPE run in it.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/log/system_log.h"
#include "support/temp_directory.h"
#include "tape/tape.h"

namespace tape::testing {

struct Member {
  std::string name;
  std::string content;
  mode_t type = AE_IFREG;
  mode_t permissions = 0640;
  time_t modified = 1700000000;
  std::string hardlink{};  // the earlier member this one is a hard link to, if any
  std::string symlink{};   // what a symbolic link points to
};

enum class Format { kUstar, kPax, kGnuTar, kZip };
enum class Filter { kNone, kGzip, kZstd };

struct TapeRun {
  int exitCode = 0;
  std::string out;
  std::string err;
};

class TapeTest : public ::testing::Test {
 protected:
  TapeTest() {
    pc::SetSystemLog([this](pc::LogPriority, std::string_view message) { logged_.emplace_back(message); });
  }
  ~TapeTest() override { pc::SetSystemLog(nullptr); }

  // Writes a volume file of the members.
  static void WriteVolume(const std::string& path, const std::vector<Member>& members, Format format = Format::kPax,
                          Filter filter = Filter::kNone) {
    archive* a = archive_write_new();
    switch (format) {
      case Format::kUstar: archive_write_set_format_ustar(a); break;
      case Format::kPax: archive_write_set_format_pax_restricted(a); break;
      case Format::kGnuTar: archive_write_set_format_gnutar(a); break;
      case Format::kZip: archive_write_set_format_zip(a); break;
    }
    if (filter == Filter::kGzip) archive_write_add_filter_gzip(a);
    if (filter == Filter::kZstd) archive_write_add_filter_zstd(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
    for (const Member& member : members) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, member.name.c_str());
      archive_entry_set_filetype(entry, member.type);
      archive_entry_set_perm(entry, member.permissions);
      archive_entry_set_mtime(entry, member.modified, 0);
      archive_entry_set_size(entry, member.type == AE_IFREG ? static_cast<la_int64_t>(member.content.size()) : 0);
      if (!member.hardlink.empty()) archive_entry_set_hardlink(entry, member.hardlink.c_str());
      if (!member.symlink.empty()) archive_entry_set_symlink(entry, member.symlink.c_str());
      if (member.type == AE_IFCHR) archive_entry_set_rdev(entry, ::makedev(1, 3));
      ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
      if (member.type == AE_IFREG) archive_write_data(a, member.content.data(), member.content.size());
      archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
  }

  void WriteFile(const std::string& name, const std::string& bytes) const { directory_.Write(name, bytes); }
  std::string ReadFile(const std::string& name) const { return directory_.Read(name); }
  static bool Exists(const std::string& name) { return std::filesystem::exists(name); }

  // The names in a directory, hidden ones included (a temporary file would show here).
  static std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  static TapeRun Tape(const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    TapeRun run;
    run.exitCode = TapeMain(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // A fixture file kept in the repository, under the test data directory.
  static std::string FixtureBytes(const std::string& name) {
    const char* data = std::getenv("REELTROVE_TEST_DATA");
    std::ifstream in(std::string(data != nullptr ? data : "tests/data") + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testsupport::TempDirectory directory_;  // the current directory while the test runs
  std::vector<std::string> logged_;       // what went to the system log
};

}  // namespace tape::testing
