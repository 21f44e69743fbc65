#include "tape/plain_tar_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tape/member_name.h"

namespace tape {

namespace {

constexpr std::size_t kBlockBytes = 512;
// What is read where the walk lands after passing over a member's data: its header and, for
// small members, the next few.
constexpr std::size_t kReadAfterJumpBytes = 4 * 1024;
// The most one read takes while the walk goes on through small members: small enough that the
// buffer stays in the processor's cache as the system copies into it.
constexpr std::size_t kLargestReadBytes = 128 * 1024;

// The volume file read through one buffer, as the walk asks for blocks at rising offsets.
class VolumeFileWindow {
 public:
  VolumeFileWindow(int fd, std::int64_t fileSize) : fd_(fd), fileSize_(fileSize), buffer_(kLargestReadBytes) {}

  bool ReadExactly(void* into, std::size_t size, std::int64_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
      if (offset < start_ || offset >= start_ + static_cast<std::int64_t>(filled_)) {
        if (!Fill(offset)) return false;
      }
      const std::size_t at = static_cast<std::size_t>(offset - start_);
      const std::size_t count = std::min(size, filled_ - at);
      std::memcpy(bytes, buffer_.data() + at, count);
      bytes += count;
      size -= count;
      offset += static_cast<std::int64_t>(count);
    }
    return true;
  }

 private:
  // Reads from the offset: twice what was read before when it follows on from that read (the
  // members are small), else a few blocks.
  bool Fill(std::int64_t offset) {
    const bool followsOn = filled_ > 0 && offset >= start_ + static_cast<std::int64_t>(filled_) &&
                           offset < start_ + static_cast<std::int64_t>(filled_ + readBytes_);
    readBytes_ = followsOn ? std::min(readBytes_ * 2, kLargestReadBytes) : kReadAfterJumpBytes;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(readBytes_), fileSize_ - offset));
    if (offset < 0 || want == 0) return false;
    ssize_t count;
    do {
      count = ::pread(fd_, buffer_.data(), want, offset);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return false;
    start_ = offset;
    filled_ = static_cast<std::size_t>(count);
    return true;
  }

  int fd_;
  std::int64_t fileSize_;
  std::vector<char> buffer_;
  std::int64_t start_ = 0;
  std::size_t filled_ = 0;
  std::size_t readBytes_ = kReadAfterJumpBytes;
};

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsZeroBlock(const char* block) {
  return std::all_of(block, block + kBlockBytes, [](char c) { return c == 0; });
}

// A member that libarchive would read the same way: only a regular file carries data.
bool IsPlainMember(const TarMember& member) {
  const MemberHeader& header = member.header;
  if (!IsAscii(header.pathname) || !IsAscii(header.linkTarget)) return false;
  return header.type == MemberType::kRegular || member.storedBytes == 0;
}

// A file descriptor closed when it goes out of scope.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) {
    do {
      fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
  }
  ~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

}  // namespace

std::optional<std::vector<TarMember>> FindInPlainTar(const std::string& path, const std::string& key) {
  const ReadOnlyFile file(path);
  struct stat info {};
  if (file.fd() < 0 || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  const std::int64_t fileSize = info.st_size;
  VolumeFileWindow window(file.fd(), fileSize);
  const ExactReader read = [&window](void* into, std::size_t size, std::int64_t offset) {
    return window.ReadExactly(into, size, offset);
  };
  std::vector<TarMember> found;
  std::int64_t offset = 0;
  for (bool first = true;; first = false) {
    // The end, after at least one member: the end of the file at a header, or a zero block
    // (whatever follows it is not read, by libarchive either).
    if (offset == fileSize && !first) return found;
    char block[kBlockBytes];
    if (!window.ReadExactly(block, kBlockBytes, offset)) return std::nullopt;
    if (IsZeroBlock(block)) {
      if (first) return std::nullopt;
      return found;
    }
    std::optional<TarMember> member = ReadPlainTarMember(read, offset);
    if (!member || !IsPlainMember(*member)) return std::nullopt;
    const std::int64_t next = EndOfTarData(member->dataOffset, member->storedBytes);
    if (next > fileSize) return std::nullopt;
    member->header.headerOffset = offset;
    if (MatchKey(member->header.pathname) == key) found.push_back(std::move(*member));
    offset = next;
  }
}

}  // namespace tape
