// DOOR32.SYS as a table of cases: each field, the name fallback, every emulation value, each comm
// type with a real tty and a real socket passed by descriptor, the minutes cap, short and LF-only
// files, a missing file in each letter case; then the line it hands over and the node number.
#include "door/setup/door32_drop_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "door/setup/caller_fields.h"
#include "door/setup/caller_line_choice.h"
#include "door/setup/door_options.h"
#include "door/setup/node_number.h"
#include "door/setup/setup_fixture.h"
#include "host/line_filters/charset_filter.h"
#include "host/line_filters/telnet_filter.h"
#include "support/case_name.h"

namespace reeltrove::testing {
namespace {

const std::string kMark = "\xFE";

// An open pty, a connected socket and a file, whose numbers a case writes on line 2.
struct Descriptors {
  Descriptors() {
    tty = ::posix_openpt(O_RDWR | O_NOCTTY);
    int pair[2] = {-1, -1};
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    socket = pair[0];
    peer = pair[1];
    file = ::open("/dev/null", O_RDONLY);
  }
  ~Descriptors() {
    for (int fd : {tty, socket, peer, file}) ::close(fd);
  }
  int tty, socket, peer, file;
};
const Descriptors& Fds() {
  static const Descriptors fds;
  return fds;
}

const CallerFields kLocal{.UserName = "Ada Lovelace", .GraphicsMode = 1, .SecurityLevel = 110, .BaudRate = 0,
                          .MinutesLeft = 45, .ComPort = 0};

// Lines changed from the whole file; "<tty>", "<socket>" and "<file>" stand for the descriptors'
// numbers, "<cut>" drops the line and every line after it.
using Changes = std::map<int, std::string>;

std::string Substituted(const std::string& text) {
  if (text == "<tty>") return std::to_string(Fds().tty);
  if (text == "<socket>") return std::to_string(Fds().socket);
  if (text == "<file>") return std::to_string(Fds().file);
  return text;
}

std::string Door32With(const Changes& changes, const char* lineEnd = "\r\n") {
  std::vector<std::string> lines = {"0", "0", "2400", "Mystic BBS 1.12", "42", "Ada Lovelace", "ada", "110", "45", "1",
                                    "3"};
  for (const auto& [number, text] : changes) {
    if (text == "<cut>") {
      lines.resize(static_cast<std::size_t>(number - 1));
      break;
    }
    lines[static_cast<std::size_t>(number - 1)] = Substituted(text);
  }
  std::string bytes;
  for (const std::string& line : lines) bytes += line + lineEnd;
  return bytes;
}

struct Door32Case {
  const char* name;
  const char* fileName;
  Changes changes;
  CallerFields expected;
  pc::CallerLine::Kind line;  // the line the port gets (kComPort: found by name as ever)
  std::string failure;        // "<file>" in it stands for that descriptor's number
};

std::ostream& operator<<(std::ostream& out, const Door32Case& c) { return out << c.name; }

constexpr auto kByName = pc::CallerLine::Kind::kComPort;

// A file that is read, and the line it hands over.
Door32Case Read(const char* name, const char* fileName, Changes changes, CallerFields expected,
                pc::CallerLine::Kind line = kByName) {
  return Door32Case{name, fileName, std::move(changes), expected, line, ""};
}
// A file that ends the door with the message.
Door32Case Fails(const char* name, const char* fileName, Changes changes, CallerFields expected, std::string failure) {
  return Door32Case{name, fileName, std::move(changes), expected, kByName, std::move(failure)};
}

CallerFields With(void (*change)(CallerFields&)) {
  CallerFields fields = kLocal;
  change(fields);
  return fields;
}

class Door32Test : public SetupTest, public ::testing::WithParamInterface<Door32Case> {};

TEST_P(Door32Test, SetsItsFieldsAndTheLine) {
  const Door32Case& c = GetParam();
  dir.Write(std::string("node/") + c.fileName,
            c.changes.contains(0) ? c.changes.at(0) : Door32With(c.changes));
  const bool returned = RunReader(ReadDoor32Sys);
  EXPECT_EQ(FieldsOf(CallerInfo), c.expected);
  if (c.failure.empty()) {
    EXPECT_TRUE(returned);
    EXPECT_EQ(Shown(), "");
    // What the reader noted is what the port gets.
    EXPECT_TRUE(RunStep(ChooseCallerLine));
    EXPECT_EQ(machine.serial.PlacedCom(), c.line == kByName ? 0 : 1);
    EXPECT_EQ(machine.serial.PlacedLine().kind, c.line);
  } else {
    EXPECT_FALSE(returned);
    std::string failure = c.failure;
    if (const std::size_t at = failure.find("<file>"); at != std::string::npos) {
      failure.replace(at, 6, std::to_string(Fds().file));
    }
    ExpectFailure(failure);
  }
}

// Line 0 of the changes, when there, is the whole file.
INSTANTIATE_TEST_SUITE_P(
    Fields, Door32Test,
    ::testing::Values(
        Read("LocalCall", "DOOR32.SYS", {}, kLocal),
        Read("LowerCaseName", "door32.sys", {}, kLocal),
        Read("MixedCaseName", "Door32.Sys", {}, kLocal),
        Read("LineFeedsAlone", "door32.sys", {{0, Door32With({}, "\n")}}, kLocal),
        Read("AliasWhenNoRealName", "door32.sys", {{6, ""}}, With([](CallerFields& f) { f.UserName = "ada"; })),
        Read("SecurityPast16Bits", "door32.sys", {{8, "65646"}}, kLocal),
        Read("MinutesForNoLimitAreCapped", "door32.sys", {{9, "2147483647"}},
             With([](CallerFields& f) { f.MinutesLeft = 999; })),
        Read("MinutesThatFit", "door32.sys", {{9, "999"}}, With([](CallerFields& f) { f.MinutesLeft = 999; })),
        Read("NegativeMinutesAreNone", "door32.sys", {{9, "-5"}}, With([](CallerFields& f) { f.MinutesLeft = 0; })),
        Read("EmulationAscii", "door32.sys", {{10, "0"}}, With([](CallerFields& f) { f.GraphicsMode = 0; })),
        Read("EmulationAnsi", "door32.sys", {{10, "1"}}, kLocal),
        Read("EmulationAvatar", "door32.sys", {{10, "2"}}, kLocal),
        Read("EmulationRip", "door32.sys", {{10, "3"}}, kLocal),
        Read("EmulationMaxGraphics", "door32.sys", {{10, "4"}}, kLocal),
        Read("SerialPortNumber", "door32.sys", {{1, "1"}, {2, "2"}, {3, "19200"}},
             With([](CallerFields& f) { f.ComPort = 2; f.BaudRate = 19200; })),
        Read("SerialWithoutASpeedIsNominal", "door32.sys", {{1, "1"}, {2, "1"}, {3, "0"}},
             With([](CallerFields& f) { f.ComPort = 1; f.BaudRate = 38400; })),
        Read("SerialTtyPassed", "door32.sys", {{1, "1"}, {2, "<tty>"}},
             With([](CallerFields& f) { f.ComPort = 1; f.BaudRate = 2400; }), pc::CallerLine::Kind::kTty),
        Read("SocketPassed", "door32.sys", {{1, "2"}, {2, "<socket>"}, {3, "0"}},
             With([](CallerFields& f) { f.ComPort = 1; f.BaudRate = 38400; }), pc::CallerLine::Kind::kSocket),
        Fails("SocketHandleThatIsAFile", "door32.sys", {{1, "2"}, {2, "<file>"}}, kLocal,
              kMark + " ERROR: DOOR32.SYS socket handle <file> is not an open socket!"),
        Fails("SocketHandleNotOpen", "door32.sys", {{1, "2"}, {2, "999"}}, kLocal,
              kMark + " ERROR: DOOR32.SYS socket handle 999 is not an open socket!"),
        Fails("SerialHandleNeitherTtyNorPort", "door32.sys", {{1, "1"}, {2, "999"}}, kLocal,
              kMark + " ERROR: DOOR32.SYS comm handle 999 is neither an open tty nor a port from 1 to 4!"),
        Fails("UnknownCommType", "door32.sys", {{1, "3"}}, kLocal,
              kMark + " ERROR: DOOR32.SYS comm type 3 is not 0, 1 or 2!"),
        Fails("WordForTheSpeed", "door32.sys", {{3, "fast"}}, CallerFields{},
              kMark + " ERROR reading from file: NODE\\DOOR32.SYS!"),
        Fails("TenLines", "door32.sys", {{11, "<cut>"}}, CallerFields{},
              kMark + " ERROR: NODE\\DOOR32.SYS has 10 lines, not 11!"),
        Fails("Empty", "door32.sys", {{0, ""}}, CallerFields{},
              kMark + " ERROR: NODE\\DOOR32.SYS has 0 lines, not 11!"),
        Fails("Missing", "door.sys", {}, CallerFields{}, kMark + " ERROR: NODE\\DOOR32.SYS not found!")),
    testsupport::NameFromName{});

TEST_F(SetupTest, Door32KeepsTheNodeNumber) {
  dir.Write("node/door32.sys", Door32With({{11, "7"}}));
  EXPECT_TRUE(RunReader(ReadDoor32Sys));
  EXPECT_EQ(NodeNumber(), 7);
}

// A transport option overrides line 2 and makes a local call remote; a socket it names must be one.
TEST_F(SetupTest, ATransportOptionOverridesTheDropFile) {
  dir.Write("node/door32.sys", Door32With({{1, "2"}, {2, "999"}, {3, "0"}}));
  ChangeDoorOptions().SocketHandle = Fds().socket;
  EXPECT_TRUE(RunReader(ReadDoor32Sys));
  EXPECT_TRUE(RunStep(ChooseCallerLine));
  EXPECT_EQ(CallerInfo.ComPort, 1);
  EXPECT_EQ(CallerInfo.BaudRate, 38400);
  EXPECT_EQ(machine.serial.PlacedLine().kind, pc::CallerLine::Kind::kSocket);
  EXPECT_EQ(machine.serial.PlacedLine().descriptor, Fds().socket);

  FreshProgram();
  dir.Write("node/door32.sys", Door32With({}));
  ChangeDoorOptions().SocketHandle = Fds().file;
  EXPECT_TRUE(RunReader(ReadDoor32Sys));
  EXPECT_FALSE(RunStep(ChooseCallerLine));
  ExpectFailure(kMark + " ERROR: --socket " + std::to_string(Fds().file) + " is not an open socket!");
}

// Any BBS type: a drop file of a local call (DOOR.SYS on COM0, say) with the caller on stdio becomes
// a call on COM1, with the terminal's keys and the telnet filter when asked.
TEST_F(SetupTest, StdioMakesALocalDropFileARemoteCall) {
  CallerInfo.ComPort = 0;
  CallerInfo.BaudRate = 0;
  ChangeDoorOptions().Stdio = true;
  ChangeDoorOptions().Telnet = true;
  EXPECT_TRUE(RunStep(ChooseCallerLine));
  EXPECT_EQ(CallerInfo.ComPort, 1);
  EXPECT_EQ(CallerInfo.BaudRate, 38400);
  EXPECT_EQ(machine.serial.PlacedLine().kind, pc::CallerLine::Kind::kStdio);
  EXPECT_EQ(machine.serial.PlacedLine().filters.size(), 2u);
}

// The caller's charset is a filter on whatever line the caller is on, the door's side of telnet;
// cp437 needs none, so a COM port stays the one found by name as ever.
TEST_F(SetupTest, TheCharsetFilterComesBeforeTelnet) {
  CallerInfo.ComPort = 1;
  CallerInfo.BaudRate = 38400;
  EXPECT_TRUE(RunStep(ChooseCallerLine));
  EXPECT_EQ(machine.serial.PlacedCom(), 0);

  ChangeDoorOptions().Charset = pc::CallerCharset::kUtf8;
  ChangeDoorOptions().Telnet = true;
  EXPECT_TRUE(RunStep(ChooseCallerLine));
  const pc::CallerLine& line = machine.serial.PlacedLine();
  EXPECT_EQ(line.kind, pc::CallerLine::Kind::kComPort);
  ASSERT_EQ(line.filters.size(), 2u);
  EXPECT_NE(dynamic_cast<const pc::CharsetFilter*>(line.filters[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<const pc::TelnetFilter*>(line.filters[1].get()), nullptr);
}

}  // namespace
}  // namespace reeltrove::testing
