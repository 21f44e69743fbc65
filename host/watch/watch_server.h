#pragma once
// The door's local screen and keyboard, served on a unix socket in the run directory to the
// sysop's `reeltrove --watch` and listed to `reeltrove --who`. One thread of its own does all the
// socket work; the program's thread only hands it a copy of the screen now and then and takes
// the keys it has gathered, so that no watcher, however slow or broken, can hold the call up.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/watch/node_board.h"
#include "host/watch/node_claim.h"
#include "host/watch/watch_protocol.h"
#include "pc/machine/devices.h"

namespace pc::linux_host {

class WatchServer : public NodeBoard {
 public:
  // After an accept that finds the door out of descriptors (the connection stays queued, so the
  // socket stays ready), the next is tried this much later: the door never spins on it.
  static constexpr std::chrono::milliseconds kAcceptPause{250};

  // report takes, once and on the program's thread, the reason the screen cannot be served;
  // wake is called from the server's thread when a watcher's key has come; note takes, on the
  // program's thread, what the sysop should know although the screen is served (the node's name
  // was taken, so it is served under another).
  WatchServer(std::function<void(const std::string&)> report, std::function<void()> wake,
              std::function<void(const std::string&)> note = nullptr);
  ~WatchServer() override;
  WatchServer(const WatchServer&) = delete;
  WatchServer& operator=(const WatchServer&) = delete;

  // Opens the node's socket and starts serving (once; a second announcement is ignored).
  // Under the node's name, or when another running door serves that name, the first of NAME-2,
  // NAME-3, ... that none does.
  void Announce(std::string_view name, std::function<NodeDetails()> describe) override;
  // A node number of this door's own, held until Close or the program's end.
  NodeClaim ClaimNode(std::int32_t first, std::int32_t last) override { return numbers_.Take(first, last); }

  // The screen as it is now, from the program's thread: taken at most a few dozen times a
  // second, and the node's details about once a second.
  void Capture(const VideoHardware& video);
  // How long until a Capture takes what the last ones put off: a changed screen held back until
  // its frame, or details held back because they were taken less than a second before;
  // DisplayDevice::kNothingPutOff when nothing waits (or nothing is served).
  std::uint32_t MsUntilPutOffCaptured(const VideoHardware& video) const;

  // The keys watchers have typed, for the local keyboard (the program's thread).
  bool KeyWaiting() const { return keysWaiting_.load() > 0; }
  KeyEvent TakeKey();
  // True while a watcher is attached.
  bool Watched() const { return watchers_.load() > 0; }

  // Sends the last screen and the end to every watcher (waiting a moment at most), then closes
  // every connection, removes the socket and gives the node number back.
  void Close(const VideoHardware& lastScreen);

  // The socket's path while it is served; empty otherwise.
  const std::string& SocketPath() const { return socketPath_; }

 private:
  struct Client;
  // What the program's thread hands the server's.
  struct Latest {
    watch::Frame frame;
    std::uint64_t serial = 0;
    NodeDetails details;
    std::uint64_t captures = 0;  // counts every Capture that took anything
  };
  // The server's thread's own: its connections, what it serves them, and what it waits on.
  struct Serving;

  // Binds the socket under the first of the node's names that no running door serves.
  bool BindFreeName(const std::string& directory);
  enum class BindResult { kBound, kServedByAnother, kFailed };
  // Binds the socket at its path, replacing one left by a door that was killed; kFailed (and the
  // reason reported) when it cannot.
  BindResult Bind(const std::string& path);
  // The server's thread: turn after turn of waiting, accepting, reading, sending and dropping,
  // until Close; then the goodbyes.
  void Serve();
  // Waits for the sockets, a wake-up, or the time when accepting resumes or a client may have
  // stalled; false when the wait itself fails.
  bool WaitForWork(Serving& serving);
  // The newest screen and details the program's thread has handed over.
  void TakeLatest(Latest& latest);
  // True when a Capture took something since latest was taken.
  bool CapturedSince(const Latest& latest);
  // Takes every waiting connection of the door's own user or root; closes any other at once.
  void Accept(Serving& serving);
  // Reads from every connection the wait found ready.
  void ReceiveFromReady(Serving& serving);
  // Reads what a client has sent and acts on each whole message.
  void Receive(Client& client);
  void TakeMessage(Client& client, const watch::Message& message);
  // The first message: a watch, a listing, a refusal of another version, or the end.
  void TakeHello(Client& client, const watch::Message& message);
  // A watcher's message after its hello: a key for the local keyboard, or the end.
  void TakeWatcherKey(Client& client, const watch::Message& message);
  // Gives every client what it has not seen yet, and ends the ones that stall.
  void SendUpdates(Serving& serving);
  // Queues what a watcher has not seen yet: the node's details, and the newest screen once the
  // last one has gone.
  void Update(Client& client, const Latest& latest, std::size_t watchers);
  // Sends what is queued without waiting.
  void Flush(Client& client);
  // Gives every watcher the last screen and the end, for a moment at most.
  void SayGoodbye(std::deque<Client>& clients, const Latest& latest);
  std::string NodePayload(const NodeDetails& details, std::size_t watchers) const;
  // Wakes the server's thread.
  void Signal();

  std::function<void(const std::string&)> report_;
  std::function<void()> wake_;
  std::function<void(const std::string&)> note_;
  std::function<NodeDetails()> describe_;
  std::string name_;
  std::string socketPath_;
  std::string runDirectory_;  // where the socket is, for the run directory's lock
  NodeNumbers numbers_;
  int listenFd_ = -1;
  int eventFd_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> watchers_{0};
  std::atomic<int> keysWaiting_{0};

  std::mutex mutex_;  // guards latest_ and keys_
  Latest latest_;
  std::deque<KeyEvent> keys_;

  // The program's thread's own: when it last handed over a screen and the details.
  std::uint64_t capturedChanges_ = ~std::uint64_t{0};
  std::chrono::steady_clock::time_point nextCapture_{};
  std::chrono::steady_clock::time_point nextDetails_{};
  bool detailsPutOff_ = false;  // a Capture since the details were last taken left them as they were
};

}  // namespace pc::linux_host
