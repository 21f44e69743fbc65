#pragma once
// The PC's serial hardware as one device of the machine: four UARTs at the COM1 to COM4 addresses
// with their IRQ lines (COM1 and COM3 on IRQ 4, COM2 and COM4 on IRQ 3), the master 8259, the
// interrupt vectors and the interrupt lock, all reached through the I/O port bus. The line behind
// each UART is attached by the machine (a tty on Linux, a scripted line in tests); the line side
// hands received bytes in through Receive, which raises the port's interrupt when IER, OUT2 and
// the 8259 let it through and runs the installed handler under the interrupt lock. A program may
// hold the bus across a run of accesses (taking it once, not per access); the lines behind the
// UARTs learn where a run of transmitted bytes ends.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/serial/caller_line.h"
#include "pc/serial/interrupts.h"
#include "pc/serial/pic_8259.h"
#include "pc/serial/uart_8250.h"

namespace pc {

constexpr int kComPorts = 4;

// One port write, as tests see them.
struct PortWrite {
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  bool operator==(const PortWrite&) const = default;
};

class SerialHardware {
 public:
  virtual ~SerialHardware() = default;

  // The bus: a port read or write reaches the UART or 8259 register at that address.
  std::uint8_t In(std::uint16_t port);
  void Out(std::uint16_t port, std::uint8_t value);
  // A string output (REP OUTSB): every byte to the one port in a single access of the bus, as the
  // writes of each in turn would be.
  void OutString(std::uint16_t port, std::span<const std::uint8_t> values);
  // The bus held by this thread across several accesses; holds nest. When the outermost ends, the
  // lines of the UARTs that transmitted meanwhile are told the burst ended (an access outside any
  // hold is a burst of its own).
  void HoldBus();
  void ReleaseBus();
  // Ends the outermost hold as ReleaseBus does but leaves the burst under way open: the next hold
  // goes on with it, and whichever release ends a hold next ends it. A long output gives the
  // receive side its turn between runs without cutting what it sends into short bursts.
  void ReleaseBusWithinBurst();
  // Rests until the UART at a port may take another byte, as its line tells; false at once when
  // the line cannot tell. Not while the bus is held.
  bool WaitForTransmitRoom(std::uint16_t port);
  // True when the line of the UART at a port tells of a lost carrier by itself (see
  // UartLine::TellsOfCarrierLoss); false with no line.
  bool CarrierLossTold(std::uint16_t port);

  // Puts a line behind COMn (nullptr unplugs it).
  void AttachLine(int com, UartLine* line);
  // Finds and attaches the line of COMn, looking first in the node's directory (a host path; empty
  // for none). The machine knows where lines are; the default has none to find.
  virtual void ConnectLine(int com, std::string_view nodeDirectory);
  // Why COMn has no line behind it, in words; empty when it has one.
  std::string MissingLine(int com);
  // Puts the line the door was told of behind COMn, before the port opens (see caller_line.h);
  // false with the reason when it cannot be had. The default keeps it for a test to look at.
  virtual bool PlaceLine(int com, CallerLine line, std::string* reason);
  // Writes text straight to a caller's line that no port has (stdio, a socket, a connection to
  // make), for a caller the door cannot serve; nothing for a tty or a COM port. The default keeps
  // what it was told for a test to look at.
  virtual void TellLine(const CallerLine& line, std::string_view text);
  struct ToldLine {
    CallerLine::Kind kind;
    int descriptor;
    std::string address;
    std::string text;
  };
  const std::vector<ToldLine>& ToldLines() const { return toldLines_; }
  // The line last placed, and on which port (0 for none).
  const CallerLine& PlacedLine() const { return placedLine_; }
  int PlacedCom() const { return placedCom_; }

  // The line side: received bytes for COMn, as many as the UART has room for (the rest stays with
  // the line, as a tty keeps unread input). Runs the port's handler when its interrupt gets through.
  // Returns how many were taken.
  std::size_t Receive(int com, std::span<const std::uint8_t> bytes);
  // True when COMn's UART holds received data.
  bool DataWaiting(int com);

  // The machine's vectors and interrupt lock.
  InterruptSystem& Interrupts() { return interrupts_; }
  // Every later port write is appended to the log (nullptr stops it).
  void RecordWrites(std::vector<PortWrite>* log) { writeLog_ = log; }

 protected:
  // What ConnectLine found instead of a line, for MissingLine.
  void NoteMissingLine(int com, std::string reason);

 private:
  // Runs the handler of every interrupt that gets through; the interrupt lock is held.
  void DeliverInterrupts();
  // The UART whose registers cover a port, and the register's offset.
  Uart8250* UartAt(std::uint16_t port, std::uint16_t* offset);
  // One access on the bus, which the caller has; a write returns the UART it reached, if any.
  std::uint8_t Read(std::uint16_t port);
  Uart8250* Write(std::uint16_t port, std::uint8_t value);

  InterruptSystem interrupts_;
  // Tells the lines of every UART that transmitted since the last time that their burst ended.
  void EndTransmitBursts();

  // True when this thread holds the bus (see HoldBus).
  bool HeldHere() const;
  // The bus for one access: taken, unless this thread holds it already.
  std::unique_lock<std::mutex> Access();

  std::mutex bus_;  // one register access at a time, between the main line and the line side
  int holdDepth_ = 0;  // the nesting of holds, by the one thread that holds the bus
  std::array<Uart8250, kComPorts> uarts_;
  Pic8259 pic_;
  std::vector<PortWrite>* writeLog_ = nullptr;
  CallerLine placedLine_;
  int placedCom_ = 0;
  std::array<std::string, kComPorts> missingLines_;
  std::vector<ToldLine> toldLines_;
};

// Asks the installed machine to connect COMn's line (see SerialHardware::ConnectLine).
void ConnectComLine(int com, std::string_view nodeDirectory);
// Tells a caller's line that no port has (see SerialHardware::TellLine), on the installed machine.
void TellCallerLine(const CallerLine& line, std::string_view text);
// Why the installed machine's COMn has no line, in words (see SerialHardware::MissingLine); empty
// when it has one, or when the machine has no serial hardware to ask.
std::string MissingComLine(int com);
// The installed machine's bus held across a run of port accesses (see SerialHardware::HoldBus).
void HoldPortBus();
void ReleasePortBus();
void ReleasePortBusWithinBurst();
// One rest of a wait for the UART at a port to take a byte: the screen brought up to date at a
// frame rate, then a rest until the line has room (or a moment passed), or a pause of pauseMs
// when its line cannot tell (see SerialHardware::WaitForTransmitRoom).
void RestForTransmitter(std::uint16_t port, std::uint32_t pauseMs);
// Whether the installed machine's line at a port tells of a lost carrier by itself (see
// SerialHardware::CarrierLossTold); false without serial hardware.
bool CarrierLossTold(std::uint16_t port);

}  // namespace pc
