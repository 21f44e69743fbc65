#pragma once
// The log's lines in UTF-8: a program's messages are CP437 bytes, and a log that is read as UTF-8
// (journald, a terminal, an editor) shows their glyphs only once they are translated.

namespace pc::linux_host {

// Makes the log report write its lines to stderr in UTF-8.
void InstallUtf8LogReport();

}  // namespace pc::linux_host
