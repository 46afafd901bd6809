// The save's import from a chosen file (a save or a zip holding one) and its
// export to a chosen place. The chosen file is outside input: it is copied
// with a size cap, a zip is read with the entry limit, and no name inside a
// zip becomes a path.
#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/datadir_saves.h"
#include "host/file_dialogs.h"
#include "host/import.h"
#include "host/save_file.h"
#include "host/zip.h"
#include "runtime/host_layer.h"

namespace {

constexpr size_t kCopyBlock = 65536;
constexpr uint64_t kLargestChosenFile = 64ull << 20;
constexpr uint32_t kLargestZipEntry = 1u << 20;

int say(char* message, uint64_t size, const char* text, int result) {
  if (message != nullptr && size > 0) std::snprintf(message, static_cast<size_t>(size), "%s", text);
  return result;
}

// TRX_SAVE_PICK, else the dialog's answer; empty when nothing was chosen.
std::string pick(FileDialogKind kind, const char* title, const FileDialogFilter* filters, int count,
                 const char* location) {
  const char* given = std::getenv("TRX_SAVE_PICK");
  if (given != nullptr && given[0] != '\0') return given;
  if (dialog_disabled()) return "";
  FileDialogResult result{};
  file_dialog_show(kind, title, filters, count, location, file_dialog_done, &result);
  return result.done ? result.path : "";
}

// Copies the chosen stream to `to` (created anew, never through a link).
// 0, 1 when the file is larger than the cap, -1 when it cannot be copied;
// nothing is left at `to` unless 0.
int copy_capped(SDL_RWops* in, const std::string& to) {
  FILE* out = open_regular_file_for_write(to.c_str());
  if (out == nullptr) return -1;
  std::vector<uint8_t> block(kCopyBlock);
  uint64_t total = 0;
  int result = 0;
  for (;;) {
    SDL_ClearError();
    const size_t n = SDL_RWread(in, block.data(), 1, block.size());
    if (n == 0) {
      if (SDL_GetError()[0] != '\0') result = -1;  // a read error, not the end
      break;
    }
    total += n;
    if (total > kLargestChosenFile) {
      result = 1;
      break;
    }
    if (std::fwrite(block.data(), 1, n, out) != n) {
      result = -1;
      break;
    }
  }
  if (std::fclose(out) != 0 && result == 0) result = -1;
  if (result != 0) unlink(to.c_str());
  return result;
}

// The first entry whose name after its last "/" is "save.bin", or -1.
int find_save_entry(const ZipReader& zip) {
  for (uint32_t i = 0; i < zip.count; ++i) {
    const char* name = zip.entries[i].name;
    const char* slash = std::strrchr(name, '/');
    if (std::strcmp(slash != nullptr ? slash + 1 : name, "save.bin") == 0) return static_cast<int>(i);
  }
  return -1;
}

bool starts_with_pk(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char head[2] = {};
  const bool pk = std::fread(head, 1, 2, f) == 2 && head[0] == 'P' && head[1] == 'K';
  std::fclose(f);
  return pk;
}

// The zip at `copy` holds a save.bin: extracted to `extracted`. 0, or -1
// with the message set; both files are gone on -1.
int unzip_save(const std::string& copy, const std::string& extracted, char* message, uint64_t size) {
  ZipReader zip;
  int index = -1;
  if (zip_open(&zip, copy.c_str()) == 0) index = find_save_entry(zip);
  if (index < 0) {
    zip_close(&zip);
    unlink(copy.c_str());
    return say(message, size, "The zip has no save.bin inside.", -1);
  }
  zip.max_entry_size = kLargestZipEntry;
  const ZipEntry& entry = zip.entries[index];
  // The game-file import's cancel flag, which the zip reader tests, may
  // still be set by an import the player cancelled earlier.
  import_progress()->cancel = false;
  char detail[512];
  bool ok = entry.compressed_size <= kLargestZipEntry && entry.uncompressed_size <= kLargestZipEntry &&
            zip_extract(&zip, static_cast<uint32_t>(index), extracted.c_str(), detail, sizeof detail) == 0;
  zip_close(&zip);
  if (ok && file_replace((extracted + ".tmp").c_str(), extracted.c_str()) != 0) ok = false;
  unlink(copy.c_str());
  if (!ok) {
    unlink((extracted + ".tmp").c_str());
    unlink(extracted.c_str());
    return say(message, size, "The zip's save.bin cannot be read.", -1);
  }
  return 0;
}

// A new file beside `path` for the export's content, never one that exists
// already. The open descriptor, or -1 (errno set).
int create_beside(const std::string& path, std::string* temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(getpid()), counter++);
    *temporary = path + suffix;
    int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes the save to `path` through a temporary beside it that is moved
// over it once it is whole, so a file there is never left half-written.
// 0, or -1 with errno set.
int write_beside_and_move(const std::string& path, const uint8_t* data, size_t length) {
  std::string temporary;
  int fd = create_beside(path, &temporary);
  if (fd < 0) return -1;
  int error = write_all_synced_close(fd, data, length);
  if (error == 0 && host_rename_replace(temporary.c_str(), path.c_str()) != 0) error = errno != 0 ? errno : EIO;
  if (error != 0) {
    unlink(temporary.c_str());
    errno = error;
    return -1;
  }
  return 0;
}

}  // namespace

void file_dialog_done(void* result, const char* path) {
  auto* r = static_cast<FileDialogResult*>(result);
  r->path[0] = '\0';
  if (path != nullptr) {
    const size_t n = std::strlen(path);
    // A cut path would name another file: one that does not fit is none.
    if (n < sizeof r->path) std::memcpy(r->path, path, n + 1);
  }
  r->done = true;
}

int datadir_save_import_pick(char* message, uint64_t size) {
  static const FileDialogFilter kFilters[] = {{"Save (save.bin or .zip)", "bin;zip"}, {"All files", "*"}};
  const std::string chosen = pick(FileDialogKind::kOpenFile, "Import a save", kFilters, 2, nullptr);
  if (chosen.empty()) return say(message, size, "No file was chosen.", -1);

  SDL_RWops* in = SDL_RWFromFile(chosen.c_str(), "rb");
  if (in == nullptr) {
    char text[1200];
    std::snprintf(text, sizeof text, "Cannot read the chosen file (%s).", SDL_GetError());
    return say(message, size, text, -1);
  }
  const std::string data = datadir_path();
  const std::string copy = data + "/import-save.tmp";
  const int copied = data.empty() ? -1 : copy_capped(in, copy);
  SDL_RWclose(in);
  if (copied == 1) return say(message, size, "The chosen file is too large to be a save.", -1);
  if (copied != 0) return say(message, size, "Cannot copy the chosen file.", -1);

  std::string file = copy;
  if (starts_with_pk(copy)) {
    file = copy + ".bin";
    if (unzip_save(copy, file, message, size) != 0) return -1;
  }
  std::vector<uint8_t> save(kSaveSize + 1);
  size_t got = 0;
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    size_t n;
    while (got < save.size() && (n = std::fread(save.data() + got, 1, save.size() - got, f)) > 0) got += n;
    std::fclose(f);
  }
  unlink(file.c_str());
  return save_import_stage(save.data(), got, message, static_cast<size_t>(size));
}

int datadir_save_export_pick(char* message, uint64_t size) {
  const std::string save = datadir_save_path();
  FILE* f = std::fopen(save.c_str(), "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return say(message, size, "There is no save yet.", -1);
    return say(message, size, "The save could not be read.", -1);
  }
  std::vector<uint8_t> data(kSaveSize);
  size_t got = 0, n;
  while (got < data.size() && (n = std::fread(data.data() + got, 1, data.size() - got, f)) > 0) got += n;
  std::fclose(f);
  if (got < kSaveSize) return say(message, size, "The save could not be read.", -1);

  static const FileDialogFilter kFilters[] = {{"Save", "bin"}};
  const std::string place = pick(FileDialogKind::kSaveFile, "Export the save", kFilters, 1, "save.bin");
  if (place.empty()) return say(message, size, "No place was chosen.", -1);
  if (write_beside_and_move(place, data.data(), data.size()) != 0) {
    char text[1200];
    std::snprintf(text, sizeof text, "Could not write the save there (%s).", std::strerror(errno));
    return say(message, size, text, -1);
  }
  SDL_Log("export: save written to %s", place.c_str());
  return say(message, size, "Save exported.", 0);
}
