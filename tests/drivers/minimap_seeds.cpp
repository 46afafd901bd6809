// Writes the minimap fuzzer's seeds into the folder given: maps small and
// wider than the window, looping and not, with the chip kinds, floor
// colours and marker colours of a sensible data set, a cut system record
// and chips without a record.
#include <cstring>
#include <vector>

#include "game/field/minimap_input.h"
#include "support/seed_files.h"

using namespace minimap_input;

namespace {

std::vector<uint8_t> input(Header h, int32_t kind_step, size_t cells, uint16_t chip_mask) {
  std::vector<uint8_t> out(kCellsAt + 2 * cells, 0);
  std::memcpy(out.data(), &h, sizeof h);
  for (int k = 0; k < kKinds; ++k) {
    const int32_t kind = k * kind_step;
    std::memcpy(out.data() + sizeof h + 4 * k, &kind, 4);
  }
  // System byte n (160 to 319).
  auto system = [&out](int n) -> uint8_t& {
    return out[sizeof(Header) + 4 * kKinds + static_cast<size_t>(n - kSystemFrom)];
  };
  system(171) = 4;  // floor colours
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) system(172 + 3 * i + c) = static_cast<uint8_t>(40 * i + 10 * c);
  for (int k = 0; k < 7; ++k) system(184 + k) = static_cast<uint8_t>(k % 5);
  for (int k = 0; k < 40; ++k)
    for (int c = 0; c < 3; ++c) system(191 + 3 * k + c) = static_cast<uint8_t>(200 - k - c);
  system(293) = 3;
  system(294) = 4;
  system(295) = 20;
  for (int i = 0; i < 5; ++i) {
    system(296 + i) = 1;
    system(301 + i) = static_cast<uint8_t>(2 + i);
  }
  for (size_t i = 0; i < cells; ++i) {
    const uint16_t chip = static_cast<uint16_t>((i * 7) & chip_mask);
    out[kCellsAt + 2 * i] = static_cast<uint8_t>(chip);
    out[kCellsAt + 2 * i + 1] = static_cast<uint8_t>(chip >> 8);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const SeedFiles seeds = {
      {"whole", input(Header{40, 30, 0, 5, 5, 100, 160, 0}, 1, 40 * 30, 0x10f)},
      {"wide_looping", input(Header{72, 66, kLoopX | kLoopY, 2, 60, 50, 160, 24}, 1, 72 * 66, 0x10f)},
      {"wide_edges", input(Header{70, 61, kRightSide, 68, 1, 100, 160, 7}, 1, 70 * 61, 0x30f)},
      {"cut_record", input(Header{20, 20, kNoPage1, 3, 3, 70, 40, 0}, 5, 20 * 20, 0x1ff)},
      {"no_cells", input(Header{9, 7, kNoCells, 1, 1, 100, 160, 0}, -3, 0, 0)},
      {"empty_map", input(Header{0, 12, kNoLayers, 0, 0, 100, 160, 0}, 1, 0, 0)},
  };
  return write_seed_files(argc, argv, seeds);
}
