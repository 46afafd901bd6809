// The language pack's costs: parsing a pack of the shipped pack's size, and
// translating a message block as a message load does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "enhance/langpack.h"
#include "support/game_data_builder.h"
#include "support/langpack_builder.h"

namespace {

constexpr int kPackEntries = 11794;

std::string english(int k) { return "The message number " + std::to_string(k) + " of the story"; }

// 11,794 entry lines of about 55 bytes (the shipped pack's 650 KB), every
// tenth an "=" line, some with escapes.
std::string generated_pack() {
  langpack::PackBuilder b;
  for (int k = 0; k < kPackEntries; ++k) {
    const std::string text = "El mensaje n\xc3\xbamero " + std::to_string(k) + (k % 7 == 0 ? "\nde la historia" : "");
    if (k % 10 == 0)
      b.keyed(english(k), k / 4, k % 4, text);
    else
      b.entry(english(k), k / 4, k % 4, text);
  }
  return b.text();
}

void BM_ParsePack(benchmark::State& state) {
  const std::string text = generated_pack();
  for (auto _ : state) {
    LangPack pack;
    benchmark::DoNotOptimize(pack.parse(text.data(), text.size()));
    benchmark::DoNotOptimize(pack.size());
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_ParsePack)->Unit(benchmark::kMillisecond);

// A 600-entry block of the game's six groups, one string an entry, whose
// English texts are all in the pack (found by key or by text); with its log
// line (run with standard error to /dev/null).
void BM_TranslateBlock(benchmark::State& state) {
  const std::string text = generated_pack();
  LangPack pack;
  pack.parse(text.data(), text.size());
  const std::vector<uint8_t> block = gamedata::message_section(
      600, 1, [](int i, int l, int) { return l == 1 ? english(4 * i) : "other " + std::to_string(l); });
  int size = 0;
  for (auto _ : state) {
    char* out = pack.translate(reinterpret_cast<const char*>(block.data()), block.size(), 1, 6, 1, &size);
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}
BENCHMARK(BM_TranslateBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
