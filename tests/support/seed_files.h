// The fuzzers' seed drivers: named files written into the folder given as
// the one argument.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using SeedFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// main's body: 0 when every file is written, 1 (the failing path printed)
// when one is not, 2 without the folder.
inline int write_seed_files(int argc, char** argv, const SeedFiles& seeds) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  for (const auto& [name, bytes] : seeds) {
    const std::string path = std::string(argv[1]) + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    if (f == nullptr || std::fclose(f) != 0 || !ok) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
