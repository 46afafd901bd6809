// Parses a fuzzed language pack, then translates a fuzzed message block held
// in an allocation of exactly its size (so any read past it is a finding),
// and checks that a translated block is whole: every string of the walk
// present, in its bounds.
//
// Input: groups byte, slots byte, pack length (2 bytes, little-endian), the
// pack's text, then the block. Lines keyed by the block's first group-1
// strings are added to the pack, so the translation paths are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/langpack.h"
#include "support/langpack_builder.h"

// The pack's log lines are not what is fuzzed.
int log_printf(const char*, ...) { return 0; }

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "langpack_fuzz: %s\n", what);
    std::abort();
  }
}

// Pack lines for up to 8 group-1 strings of the block, read within its size.
std::string lines_for(const uint8_t* b, size_t size, int groups, int slots, const uint8_t* texts, size_t text_size) {
  std::string out;
  if (size < 2 || groups < 2 || slots < 1) return out;
  const size_t count = size_t{b[0]} << 8 | b[1];
  size_t p = 2;
  int added = 0;
  for (size_t e = 0; e < count && added < 8; ++e)
    for (int g = 0; g < groups && added < 8; ++g)
      for (int s = 0; s < slots && added < 8; ++s) {
        if (size - p < 2) return out;
        const size_t n = size_t{b[p]} << 8 | b[p + 1];
        if (size - p - 2 < n + 1) return out;
        if (g == 1) {
          const std::string english(reinterpret_cast<const char*>(b + p + 2), n);
          const std::string text(reinterpret_cast<const char*>(texts), std::min<size_t>(text_size, 3 * added + 5));
          out += (added % 3 == 0 ? "=" : "") + langpack::key(english, static_cast<int>(e), s) + " " + text + "\n";
          ++added;
        }
        p += 3 + n;
      }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int groups = data[0] % 18, slots = data[1] % 10;
  const size_t pack_size = std::min<size_t>(size - 4, size_t{data[2]} | size_t{data[3]} << 8);
  const uint8_t* pack_text = data + 4;
  const uint8_t* block_bytes = pack_text + pack_size;
  const size_t block_size = size - 4 - pack_size;

  std::string text(reinterpret_cast<const char*>(pack_text), pack_size);
  text += "\n" + lines_for(block_bytes, block_size, groups, slots, pack_text, pack_size);
  LangPack pack;
  check(pack.parse(text.data(), text.size()), "parse");
  for (size_t i = 0; i < pack.size(); ++i) {
    const LangPackEntry& e = pack.entry(i);
    check(e.length <= kLangPackMaxText && e.text[e.length] == '\0', "entry text");
  }

  char* block = static_cast<char*>(std::malloc(block_size != 0 ? block_size : 1));
  if (block_size != 0) std::memcpy(block, block_bytes, block_size);
  int out_size = -1;
  char* out = pack.translate(block, block_size, slots, groups, 1, &out_size);
  if (out != nullptr) {
    check(out_size >= 2, "size");
    const auto strings = langpack::block_strings(out, static_cast<size_t>(out_size), groups, slots);
    const size_t count = static_cast<size_t>(static_cast<uint8_t>(out[0])) << 8 | static_cast<uint8_t>(out[1]);
    check(strings.size() == count, "every entry in the translated block");
    size_t used = 2;
    for (const auto& entry : strings)
      for (const std::string& s : entry) used += 3 + s.size();
    check(used == static_cast<size_t>(out_size), "nothing after the strings");
    std::free(out);
  } else {
    check(out_size == 0, "no size without a block");
  }
  std::free(block);
  return 0;
}
