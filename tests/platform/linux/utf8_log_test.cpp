// The log's lines in UTF-8: CP437 bytes become their glyphs, ASCII stays as it is.
#include "platform/linux/utf8_log.h"

#include <gtest/gtest.h>

namespace pc::linux_host {
namespace {

TEST(Utf8LogTest, Cp437BytesBecomeTheirGlyphs) {
  EXPECT_EQ(Cp437TextToUtf8("\xFE ERROR: C:\\BBS\\DOOR.SYS not found!"), "\u25A0 ERROR: C:\\BBS\\DOOR.SYS not found!");
  EXPECT_EQ(Cp437TextToUtf8("caf\x82 \x84"), "caf\u00E9 \u00E4");
  EXPECT_EQ(Cp437TextToUtf8("plain\ttext"), "plain\ttext");
}

}  // namespace
}  // namespace pc::linux_host
