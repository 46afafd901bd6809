// Writes the bootfiles fuzzer's seeds: identification files and interface
// animation files of animation blobs, in the fuzzer's input layout (flag
// byte, identification length and bytes, then the animation file).
#include <cstring>
#include <string>

#include "support/anm_blob.h"
#include "support/seed_files.h"

namespace {

// An animation file of the blobs, each at the offset after the ones before.
std::vector<uint8_t> animation_file(const std::vector<anm_test::Blob>& blobs) {
  std::vector<uint8_t> out(4 + 4 * blobs.size());
  const int32_t n = static_cast<int32_t>(blobs.size());
  std::memcpy(out.data(), &n, 4);
  for (size_t i = 0; i < blobs.size(); ++i) {
    const int32_t at = static_cast<int32_t>(out.size());
    std::memcpy(out.data() + 4 + 4 * i, &at, 4);
    out.insert(out.end(), blobs[i].bytes.begin(), blobs[i].bytes.end());
  }
  return out;
}

std::vector<uint8_t> input(uint8_t flags, const std::string& ident, const std::vector<uint8_t>& anm) {
  std::vector<uint8_t> out = {flags, static_cast<uint8_t>(ident.size())};
  out.insert(out.end(), ident.begin(), ident.end());
  out.insert(out.end(), anm.begin(), anm.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  using anm_test::build;
  const anm_test::Blob icons = build({0, -1, 5}, {{0, 0, 0, 16, 16}, {1, 16, 0, 8, 8}},
                                     {{{{2, {{0, 1, 2}, {1, 4, 4}}}, {3, {{1, 0, 0}}}}, {{0, 1, 2}}}});
  const anm_test::Blob battle = build({10, 11}, {{1, 0, 0, 32, 32}}, {{{{1, {{0, 0, 0}}}}, {}}});
  const anm_test::Blob empty = build({}, {}, {});
  const std::vector<uint8_t> four = animation_file({icons, battle, empty, battle});
  const std::vector<uint8_t> two = animation_file({icons, battle});
  std::vector<uint8_t> cut = four;
  cut.resize(cut.size() / 2);
  const SeedFiles seeds = {
      {"whole", input(3, "TSL", four)}, {"sibling", input(3, "TQE", two)}, {"cut", input(3, "TQ", cut)},
      {"no ident", input(2, "", four)}, {"no files", input(0, "", {})},    {"short", input(3, "T", {1, 0})},
  };
  return write_seed_files(argc, argv, seeds);
}
