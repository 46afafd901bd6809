// Opens arbitrary bytes as a zip archive and extracts every entry (up to a
// limit of 1 MiB each, as the save import does): no crash, no sanitizer
// report, no leak; an extraction that succeeds wrote exactly the entry's
// size with its CRC-32, one that fails left no temporary.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/checksum.h"
#include "host/import_progress.h"
#include "host/zip.h"

// The import's progress is not part of this target.
void import_progress_add(uint64_t) {}
bool import_cancel_requested() { return false; }
void import_note_replaced(int) {}

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "zip_fuzz: %s\n", what);
    std::abort();
  }
}

std::string g_folder;

void remove_folder() {
  unlink((g_folder + "/in.zip").c_str());
  unlink((g_folder + "/out.tmp").c_str());
  rmdir(g_folder.c_str());
}

// The run's own folder, removed when the run ends.
const std::string& folder() {
  if (g_folder.empty()) {
    g_folder = "/tmp/trx-zip-fuzz-" + std::to_string(getpid());
    mkdir(g_folder.c_str(), 0700);
    std::atexit(remove_folder);
  }
  return g_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string archive = folder() + "/in.zip";
  FILE* f = std::fopen(archive.c_str(), "wb");
  check(f != nullptr, "cannot write the input");
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  ZipReader zip;
  if (zip_open(&zip, archive.c_str()) == 0) {
    check(zip.count > 0 && zip.count < 0xFFFF && zip.entries != nullptr, "directory");
    zip.max_entry_size = 1 << 20;
    const std::string out = folder() + "/out";
    for (uint32_t i = 0; i < zip.count && i < 64; ++i) {
      check(zip.entries[i].name[kZipNameSize - 1] == '\0', "name");
      char msg[512];
      int rc = zip_extract(&zip, i, out.c_str(), msg, sizeof msg);
      struct stat st;
      const bool left = stat((out + ".tmp").c_str(), &st) == 0;
      if (rc == 0) {
        check(left && static_cast<uint64_t>(st.st_size) == zip.entries[i].uncompressed_size, "size");
        std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
        FILE* r = std::fopen((out + ".tmp").c_str(), "rb");
        check(r != nullptr && std::fread(bytes.data(), 1, bytes.size(), r) == bytes.size(), "read back");
        std::fclose(r);
        check(crc32_update(0, bytes.data(), bytes.size()) == zip.entries[i].crc32, "crc");
        unlink((out + ".tmp").c_str());
      } else {
        check(rc == -1 && !left && msg[0] != '\0', "failure");
      }
    }
    zip_close(&zip);
  } else {
    check(zip.file == nullptr && zip.entries == nullptr && zip.count == 0, "refused reader");
  }
  unlink(archive.c_str());
  return 0;
}
