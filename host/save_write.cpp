/*
 * Lets the game write saves through ordinary FILE streams while the data goes to a temporary that
 * replaces the real file only at close. save_fopen claims a slot in a small table, opens the
 * temporary and stores the write there; save_fclose finds the slot by its stream, closes it, keeps
 * the old file as a backup where wanted, and moves the temporary into place. Opens that don't fit
 * this scheme get a plain stream, which save_fclose does not recognise. Write failures are
 * counted, and enough of them end the program through the fatal error functions below.
 */
#include "host/save_write.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "host/dialog_switch.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

// Eight writes can be in progress at once; with all slots taken, the next file is opened directly
// and written in place.
constexpr int kSlots = 8;
constexpr size_t kPathMax = 1024;

// A write in progress. The slot is taken before its temporary is opened and
// given back after the temporary is gone; its write is read and changed only
// under the lock, or by the thread that took it out.
struct SaveWriteSlot {
  bool used;
  HostSafeWrite write;
  int keep_backup;
  int opened_for_write;
};

SaveWriteSlot g_slots[kSlots];
std::atomic_flag g_slots_flag = ATOMIC_FLAG_INIT;

// A spin lock that cannot be taken twice by one thread: calling another slot function while
// holding it would spin forever. Keep file work out of its scope, as other threads busy-wait.
struct SlotLock {
  SlotLock() {
    while (g_slots_flag.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~SlotLock() { g_slots_flag.clear(std::memory_order_release); }
};

SaveWriteSlot* claim_slot() {
  SlotLock lock;
  for (SaveWriteSlot& s : g_slots) {
    if (!s.used) {
      s.used = true;
      return &s;
    }
  }
  return nullptr;
}

void fill_slot(SaveWriteSlot* s, HostSafeWrite&& write, int keep_backup, int opened_for_write) {
  SlotLock lock;
  s->write = std::move(write);
  s->keep_backup = keep_backup;
  s->opened_for_write = opened_for_write;
}

void free_slot(SaveWriteSlot* s) {
  SlotLock lock;
  s->used = false;
  s->write = HostSafeWrite{};
  s->keep_backup = 0;
  s->opened_for_write = 0;
}

// The slot whose temporary is `file`, its write moved to *write; the slot
// stays taken until free_slot.
SaveWriteSlot* take_slot(FILE* file, HostSafeWrite* write) {
  SlotLock lock;
  // Keeps a null stream from being matched with a slot that is claimed but not yet filled.
  if (file == nullptr) return nullptr;
  for (SaveWriteSlot& s : g_slots) {
    if (s.used && s.write.file == file) {
      *write = std::move(s.write);
      // The emptied slot stays used, so nobody claims it, but it no longer matches the stream.
      // That matters because the C library may give the same FILE address to a new stream once
      // this one is closed.
      s.write = HostSafeWrite{};
      return &s;
    }
  }
  return nullptr;
}

FILE* open_plain(const char* path, const char* mode) {
  FILE* f = std::fopen(path, mode);
  // A failed open for reading only is not reported. The 0 passed below makes the failure count
  // towards the limit instead of ending the program at once, even for mode "w".
  if (f == nullptr && (mode[0] == 'w' || std::strchr(mode, '+') != nullptr)) {
    // Reporting can change errno, so the cause is put back for the caller.
    int error = errno;
    save_write_failed(path, error, 0);
    errno = error;
  }
  return f;
}

// TRX_DIRECT_SAVES, read at the first open.
bool direct_saves() {
  static const bool direct = [] {
#if TRX_TEST_HOOKS
    return std::getenv("TRX_DIRECT_SAVES") != nullptr;
#else
    log_test_hook_ignored("TRX_DIRECT_SAVES");
    return false;
#endif
  }();
  return direct;
}

// Just before a temporary is moved over its file.
void before_rename() {
#if TRX_TEST_HOOKS
  static std::atomic<long> renames{0};
  const char* at = std::getenv("TRX_SAVE_KILL_BEFORE_RENAME");
  if (at == nullptr) return;
  const long n = std::strtol(at, nullptr, 10);
  // fetch_add returns the old count, so the + 1 numbers renames from 1: with "3" the third one is
  // killed. Values below 1 act as 1.
  if (renames.fetch_add(1) + 1 == (n >= 1 ? n : 1)) raise(SIGKILL);
#else
  log_test_hook_ignored("TRX_SAVE_KILL_BEFORE_RENAME");
#endif
}

// Failure memory of save_write_failed.
char g_failed_path[1024];
int64_t g_failed_since = 0;
int g_failed_count = 0;

}  // namespace

int save_copy_file(const char* from, const char* to) { return host_copy_file(from, to) == 0 ? 0 : -1; }

FILE* save_fopen(const char* path, const char* mode) {
  if (direct_saves()) return open_plain(path, mode);
  const bool write = mode[0] == 'w';
  const bool update = mode[0] == 'r' && std::strchr(mode, '+') != nullptr;
  // Plain reads and appends go straight to the file. An update is recognised by the plus sign
  // anywhere in the mode, so "r+b" and "rb+" both qualify.
  if ((!write && !update) || std::strlen(path) >= kPathMax) return open_plain(path, mode);

  struct stat st;
  const bool exists = stat(path, &st) == 0;
  // Moving a temporary over a device or pipe would replace it with a regular file.
  if (exists && !S_ISREG(st.st_mode)) return open_plain(path, mode);
  if (update && (!exists || access(path, R_OK | W_OK) != 0)) return open_plain(path, mode);
  // A rename needs rights on the folder, not on the file, and could replace a read-only save; the
  // plain open fails on it as the game would expect.
  if (write && exists && access(path, W_OK) != 0) return open_plain(path, mode);

  SaveWriteSlot* slot = claim_slot();
  if (slot == nullptr) return open_plain(path, mode);
  HostSafeWrite w;
  if (host_safe_write_open(&w, path, mode) != 0) {
    if (w.failed == HostSafeWriteStep::kCopied)
      log_printf("[save] %s: no temporary copy (%s); writing in place\n", path, std::strerror(w.error));
    free_slot(slot);
    return open_plain(path, mode);
  }
  FILE* f = w.file;
  // Filled without a race, as no one else has the stream before the return. Only a "w" over a
  // non-empty file asks for a backup; an update does not.
  fill_slot(slot, std::move(w), write && exists && st.st_size > 0, write);
  return f;
}

int save_fclose(FILE* file, int* result) {
  HostSafeWrite w;
  SaveWriteSlot* slot = take_slot(file, &w);
  // 0 means the stream is not tracked here: it is still open and *result is untouched.
  if (slot == nullptr) return 0;

  bool ok = host_safe_write_close(&w) == 0;
  // Has to come before the replace, while the path still names the old file. A failed copy only
  // leaves out the log line; the save goes on.
  if (ok && slot->keep_backup) {
    std::string backup = w.path + ".bak";
    if (save_copy_file(w.path.c_str(), backup.c_str()) == 0)
      log_printf("[save] %s is rewritten; the old file is kept as %s\n", w.path.c_str(), backup.c_str());
  }
  if (ok) before_rename();
  if (ok && host_safe_write_replace(&w) == 0) {
    *result = 0;
    free_slot(slot);
    return 1;
  }
  log_printf("[save] writing %s failed (%s); the previous file is unchanged\n", w.path.c_str(), std::strerror(w.error));
  // Read before free_slot resets it. The slot is given back before the report, which may not
  // return.
  int for_write = slot->opened_for_write;
  *result = -1;
  free_slot(slot);
  save_write_failed(w.path.c_str(), w.error, for_write);
  return 1;
}

void save_write_failed(const char* path, int error, int opened_for_write) {
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  // The window runs from the first failure and is not extended by later ones: after one at second
  // 100, those up to 110 add up and one at 111 starts again from 1.
  if (std::strcmp(path, g_failed_path) != 0 || now - g_failed_since > 10) {
    std::snprintf(g_failed_path, sizeof g_failed_path, "%s", path);
    g_failed_since = now;
    g_failed_count = 0;
  }
  ++g_failed_count;
  // A failure at close of a file opened with "w" ends the program at once; others need 30 for the
  // same path in one window.
  if (opened_for_write || g_failed_count >= 30)
    log_fatal_error("Tessera Realms",
                    "The game can't write its save file:\n%s\n(%s)\n\nThe disk may be full, or the folder can't be "
                    "written. Free some space or fix the folder, then start the game again.",
                    path, std::strerror(error));
}

namespace {
std::atomic<FatalErrorBoxFn> g_fatal_box{nullptr};
}  // namespace

void log_fatal_error_box_set(FatalErrorBoxFn box) { g_fatal_box.store(box); }

void log_fatal_error_box_show(const char* title, const char* text) {
  FatalErrorBoxFn box = g_fatal_box.load();
  // Without a registered box, or with dialogs switched off, the message is on stderr only.
  if (box != nullptr && dialog_disabled() == 0) box(title, text);
}

void guest_fatal_box(const char* reason) {
  std::string text = std::string("The game stopped: ") + reason + ".";
  struct stat st {};
  char path[4096];
  const ssize_t n =
      fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode) ? readlink("/proc/self/fd/2", path, sizeof path - 1) : -1;
  // readlink does not terminate its result, so the string is built from the returned length. A
  // stderr that is not a regular file gives -1 and no log line.
  if (n > 0) text += std::string("\n\nThe crash log is in ") + std::string(path, static_cast<size_t>(n)) + ".";
  log_fatal_error_box_show("Tessera Realms: fatal error", text.c_str());
}

void log_fatal_error(const char* title, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "ERROR: %s: %s\n", title, text);
  // Flushed before the box is shown, so the text is already out while the box waits. _exit then
  // skips exit handlers and static destructors.
  std::fflush(stderr);
  log_fatal_error_box_show(title, text);
  _exit(1);
}

void save_hook_game_start() {}
void save_hook_shutdown() {}
