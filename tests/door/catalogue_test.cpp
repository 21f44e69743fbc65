// The menu's catalogue functions as a caller meets them: a restore request from the volume key to
// "flagfile", its outcomes and their messages, the confirmation keys, the volume keys, browsing
// the index and a volume's catalogue, and the list of flagged files.
#include "door/caller_bytes.h"
#include "door/catalogue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/call_fixture.h"
#include "door/io/door_io_fixture.h"
#include "door/volume_keys.h"
#include "machines/sim_machine.h"
#include "pc/keyboard/keyboard.h"
#include "support/flagfile_record.h"
#include "support/system_log_capture.h"

namespace reeltrove::testing {
namespace {

using pc::sim::ScreenText;

// The name is padded to 12 characters, seven letters and five spaces here, and a request records
// it with that padding; the tests therefore expect "FOO.ZIP     ", not "FOO.ZIP".
const std::string kFooLine = "FOO.ZIP     183422  01-02-93  Foo utilities";


class CatalogueTest : public DoorIoTest {
 protected:
  // The name must be the one Request() puts in its records, and attribute 4 is the red that
  // Dialogue() expects on the first line.
  CatalogueTest() {
    CallerInfo.UserName = "Joe Caller";
    pc::console::SetTextAttr(4);  // the menu's prompt colour
  }

  // Runs one catalogue function with the keys typed and returns what the caller received.
  std::string Run(void (*function)(), const std::string& keys) {
    // All keys are queued before the function starts. A key left over means that the dialogue
    // ended earlier than the test assumed. The bytes returned are those of this run alone, since
    // CallerBytes() takes what was sent since its last call.
    machine.keyboard.Type(keys);
    exitCode = RunInDoor(function);
    EXPECT_TRUE(machine.keyboard.Empty()) << "keys left over";
    return CallerBytes();
  }
  std::string Request(const std::string& volume, const std::string& fileName) {
    return testsupport::FlagfileRecord(volume, fileName, "Joe Caller");
  }
  bool Flagged() { return std::filesystem::exists(dir.Path() / "flagfile"); }

  int exitCode = -1;
};

// The dialogue up to the typed name: what the caller sees of the prompts and the echo.
std::string Dialogue(const std::string& typed) {
  // The volume key is not echoed, so a space follows its prompt, while the typed name is echoed in
  // magenta. The empty Line at the end is the Enter that closes the name.
  return Line(" ", kRed) + "Select Volume -> " + Line(" ", kRed) + "Input FULL Filaname ->" + kMagenta + typed +
         Line("", kMagenta);
}

// The name is typed in lower case and found on the catalogue's second line, and the record carries
// the catalogue's spelling. The single delay is the one-second pause that goes with the "File
// Found" message.
TEST_F(CatalogueTest, AFoundFileIsConfirmedAndRecorded) {
  dir.Write("DIR3", "README.TXT      1204  03-14-93  What is on this volume\r\n" + kFooLine + "\r\n");
  const std::string bytes = Run(RestoreFile, "3foo.zip\rY");
  EXPECT_EQ(bytes, Dialogue("foo.zip") + Line(" ", kMagenta) + kRed + Line("File Found -- Adding to Flag list", kRed) +
                       kYellow + "Are you Sure you wanna Flag this File (Y/N)");
  EXPECT_EQ(dir.Read("flagfile"), Request("3", "FOO.ZIP     "));
  EXPECT_EQ(SelectedVolume, "DIR3");
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1000}));
}

// Typing "foo.z" is enough to match FOO.ZIP, so the caller could learn the full name from the
// door; the test checks that it appears on the local screen and not on the line.
TEST_F(CatalogueTest, TheSysopAloneSeesTheFileName) {
  dir.Write("DIR3", kFooLine + "\r\n");
  const std::string bytes = Run(RestoreFile, "3foo.z\rn");
  EXPECT_EQ(bytes.find("FOO.ZIP"), std::string::npos);
  // Rows: the prompt line, "Select Volume ->", the typed name, a blank, the message, then the name.
  EXPECT_EQ(ScreenText(6).substr(0, 13), "FOO.ZIP      ");
  EXPECT_EQ(pc::sim::CellAttr(1, 6), 4);
  EXPECT_TRUE(ScreenText(7).starts_with("Are you Sure you wanna Flag this File (Y/N)"));
}

// Declined requests come first, while no queue exists, so that Flagged() can prove that nothing
// was written.
TEST_F(CatalogueTest, NOrNRecordsNothingAndEveryOtherKeyConfirms) {
  dir.Write("DIR3", kFooLine + "\r\n");
  for (const char* answer : {"N", "n"}) {
    Run(RestoreFile, std::string("3foo.zip\r") + answer);
    EXPECT_FALSE(Flagged()) << answer;
  }
  // Grows with each answer because requests are appended: after the third confirming key the file
  // must hold three equal records.
  std::string expected;
  for (const char* answer : {"Y", "y", "\r", " ", "x", "Q"}) {
    Run(RestoreFile, std::string("3foo.zip\r") + answer);
    expected += Request("3", "FOO.ZIP     ");
    EXPECT_EQ(dir.Read("flagfile"), expected) << "answer " << answer;
  }
}

TEST_F(CatalogueTest, ARecordedRequestGoesToTheSystemLog) {
  testsupport::SystemLogCapture log;
  dir.Write("DIR3", kFooLine + "\r\n");
  Run(RestoreFile, "3foo.zip\rY");
  // The file name keeps its padding inside the quotes, as in the queue.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"request recorded: volume 3 file \"FOO.ZIP     \" for Joe Caller"}));
}

// A queue the door cannot write (a directory stands in for one of another user's, since the tests
// may run as root): the caller hears of it after the confirmation, the sysop on the status row.
TEST_F(CatalogueTest, ARequestThatCannotBeRecordedIsToldToTheCallerAndTheSysop) {
  testsupport::SystemLogCapture log;
  dir.Write("DIR3", kFooLine + "\r\n");
  std::filesystem::create_directory(dir.Path() / "flagfile");
  const std::string bytes = Run(RestoreFile, "3foo.zip\rY");
  EXPECT_TRUE(bytes.ends_with("Are you Sure you wanna Flag this File (Y/N)" + Line(" ", kYellow) + kRed +
                              Line("Sorry -- Unable to add File to Flag list", kRed)))
      << bytes;
  // The first second belongs to the "File Found" message, as in a successful request, and the
  // second one to the refusal.
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1000, 1000}));
  std::string notice = "Request NOT recorded: flagfile: not a regular file";
  notice.resize(63, ' ');  // in place of the security level and the speed, up to the time left
  EXPECT_EQ(ScreenText(25).substr(1, 63), notice);
  // Stops the test here when the count is wrong, since the next lines index the first event.
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].priority, pc::LogPriority::kError);
  EXPECT_EQ(log.events[0].message, "request NOT recorded (flagfile: DOS error 5: not a regular file): volume 3 file \"FOO.ZIP     \" for Joe Caller");
}

// Another program holds the queue's lock and never lets go: after a moment both sides are told to
// wait, the sysop's status row names the holder, and after 30 seconds the request is refused.
TEST_F(CatalogueTest, AStuckLockIsToldAndGivenUpAfterThirtySeconds) {
  testsupport::SystemLogCapture log;
  dir.Write("DIR3", kFooLine + "\r\n");
  dir.Write("flagfile", "");
  // A flock lock belongs to the open file description, so this separate open conflicts with the
  // door's own even though both are in one process. The descriptor must stay open until the door
  // has returned, because closing it releases the lock.
  const int holder = ::open((dir.Path() / "flagfile").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // Time is read from the simulated clock, which is also the one the bounds below are measured on.
  const std::int64_t start = machine.clock.NowMs();
  const std::string bytes = Run(RestoreFile, "3foo.zip\rY");
  ::close(holder);
  EXPECT_NE(bytes.find(Line("One moment please...", kGrey)), std::string::npos) << bytes;
  EXPECT_TRUE(bytes.ends_with(kRed + Line("Sorry -- Unable to add File to Flag list", kRed))) << bytes;
  // The wait itself takes 30 seconds; the upper bound leaves five more for the pauses around it.
  EXPECT_GE(machine.clock.NowMs() - start, 30000);
  EXPECT_LT(machine.clock.NowMs() - start, 35000);
  EXPECT_EQ(dir.Read("flagfile"), "");
  // Compares 52 characters from the second column, which ends inside a word; what comes after them
  // is not checked.
  EXPECT_EQ(ScreenText(25).substr(1, 52), "Request NOT recorded: flagfile: locked by another pr");
  ASSERT_GE(log.events.size(), 3u);
  // Only the start is compared, since the process number that follows differs from run to run.
  EXPECT_TRUE(log.events[0].message.starts_with("waiting for the lock: flagfile is locked by process ")) << log.events[0].message;
  EXPECT_EQ(log.events[1].message, "flagfile stayed locked for 30 seconds: the door gave up");
}

// F9 while the door waits for the lock ends the call at once, and nothing is written.
TEST_F(CatalogueTest, F9EndsAWaitForTheLock) {
  dir.Write("DIR3", kFooLine + "\r\n");
  dir.Write("flagfile", "");
  const int holder = ::open((dir.Path() / "flagfile").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const std::int64_t start = machine.clock.NowMs();
  machine.keyboard.Type("3foo.zip\rY");
  // Three seconds is later than the one-second pause after the file is found, so the key arrives
  // while the door is waiting for the lock. Ending before 4000 ms shows that the rest of the 30
  // seconds was not waited out.
  machine.keyboard.PressAt(start + 3000, pc::scan::kF9);
  exitCode = RunInDoor(RestoreFile);
  ::close(holder);
  EXPECT_TRUE(machine.keyboard.Empty());
  EXPECT_EQ(exitCode, 0);
  EXPECT_LT(machine.clock.NowMs() - start, 4000);
  EXPECT_EQ(dir.Read("flagfile"), "");
}

// No answer key is typed: a name that is not found must return without the confirmation, and a
// door that asked would find no key.
TEST_F(CatalogueTest, ANameNotInTheCatalogueIsNotFound) {
  dir.Write("DIR3", kFooLine + "\r\n");
  EXPECT_EQ(Run(RestoreFile, "3bar.zip\r"),
            Dialogue("bar.zip") + Line(" ", kMagenta) + kRed + Line("File Not Found in Directory", kRed));
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1000}));
  EXPECT_FALSE(Flagged());
}

// One way to reach the invalid selection message; name becomes the last part of the test's name,
// so it may hold only letters, digits and underscores.
struct InvalidCase {
  const char* name;
  std::string catalogue;  // "" for no DIR3 at all
  std::string keys;
};

class CatalogueInvalid : public CatalogueTest, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(CatalogueInvalid, SaysInvalidSelectionAndPauses) {
  if (!GetParam().catalogue.empty()) dir.Write("DIR3", GetParam().catalogue);
  const std::string bytes = Run(RestoreFile, GetParam().keys);
  EXPECT_TRUE(bytes.ends_with(kBlinkingOnRed + Line("*INVALID SELECTION*", kBlinkingOnRed) + kGrey)) << bytes;
  // This message stays for 1500 ms, unlike the 1000 ms of the found and not found messages.
  EXPECT_EQ(machine.clock.delays, (std::vector<std::uint32_t>{1500}));
  EXPECT_FALSE(Flagged());
}

// The typed lengths lie outside what a search takes: "foo" has 3 characters and "foo.zip.zipxy"
// has 13, one more than the 12 of a catalogue's name column. The last case types a key that stands
// for no volume before any volume was chosen.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, CatalogueInvalid,
    ::testing::Values(InvalidCase{"ThreeCharacters", kFooLine + "\r\n", "3foo\r"},
                      InvalidCase{"ThirteenCharacters", kFooLine + "\r\n", "3foo.zip.zipxy\r"},
                      InvalidCase{"MissingCatalogue", "", "3foo.zip\r"},
                      InvalidCase{"NoVolumeChosenYet", kFooLine + "\r\n", "Xfoo.zip\r"}),
    [](const auto& test) { return std::string(test.param.name); });

// The same three letters are an invalid selection when DIR3 has a line, as in the ThreeCharacters
// case. With no line to compare them with, the outcome is not found.
TEST_F(CatalogueTest, AShortNameInAnEmptyCatalogueIsNotFound) {
  dir.Write("DIR3", "");
  EXPECT_TRUE(Run(RestoreFile, "3foo\r").ends_with(Line("File Not Found in Directory", kRed)));
}

TEST_F(CatalogueTest, AKeyOutsideTheTableKeepsTheLastVolume) {
  dir.Write("DIR3", kFooLine + "\r\n");
  // Makes a fall back to the first volume visible: the search would then miss FOO.ZIP and leave
  // the Y unread.
  dir.Write("DIR1", "");
  Run(RestoreFile, "3foo.zip\rY");
  // Neither X nor ? is a volume key, so both requests search DIR3 again and are recorded under
  // volume 3.
  Run(RestoreFile, "Xfoo.zip\rY");
  Run(RestoreFile, "?foo.zip\rY");
  EXPECT_EQ(SelectedVolume, "DIR3");
  EXPECT_EQ(dir.Read("flagfile"), Request("3", "FOO.ZIP     ") + Request("3", "FOO.ZIP     ") +
                                      Request("3", "FOO.ZIP     "));
}

// There is no DIR3 here, so a valid name still ends in the invalid selection. The message is the
// fourth row, after the blank, the volume prompt and the name, and keeps attribute 4 from the
// constructor.
TEST_F(CatalogueTest, PlainModeShowsInvalidSelectionInTheCurrentColour) {
  CallerInfo.GraphicsMode = 0;
  EXPECT_EQ(Run(RestoreFile, "3foo.zip\r"),
            " \r\nSelect Volume ->  \r\nInput FULL Filaname ->foo.zip\r\n*INVALID SELECTION*\r\n");
  EXPECT_EQ(pc::sim::CellAttr(1, 4), 4);
}

// The three catalogues differ in the case of their names and all must be found. Key 0 stands for
// volume 10, c for 13 and J for 20. These lines end right after the name, so the records have no
// padding.
TEST_F(CatalogueTest, TheVolumeKeyNamesTheCatalogueAndTheVolumeLine) {
  dir.Write("DIR10", "TEN.ZIP\r\n");
  dir.Write("dir13", "THIRTEEN.ZIP\r\n");
  dir.Write("Dir20", "TWENTY.ZIP\r\n");
  Run(RestoreFile, "0ten.zip\rY");
  Run(RestoreFile, "cthirteen.zip\rY");
  Run(RestoreFile, "Jtwenty.zip\rY");
  EXPECT_EQ(dir.Read("flagfile"),
            Request("10", "TEN.ZIP") + Request("13", "THIRTEEN.ZIP") + Request("20", "TWENTY.ZIP"));
}

TEST(VolumeKeyTest, TheTableOfKeys) {
  const std::vector<std::string> keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0",
                                         "Aa", "Bb", "Cc", "Dd", "Ee", "Ff", "Gg", "Hh", "Ii", "Jj"};
  // The position gives the volume: index 9 is key 0 and volume 10, index 10 is A or a and volume
  // 11.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string volume = std::to_string(i + 1);
    for (char key : keys[i]) {
      const VolumeKey* found = FindVolumeKey(static_cast<std::uint8_t>(key));
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(found->catalogue, "DIR" + volume) << key;
      // Only the first volume's shown name is in capitals; the others are "dir2" to "dir20".
      EXPECT_EQ(found->shownFile, (i == 0 ? "DIR" : "dir") + volume) << key;
      EXPECT_EQ(VolumeNumberOf(found->catalogue), volume) << key;
    }
  }
  // K is the first letter after the last volume key, and the others include space, Enter and
  // Escape.
  for (char key : std::string("KkQqXz \r\x1b\x7f")) EXPECT_EQ(FindVolumeKey(static_cast<std::uint8_t>(key)), nullptr) << key;
  EXPECT_EQ(FindVolumeKey(0), nullptr);
  // 0xC1 is the letter A with the high bit set, so a lookup that dropped that bit would wrongly
  // find volume 11.
  EXPECT_EQ(FindVolumeKey(0xC1), nullptr);
}

// Both index files exist, so the output shows that graphics mode takes volume.ans. Of the keys, 5
// opens the catalogue, x answers the "ANY key" prompt and q leaves from the index, which is shown
// a second time.
TEST_F(CatalogueTest, BrowsingShowsTheIndexThenTheChosenCatalogue) {
  dir.Write("volume.ans", "\x1b[1;33mTape volumes\r\n");
  dir.Write("volume.asc", "plain index\r\n");
  dir.Write("DIR5", "FIVE.ZIP\r\n");
  const std::string index = "\x1b[2J" + kGrey + "\x1b[1;33mTape volumes" + kGrey + "\r\n" + kYellow +
                            " " + kGreen + "(Q to Quit) Select Volume ->" + Line(" ", kGreen);
  EXPECT_EQ(Run(ViewTapeVolumes, "5xq"),
            index + Line("FIVE.ZIP", kGreen) + Line(" ", kGreen) + "Press ANY key to continue" + index);
}

TEST_F(CatalogueTest, BrowsingAKeyThatChoosesNothingAsksForAKey) {
  dir.Write("volume.asc", "plain index\r\n");
  CallerInfo.GraphicsMode = 0;
  const std::string index = "\fplain index\r\n (Q to Quit) Select Volume -> \r\n";
  // K opens nothing, the space answers the prompt and Q quits. In plain mode the screen is cleared
  // with a form feed.
  EXPECT_EQ(Run(ViewTapeVolumes, "K Q"), index + " \r\nPress ANY key to continue" + index);
}

// Key 7 is a volume key whose catalogue does not exist either, so nothing is shown between the two
// prompts.
TEST_F(CatalogueTest, BrowsingWithoutAnIndexStillAsks) {
  CallerInfo.GraphicsMode = 0;
  EXPECT_EQ(Run(ViewTapeVolumes, "7 q"),
            "\f (Q to Quit) Select Volume -> \r\n \r\nPress ANY key to continue\f (Q to Quit) Select Volume -> \r\n");
}

TEST_F(CatalogueTest, BrowsingPagesThroughALongCatalogue) {
  CallerInfo.GraphicsMode = 0;
  std::string catalogue;
  for (int i = 1; i <= 30; ++i) catalogue += "FILE" + std::to_string(i) + ".ZIP\r\n";
  dir.Write("DIR2", catalogue);
  // Enter goes on after the 24th line, the space answers the last prompt and q quits. The
  // remaining six lines must come without another pause, which would use up one of these keys.
  const std::string bytes = Run(ViewTapeVolumes, "2\r q");
  EXPECT_NE(bytes.find("FILE24.ZIP\r\n<S>top, <N>onstop, <ENTER> to continue"), std::string::npos);
  EXPECT_NE(bytes.find("FILE30.ZIP\r\n \r\nPress ANY key to continue"), std::string::npos);
}

// The records are shown as they stand in the file, padding included, and for different volumes
// alike.
TEST_F(CatalogueTest, FlaggedFilesShowsEveryRequestThenAsksForAKey) {
  dir.Write("flagfile", Request("3", "FOO.ZIP     ") + Request("12", "BAR.ARC"));
  CallerInfo.GraphicsMode = 0;
  EXPECT_EQ(Run(ViewFlaggedFiles, "x"),
            " \r\n" + Request("3", "FOO.ZIP     ") + Request("12", "BAR.ARC") + "Press any Key to continue");
}

// The list's grey and the prompt's blue are sent even when there is nothing to list.
TEST_F(CatalogueTest, FlaggedFilesWithoutAQueueShowsOnlyThePrompt) {
  EXPECT_EQ(Run(ViewFlaggedFiles, "x"),
            Line(" ", kRed) + kGrey + "\x1b[0;34;40mPress any Key to continue");
}

// Whole calls: the menu keys reach the catalogue functions and come back to the menu.
TEST_F(CallTest, FlagAFileThenListTheFlaggedFiles) {
  SetUpCall(false, 2400);
  node.Write("DIR3", kFooLine + "\r\n");
  // In order: r starts a restore, 3 and the name with Enter find the file, y confirms, v lists the
  // queue, the space answers its prompt and Q quits.
  machine.keyboard.Type("r3foo.zip\ryv Q");
  ASSERT_EQ(Run(), 0);
  const std::string request = testsupport::FlagfileRecord("3", "FOO.ZIP     ", "Joe Caller");
  EXPECT_EQ(node.Read("flagfile"), request);
  const std::string bytes = CallerBytes();
  // The form feed after the prompt is the menu clearing the screen again, which shows that the
  // list returned to it.
  EXPECT_NE(bytes.find("Select -> \r\n" + request + "Press any Key to continue\f"), std::string::npos);
}

}  // namespace
}  // namespace reeltrove::testing
