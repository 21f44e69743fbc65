#pragma once
// A word for a caller whom the door cannot serve: written straight to the caller's descriptor, before
// any line is made of it, so that a caller on the network hears why the call ends instead of meeting
// a silent close.
#include <string_view>

#include "pc/serial/caller_line.h"

namespace pc::linux_host {

// Writes text to a caller on stdout (stdio), on a socket, or at the host the door connects to (the
// connection made for it and closed again); nothing for a tty or a COM port. A caller who does not
// take it within a couple of seconds gets what went; nothing here raises SIGPIPE. Once the text has
// gone, the line stays up for three seconds (or until the caller hangs up), so that a host that
// clears the caller's screen when the door ends leaves the text to be read.
void TellCaller(const CallerLine& line, std::string_view text);

// A command line the program cannot use, given for a caller on stdio (stdio) or on a connected
// socket (socket): the caller reads the notice (through TellCaller); the refusal (the reason and
// the usage) is the sysop's, in the system log, and on stderr unless stderr is the caller's line.
// Neither (or a socket that is none): the refusal goes to stderr alone, as on a terminal.
void RefuseCallersCommandLine(bool stdio, int socket, std::string_view refusal, std::string_view notice);

}  // namespace pc::linux_host
