/*
 * Makes the log report translate its CP437 lines to UTF-8 before they reach stderr.
 */
#include "pc/log/utf8_log.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "pc/log/log_report.h"
#include "pc/text/cp437.h"

namespace pc::linux_host {

namespace {

void WriteUtf8Line(std::string_view text) {
  // The line end is joined on so that one fwrite carries both.
  const std::string line = Cp437TextToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void InstallUtf8LogReport() { SetLogReport(WriteUtf8Line); }

}  // namespace pc::linux_host
