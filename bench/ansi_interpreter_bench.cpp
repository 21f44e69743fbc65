// Throughput of the local ANSI interpreter: bytes a second from what the door sends into the
// screen cells, for a mix like a catalogue listing: colour changes, text, line ends and cursor
// moves, with the window scrolling.
#include <benchmark/benchmark.h>

#include <string>

#include "door/io/ansi_interpreter.h"
#include "door/io/door_output.h"
#include "door/reeltrove.h"
#include "machines/sim_machine.h"
#include "pc/screen/console.h"
#include "pc/screen/video.h"

namespace {

constexpr int kLinesInSample = 200;
constexpr int kTextWindowBottom = 23;

// A screenful after screenful of coloured catalogue lines, each now and then placed by a cursor
// move, as the menu and the listings send them.
std::string CatalogueSample() {
  std::string sample;
  for (int line = 0; line < kLinesInSample; ++line) {
    if (line % 10 == 0) {
      sample += "\x1b[";
      sample += std::to_string(line % kTextWindowBottom + 1);
      sample += ";1H";
    }
    sample += reeltrove::AnsiColorCode(static_cast<std::uint16_t>(line % 15 + 1));
    sample += "FILE";
    sample += std::to_string(line % 1000);
    sample += ".ZIP    ";
    sample += reeltrove::AnsiColorCode(0x0E);
    sample += std::to_string(100000 + line * 37);
    sample += "  12-24-93  ";
    sample += reeltrove::AnsiColorCode(0x07);
    sample += "Backup of the message base, volume ";
    sample += std::to_string(line % 20 + 1);
    if (line % 7 == 0) sample += "\x1b[5D\x1b[K";
    sample += "\r\n";
  }
  return sample;
}

void BM_LocalWriteCatalogue(benchmark::State& state) {
  reeltrove::ResetDoor();
  pc::sim::SimMachine machine;
  pc::console::Window(1, 1, 80, kTextWindowBottom);
  const std::string sample = CatalogueSample();
  for (auto _ : state) {
    reeltrove::LocalWrite(sample);
    benchmark::DoNotOptimize(pc::sim::CellChar(1, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample.size()));
}
BENCHMARK(BM_LocalWriteCatalogue);

// Lines of plain text, each ended by CR LF.
std::string PlainTextSample() {
  std::string sample;
  for (int line = 0; line < kLinesInSample; ++line) {
    sample.append(70, 'x');
    sample += "\r\n";
  }
  return sample;
}

void BM_LocalWritePlainText(benchmark::State& state) {
  reeltrove::ResetDoor();
  pc::sim::SimMachine machine;
  pc::console::Window(1, 1, 80, kTextWindowBottom);
  const std::string sample = PlainTextSample();
  for (auto _ : state) {
    reeltrove::LocalWrite(sample);
    benchmark::DoNotOptimize(pc::sim::CellChar(1, 1));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample.size()));
}
BENCHMARK(BM_LocalWritePlainText);

// The peer of both: the same bytes stored into the screen's cells as they stand, each with an
// attribute, row after row of the window and round again, with nothing read or interpreted; the
// least any screen that keeps cells must do for them.
void CellsFilled(benchmark::State& state, const std::string& sample) {
  pc::VideoMemory cells{};
  constexpr std::size_t kWindowBytes = static_cast<std::size_t>(kTextWindowBottom) * pc::kRowBytes;
  for (auto _ : state) {
    std::size_t at = 0;
    for (const char c : sample) {
      cells[at] = static_cast<std::uint8_t>(c);
      cells[at + 1] = 0x07;
      at = at + 2 == kWindowBytes ? 0 : at + 2;
    }
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(sample.size()));
}

void BM_CellsFilledCatalogue(benchmark::State& state) { CellsFilled(state, CatalogueSample()); }
BENCHMARK(BM_CellsFilledCatalogue);

void BM_CellsFilledPlainText(benchmark::State& state) { CellsFilled(state, PlainTextSample()); }
BENCHMARK(BM_CellsFilledPlainText);

}  // namespace
