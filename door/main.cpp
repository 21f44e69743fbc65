// reeltrove: the door, on the Linux machine.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "door/reeltrove.h"
#include "platform/charset_filter.h"
#include "platform/linux/linux_machine.h"
#include "platform/version.h"

namespace {

constexpr std::string_view kCharsetOption = "--charset";
constexpr int kUsageExitCode = 2;

// Takes `--charset NAME` (or `--charset=NAME`) off the front of the words; false when the name is
// missing or names no charset.
bool TakeCharsetOption(std::vector<std::string>& words, pc::CallerCharset& charset) {
  if (words.empty() || words[0].rfind(kCharsetOption, 0) != 0) return true;
  std::string name;
  std::size_t taken = 1;
  if (words[0] == kCharsetOption) {
    if (words.size() < 2) return false;
    name = words[1];
    taken = 2;
  } else if (words[0][kCharsetOption.size()] == '=') {
    name = words[0].substr(kCharsetOption.size() + 1);
  } else {
    return true;  // another word that merely begins so
  }
  const std::optional<pc::CallerCharset> named = pc::ParseCallerCharset(name);
  if (!named) return false;
  charset = *named;
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(taken));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the machine takes the terminal, so that asking for the version starts nothing.
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::printf("reeltrove %s\n", pc::kProductVersion);
    return 0;
  }
  std::vector<std::string> words(argv + 1, argv + argc);
  pc::CallerCharset charset = pc::CallerCharset::kCp437;
  if (!TakeCharsetOption(words, charset)) {
    std::fprintf(stderr, "reeltrove: --charset takes cp437, utf8 or auto\n");
    return kUsageExitCode;
  }
  pc::linux_host::LinuxMachine machine;
  machine.UseCallerCharset(charset);
  const int exitCode = reeltrove::ReelTroveMain(words);
  machine.Shutdown();
  return exitCode;
}
