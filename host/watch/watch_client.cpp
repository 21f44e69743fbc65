#include "host/watch/watch_client.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/watch/door_connection.h"
#include "host/watch/node_board.h"
#include "host/watch/run_directory.h"
#include "pc/keyboard/curses_keyboard.h"
#include "pc/keyboard/keyboard.h"
#include "pc/screen/curses_display.h"
#include "pc/screen/terminal_locale.h"
#include "pc/screen/video.h"

namespace pc::linux_host {

namespace {

constexpr int kListWaitMs = 2000;
constexpr int kPollTickMs = 250;  // often enough for a passing note to go on time
constexpr char kNoDoor[] = "No door is running.";

std::atomic<bool> stopRequested{false};

// Notes a stop for the watch's loop.
void OnStopSignal(int) { stopRequested = true; }

// SIGTERM, SIGHUP and the rest end the watch with the terminal put back (in raw mode, Ctrl-C is a
// key for the door).
void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) ::sigaction(signalNumber, &action, nullptr);
}

// The run directory for watching; nothing (with the reason on stderr, or that no door runs) when
// it cannot be used.
std::optional<std::string> WatchDirectory(bool& nothingRuns) {
  const RunDirectory directory = OpenRunDirectory(RunDirectoryUse::kWatch);
  nothingRuns = directory.missing;
  if (directory.missing) return std::nullopt;
  if (!directory.problem.empty()) {
    std::fprintf(stderr, "reeltrove: %s\n", directory.problem.c_str());
    return std::nullopt;
  }
  return directory.path;
}

struct ListedDoor {
  DoorSocket socket;
  watch::NodeFields fields;
  std::string problem;
};

// Every door that answers in the directory, with its details; stale sockets are removed.
std::vector<ListedDoor> ListDoors(const std::string& directory) {
  std::vector<ListedDoor> doors;
  for (const DoorSocket& socket : DoorSockets(directory)) {
    DoorConnection connection(socket, watch::Purpose::kList);
    if (connection.Stale()) continue;
    ListedDoor door{socket, {}, connection.Problem()};
    if (door.problem.empty()) {
      const std::optional<watch::Message> node = connection.Receive(kListWaitMs);
      if (node && node->type == watch::Type::kNode) {
        door.fields = watch::ReadNode(node->payload);
      } else {
        door.problem = node && node->type == watch::Type::kRefusal ? node->payload : "did not answer";
      }
    }
    doors.push_back(std::move(door));
  }
  return doors;
}

// A field of the node's details; empty when the door sent none.
std::string Field(const watch::NodeFields& fields, const std::string& name) {
  const auto found = fields.find(name);
  return found != fields.end() ? found->second : std::string();
}

// How the list says whether anyone watches.
std::string WatchedText(const std::string& watchers) {
  if (watchers.empty() || watchers == "0") return "no";
  return watchers == "1" ? "1 watcher" : watchers + " watchers";
}

// The words of a terminal too small for the screen, wrapped to its width, in place of the screen.
void ShowTooSmall(int lines, int columns, const std::string& node) {
  ResetVideo();
  VideoHardware& video = Video();
  video.cursorShape = kHiddenCursorShape;
  ++video.changes;
  const std::string words = "This terminal is " + std::to_string(columns) + "x" + std::to_string(lines) +
                            ". The screen of " + watch::NodeLabel(node) +
                            " needs 80x25: make the terminal larger to watch it. " + std::string(kWatchDetachKeyName) + " detaches.";
  const int width = std::max(1, std::min(columns, kScreenColumns));
  int row = 0;
  int column = 0;
  std::size_t at = 0;
  while (at < words.size()) {
    const std::size_t end = std::min(words.find(' ', at), words.size());
    if (column > 0 && column + static_cast<int>(end - at) > width) {  // the word goes on the next row
      ++row;
      column = 0;
    }
    for (std::size_t i = at; i < end; ++i) {
      if (column >= width) {  // a word longer than the row breaks
        ++row;
        column = 0;
      }
      if (row >= kScreenRows) return;
      video.colour[row * kRowBytes + column * 2] = static_cast<std::uint8_t>(words[i]);
      video.colour[row * kRowBytes + column * 2 + 1] = kNormalAttribute;
      ++column;
    }
    ++column;  // the space after the word
    at = end + 1;
  }
}

// What --who says when it finds no door, and where it looked: a door of another user, or one that
// was given another run directory, is not seen there.
std::string NoDoorIn(const std::string& where) {
  const std::string words = kNoDoor;
  return words.substr(0, words.size() - 1) + " (looked in " + where + ").";
}

// A door as --who lists it, with the user it runs as (empty when the list has no user column).
struct UsersDoor {
  std::string user;
  ListedDoor door;
};

// --who's list: the header and a line for each door, with the user column when asked.
void PrintDoors(const std::vector<UsersDoor>& doors, bool withUser) {
  if (withUser) std::printf("%-10s ", "USER");
  std::printf("%-12s %-25s %-7s %5s %5s  %-5s %s\n", "NODE", "CALLER", "SPEED", "LEFT", "ON", "CHAT", "WATCHED");
  for (const auto& [user, door] : doors) {
    if (withUser) std::printf("%-10s ", user.c_str());
    if (!door.problem.empty()) {
      std::printf("%-12s (%s)\n", door.socket.node.c_str(), door.problem.c_str());
      continue;
    }
    const std::string speed = Field(door.fields, "speed");
    std::printf("%-12s %-25s %-7s %5s %5s  %-5s %s\n", door.socket.node.c_str(), Field(door.fields, "caller").c_str(),
                speed == "0" ? "LOCAL" : speed.c_str(), Field(door.fields, "left").c_str(),
                Field(door.fields, "on").c_str(), Field(door.fields, "chat") == "1" ? "yes" : "no",
                WatchedText(Field(door.fields, "watchers")).c_str());
  }
}

// The user's name, or the number when the system has none for it.
std::string UserName(unsigned user) {
  const passwd* entry = ::getpwuid(user);
  return entry != nullptr ? std::string(entry->pw_name) : std::to_string(user);
}

// Root's --who with no run directory named: the doors of every user, each with its user. A run
// directory that cannot be watched is named on stderr; the others are listed all the same.
int ListEveryUsersDoors() {
  std::vector<UsersDoor> doors;
  for (const RunDirectory& directory : EveryUsersRunDirectories()) {
    if (!directory.problem.empty()) {
      std::fprintf(stderr, "reeltrove: %s\n", directory.problem.c_str());
      continue;
    }
    for (ListedDoor& door : ListDoors(directory.path)) doors.push_back({UserName(directory.owner), std::move(door)});
  }
  if (doors.empty()) {
    std::printf("%s\n", NoDoorIn(kEveryUsersRunDirectories).c_str());
  } else {
    PrintDoors(doors, true);
  }
  return 0;
}

// Picks the only running door when no node was named; nothing (and why, on stderr) otherwise.
std::optional<DoorSocket> OnlyDoor(const std::string& directory) {
  std::vector<ListedDoor> doors = ListDoors(directory);
  if (doors.empty()) {
    std::fprintf(stderr, "reeltrove: %s\n", kNoDoor);
    return std::nullopt;
  }
  if (doors.size() > 1) {
    std::string names;
    for (const ListedDoor& door : doors) names += (names.empty() ? "" : ", ") + door.socket.node;
    std::fprintf(stderr, "reeltrove: Several doors are running (%s): name the one to watch, as in "
                 "reeltrove --watch %s\n", names.c_str(), doors.front().socket.node.c_str());
    return std::nullopt;
  }
  return doors.front().socket;
}

// Root's door to watch with no run directory named: the one on the node (or the only one, when no
// node is named) among every user's run directories, which --who lists; nothing (and why, on
// stderr) when there is none or several users' doors would do.
std::optional<DoorSocket> EveryUsersDoor(const std::string& node) {
  std::vector<DoorSocket> found;
  std::string where;  // whose each is, and in which directory
  for (const RunDirectory& directory : EveryUsersRunDirectories()) {
    if (!directory.problem.empty()) continue;
    for (const ListedDoor& door : ListDoors(directory.path)) {
      if (!node.empty() && door.socket.node != node) continue;
      found.push_back(door.socket);
      where += (where.empty() ? "" : ", ") + UserName(directory.owner) + "'s " + door.socket.node;
    }
  }
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    const std::string what = node.empty() ? std::string("is running") : "is running as " + watch::NodeLabel(node);
    std::fprintf(stderr, "reeltrove: No door %s (looked in %s): reeltrove --who lists the running doors.\n",
                 what.c_str(), kEveryUsersRunDirectories);
  } else if (node.empty()) {
    std::fprintf(stderr, "reeltrove: Several doors are running (%s): name the one to watch, as in "
                 "reeltrove --watch %s\n", where.c_str(), found.front().node.c_str());
  } else {
    const std::string& path = found.front().path;
    std::fprintf(stderr, "reeltrove: Several users' doors run as %s (%s): name the run directory, as in "
                 "REELTROVE_RUN_DIR=%s reeltrove --watch %s\n", watch::NodeLabel(node).c_str(), where.c_str(),
                 path.substr(0, path.rfind('/')).c_str(), node.c_str());
  }
  return std::nullopt;
}

// The watch itself, on a terminal, once the door has said hello.
class Watch {
 public:
  Watch(DoorConnection& door, std::string node, CursesDisplay& display)
      : door_(door), node_(std::move(node)), display_(display), keyboard_(display) {}

  // Runs until the watch ends; the words to say afterwards.
  std::string Run();

 private:
  // Takes every whole message the door has sent; false once the watch is over.
  bool TakeMessages();
  // Sends the keys typed; false once the detach key was pressed or the door has gone.
  bool SendKeys();
  void Paint();

  DoorConnection& door_;
  std::string node_;
  CursesDisplay& display_;
  CursesKeyboard keyboard_;
  watch::Frame frame_;
  bool frameChanged_ = true;
  bool wasWhole_ = true;
  int smallLines_ = 0;  // the size the words of a too small terminal were laid out for
  int smallColumns_ = 0;
  std::string farewell_;
};

std::string Watch::Run() {
  const std::string hint = "Watching " + watch::NodeLabel(node_) + ": " + std::string(kWatchDetachKeyName) + " detaches, the call goes on.";
  display_.SayWhenSmall(false);
  display_.StandNote(hint);
  display_.PassNote(hint);
  for (;;) {
    Paint();
    if (stopRequested) return "The watch of " + watch::NodeLabel(node_) + " was ended; the call goes on.";
    pollfd polled[2] = {{door_.Descriptor(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    ::poll(polled, 2, kPollTickMs);  // a signal (a resize, a stop) ends the wait early
    if ((polled[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !door_.ReadAvailable() && farewell_.empty()) {
      farewell_ = "The door on " + watch::NodeLabel(node_) + " has gone.";
    }
    if (!TakeMessages() || !SendKeys()) break;
    if (keyboard_.AtEndOfInput()) return {};
  }
  Paint();
  return farewell_;
}

bool Watch::TakeMessages() {
  while (const std::optional<watch::Message> message = door_.Buffered()) {
    switch (message->type) {
      case watch::Type::kScreen:
      case watch::Type::kCells: {
        const bool read = message->type == watch::Type::kScreen ? watch::ApplyScreen(message->payload, frame_)
                                                                : watch::ApplyCells(message->payload, frame_);
        if (!read) {
          farewell_ = "The door on " + watch::NodeLabel(node_) + " sent a screen this reeltrove cannot read.";
          return false;
        }
        frameChanged_ = true;
        break;
      }
      case watch::Type::kNote:
        display_.PassNote(message->payload);
        break;
      case watch::Type::kEnd:
        farewell_ = "The door on " + watch::NodeLabel(node_) + " has ended.";
        return false;
      case watch::Type::kRefusal:
        farewell_ = message->payload;
        return false;
      default:
        break;  // the node's details, and what a later version adds
    }
  }
  return farewell_.empty();
}

bool Watch::SendKeys() {
  while (keyboard_.KeyWaiting()) {
    const KeyEvent key = keyboard_.TakeKey();
    if (key.character == 0 && key.scanCode == kWatchDetachScanCode) {
      farewell_ = "Detached from " + watch::NodeLabel(node_) + "; the call goes on.";
      return false;
    }
    if (!door_.Send(watch::Type::kKey, watch::KeyPayload(key))) {
      farewell_ = "The door on " + watch::NodeLabel(node_) + " has gone.";
      return false;
    }
  }
  return true;
}

// Shows the door's frame, or the words of a too small terminal in its place.
void Watch::Paint() {
  const bool whole = display_.ShowsWholeScreen();
  if (whole && (frameChanged_ || !wasWhole_)) {
    watch::ShowFrame(frame_, Video());
    frameChanged_ = false;
  } else if (!whole && (wasWhole_ || display_.Lines() != smallLines_ || display_.Columns() != smallColumns_)) {
    smallLines_ = display_.Lines();
    smallColumns_ = display_.Columns();
    ShowTooSmall(smallLines_, smallColumns_, node_);
  }
  wasWhole_ = whole;
  display_.Show(Video());
}

}  // namespace

int RunWho() {
  if (::geteuid() == 0 && !RunDirectoryNamed()) return ListEveryUsersDoors();
  bool nothingRuns = false;
  const std::optional<std::string> directory = WatchDirectory(nothingRuns);
  if (!directory) {
    if (!nothingRuns) return 1;
    std::printf("%s\n", NoDoorIn(RunDirectoryPath()).c_str());
    return 0;
  }
  const std::vector<ListedDoor> doors = ListDoors(*directory);
  if (doors.empty()) {
    std::printf("%s\n", NoDoorIn(*directory).c_str());
    return 0;
  }
  std::vector<UsersDoor> listed;
  for (const ListedDoor& door : doors) listed.push_back({"", door});
  PrintDoors(listed, false);
  return 0;
}

int RunWatch(const std::string& node) {
  if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
    std::fprintf(stderr, "reeltrove: --watch needs a terminal.\n");
    return 1;
  }
  std::optional<DoorSocket> door;
  if (::geteuid() == 0 && !RunDirectoryNamed()) {
    door = EveryUsersDoor(node);
  } else {
    bool nothingRuns = false;
    const std::optional<std::string> directory = WatchDirectory(nothingRuns);
    if (!directory) {
      if (nothingRuns) std::fprintf(stderr, "reeltrove: %s\n", kNoDoor);
      return 1;
    }
    door = node.empty() ? OnlyDoor(*directory) : DoorSocket{node, *directory + "/" + node};
  }
  if (!door) return 1;
  DoorConnection connection(*door, watch::Purpose::kWatch);
  if (!connection.Problem().empty()) {
    std::fprintf(stderr, "reeltrove: %s\n", connection.Problem().c_str());
    return 1;
  }
  SetUpTerminalLocale();
  ResetVideo();
  std::unique_ptr<CursesDisplay> display = CursesDisplay::Open();
  if (!display) {
    std::fprintf(stderr, "reeltrove: --watch needs a terminal that can show the screen (is TERM set?).\n");
    return 1;
  }
  InstallStopHandlers();
  const std::string farewell = Watch(connection, door->node, *display).Run();
  display->Close();
  if (!farewell.empty()) std::printf("%s\n", farewell.c_str());
  return 0;
}

}  // namespace pc::linux_host
