// Throughput of SHA-256 over a 64 MiB file and of extracting a 64 MiB stored
// zip entry (CRC-32 checked), in bytes per second; the file benchmarks by
// the wall clock (the page cache holds the files).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/checksum.h"
#include "host/import.h"
#include "host/zip.h"

namespace fs = std::filesystem;

namespace {

// 67,108,864 bytes: a multiple of 8, which the fill loop in Files relies on when it writes 8 bytes
// per step, and small enough for the 32-bit size fields of a zip header.
constexpr size_t kSize = 64u << 20;

// Low byte first, the byte order of zip fields: 0x0102 is appended as 02 01.
void put16(std::vector<uint8_t>* b, uint16_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x04034b50 becomes 50 4b 03 04.
void put32(std::vector<uint8_t>* b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}

// A folder with data.bin (64 MiB of noise) and stored.zip holding it.
struct Files {
  fs::path folder, data, zip;
  Files() {
    // The process id keeps two runs at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("trx-zip-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    data = folder / "data.bin";
    zip = folder / "stored.zip";
    std::vector<uint8_t> bytes(kSize);
    // A fixed seed gives the same noise, and so the same CRC-32, in each run.
    std::mt19937_64 rng(1);
    for (size_t i = 0; i < kSize; i += 8) {
      uint64_t v = rng();
      std::memcpy(bytes.data() + i, &v, 8);
    }
    FILE* f = std::fopen(data.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    const uint32_t crc = crc32_update(0, bytes.data(), bytes.size());
    const std::string name = "assets/main.obb";
    std::vector<uint8_t> local, central, end;
    // Local header: 30 fixed bytes and the 15-character name, 45 in all. The zero after the flags
    // is method 0, stored, so the compressed and uncompressed sizes are both kSize.
    put32(&local, 0x04034b50);
    put16(&local, 10), put16(&local, 0), put16(&local, 0), put16(&local, 0), put16(&local, 0);
    put32(&local, crc), put32(&local, kSize), put32(&local, kSize);
    put16(&local, static_cast<uint16_t>(name.size())), put16(&local, 0);
    local.insert(local.end(), name.begin(), name.end());
    put32(&central, 0x02014b50);
    put16(&central, 20), put16(&central, 10), put16(&central, 0), put16(&central, 0);
    put16(&central, 0), put16(&central, 0);
    put32(&central, crc), put32(&central, kSize), put32(&central, kSize);
    put16(&central, static_cast<uint16_t>(name.size()));
    put16(&central, 0), put16(&central, 0), put16(&central, 0), put16(&central, 0);
    // The second zero is the offset of the local header: the entry begins at byte 0 of the
    // archive.
    put32(&central, 0), put32(&central, 0);
    central.insert(central.end(), name.begin(), name.end());
    put32(&end, 0x06054b50);
    put16(&end, 0), put16(&end, 0), put16(&end, 1), put16(&end, 1);
    put32(&end, static_cast<uint32_t>(central.size()));
    // The directory follows the header and the data, at 45 + 67,108,864 = 67,108,909. The four
    // writes below must keep that order, or this offset points elsewhere.
    put32(&end, static_cast<uint32_t>(local.size() + kSize));
    put16(&end, 0);
    f = std::fopen(zip.c_str(), "wb");
    std::fwrite(local.data(), 1, local.size(), f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fwrite(central.data(), 1, central.size(), f);
    std::fwrite(end.data(), 1, end.size(), f);
    std::fclose(f);
  }
  ~Files() {
    // The error_code overload reports a failure through ec instead of throwing it out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Files& files() {
  // Built at the first call, so a run that filters out the file benchmarks does not write the two
  // 64 MiB files; the folder is removed at normal program exit.
  static Files f;
  return f;
}

void BM_Sha256Memory(benchmark::State& state) {
  std::vector<uint8_t> bytes(kSize, 0x5a);
  char hex[kSha256HexSize];
  for (auto _ : state) {
    Sha256Context c;
    sha256_init(&c);
    sha256_update(&c, bytes.data(), bytes.size());
    sha256_final_hex(&c, hex);
    benchmark::DoNotOptimize(hex);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Sha256Memory)->Unit(benchmark::kMillisecond);

void BM_Sha256File(benchmark::State& state) {
  // Called ahead of the loop, so that writing the files is not timed.
  const std::string path = files().data.string();
  import_progress_reset();
  char hex[kSha256HexSize];
  for (auto _ : state) {
    if (sha256_file_hex(path.c_str(), hex) != 0) state.SkipWithError("cannot hash");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Sha256File)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Crc32Memory(benchmark::State& state) {
  std::vector<uint8_t> bytes(kSize, 0xa5);
  for (auto _ : state) benchmark::DoNotOptimize(crc32_update(0, bytes.data(), bytes.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_Crc32Memory)->Unit(benchmark::kMillisecond);

void BM_ExtractStoredEntry(benchmark::State& state) {
  const std::string out = (files().folder / "main.obb").string();
  ZipReader zip;
  if (zip_open(&zip, files().zip.c_str()) != 0) {
    state.SkipWithError("cannot open the zip");
    return;
  }
  import_progress_reset();
  char msg[256];
  for (auto _ : state) {
    if (zip_extract(&zip, 0, out.c_str(), msg, sizeof msg) != 0) state.SkipWithError(msg);
  }
  zip_close(&zip);
  // zip_extract appends .tmp to the path it is given, so the iterations rewrite this one file and
  // main.obb itself is not made.
  std::remove((out + ".tmp").c_str());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSize);
}
BENCHMARK(BM_ExtractStoredEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
