#pragma once
// What an inherited descriptor is: the host hands the door a tty or a socket by its number.
namespace pc {

enum class DescriptorKind {
  kClosed,  // no open descriptor of that number (or a negative number)
  kTty,
  kSocket,  // a stream socket
  kOther,   // a file, a pipe, a datagram socket
};

// The kind of the open descriptor fd of this process.
DescriptorKind KindOfDescriptor(int fd);

}  // namespace pc
