// The save's start-up steps, backups and staging.
#include "host/datadir_saves.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/save_file.h"
#include "runtime/copy_cut.h"
#include "runtime/host_layer.h"

namespace {

#if TRX_TEST_HOOKS
// Stays null unless a test installs hooks, and test_point then does nothing, so an import runs the
// same with or without them.
const DatadirSavesTestHooks* g_hooks = nullptr;
void test_point(const char* name) {
  if (g_hooks != nullptr && g_hooks->point != nullptr) g_hooks->point(name);
}
#else
void test_point(const char*) {}
#endif

std::string data_folder() { return datadir_path(); }
std::string saves_files() { return data_folder() + "/saves/files"; }

// Follows links, so a link to a regular file counts while a folder or a dangling link does not. On
// a false result `mtime` keeps what the caller put there.
bool is_regular(const std::string& p, struct timespec* mtime = nullptr) {
  struct stat st;
  if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (mtime != nullptr) *mtime = st.st_mtim;
  return true;
}

// Looks at the name itself with lstat, so even a dangling link counts as taken. The search for a
// free name needs that; is_regular would report such a name as absent.
bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Reads at most `limit` bytes of a file. 0, or -1 with errno set.
int read_limited(const std::string& path, size_t limit, std::vector<uint8_t>* out) {
  out->clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return -1;
  // Callers pass kSaveSize + 1: a file of 300,000 bytes then comes back as 260,001, which is
  // enough to tell that it is too long without reading the rest.
  out->resize(limit);
  errno = 0;
  size_t got = 0;
  while (got < limit) {
    size_t n = std::fread(out->data() + got, 1, limit - got, f);
    if (n == 0) break;
    got += n;
  }
  // The error is picked up before fclose, which may change errno; EIO stands in when the stream
  // failed without setting one.
  const int error = std::ferror(f) != 0 ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(f);
  out->resize(got);
  errno = error;
  return error != 0 ? -1 : 0;
}

}  // namespace

int write_all_synced_close(int fd, const uint8_t* data, size_t length) {
  int error = 0;
  size_t done = 0;
  while (done < length && error == 0) {
    ssize_t n = write(fd, data + done, length - done);
    // A signal can interrupt the write before any byte went out, so the same range is tried again.
    // After a short write `done` moves on and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      done += static_cast<size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  // The descriptor is closed after a failure too, and an error here counts just when nothing
  // failed before it, so the first cause is the one reported.
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

namespace {

// Writes the whole buffer to a new file `path` (replacing one there, never
// through a link), flushed and forced to the disk. 0, or -1 with errno set
// and nothing left at `path`.
int write_synced(const std::string& path, const uint8_t* data, size_t length) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  int error = write_all_synced_close(fd, data, length);
  if (error != 0) {
    unlink(path.c_str());
    errno = error;
    return -1;
  }
  return 0;
}

// ---- Legacy save merge -------------------------------------------------------

struct LegacyPlace {
  const char* version;
  std::string files;
  bool has_save;
  struct timespec mtime;
};

// Equal times count as newer for `a`: with 5000 s on both sides the first place wins, with 5000
// against 5001 the second does. Nanoseconds decide within one second.
bool newer_or_same(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

// Moves `from` over `to`; a missing source counts as done. 0 or -1 (errno).
int move_if_there(const std::string& from, const std::string& to) {
  if (!exists(from)) return 0;
  return host_rename_replace(from.c_str(), to.c_str());
}

void cannot_move(const std::string& target_folder) {
  SDL_Log("datadir: saves: cannot move the old save.bin into %s (%s); still using the old place\n",
          target_folder.c_str(), std::strerror(errno));
}

// ---- Backups -------------------------------------------------------------------

struct Backup {
  std::string name;
  struct timespec mtime;
};

bool backup_compare(const Backup& a, const Backup& b) {
  if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
  if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec > b.mtime.tv_nsec;
  return a.name > b.name;
}

// Ten characters are the five of "save-", the four of ".bin" and at least one between, so
// "save-.bin" with nine is turned away.
bool is_backup_name(const char* name) {
  const size_t n = std::strlen(name);
  return n >= 10 && std::strncmp(name, "save-", 5) == 0 && std::strcmp(name + n - 4, ".bin") == 0;
}

std::string backups_folder() { return data_folder() + "/saves/backups"; }

// Every backup, sorted newest first.
std::vector<Backup> scan_backups() {
  std::vector<Backup> found;
  DirList list;
  const std::string folder = backups_folder();
  // A folder that cannot be listed gives the same empty result as one without backups.
  if (dir_list_folder(folder.c_str(), dir_list_collect, &list) == 0) {
    for (size_t i = 0; i < list.count; ++i) {
      if (!is_backup_name(list.names[i])) continue;
      Backup b{list.names[i], {0, 0}};
      struct stat st;
      if (stat((folder + "/" + b.name).c_str(), &st) == 0) b.mtime = st.st_mtim;
      found.push_back(b);
    }
  }
  dir_list_free(&list);
  std::sort(found.begin(), found.end(), backup_compare);
  return found;
}

}  // namespace

#if TRX_TEST_HOOKS
void datadir_saves_test_hooks_set(const DatadirSavesTestHooks* hooks) { g_hooks = hooks; }
#endif

std::string datadir_save_path() { return saves_files() + "/save.bin"; }

int write_file_replace(const char* path, const void* data, size_t length) {
  HostSafeWrite w;
  if (host_safe_write_open(&w, path, "wb") != 0) {
    errno = w.error;
    return 0;
  }
  if (length > 0 && std::fwrite(data, 1, length, w.file) != length) {
    const int error = errno != 0 ? errno : EIO;
    std::fclose(w.file);
    host_remove_file(w.temporary.c_str());
    errno = error;
    return 0;
  }
  if (host_safe_write_commit(&w) != 0) {
    errno = w.error;
    return 0;
  }
  return 1;
}

void datadir_merge_legacy_saves() {
  const std::string target = saves_files();
  // A save already in place ends the merge, so later starts leave the old folders alone and do not
  // move an old save over the current one.
  if (is_regular(target + "/save.bin")) return;
  char trx_data[kVersionPathSize];
  datadir_legacy_path(trx_data, sizeof trx_data, "trx-data");
  LegacyPlace places[2] = {{"1.2.0", std::string(trx_data) + "/files", false, {0, 0}},
                           {"1.1.3", data_folder() + "/v113/files", false, {0, 0}}};
  // A legacy path too long to be given is no place.
  places[0].has_save = trx_data[0] != '\0' && is_regular(places[0].files + "/save.bin", &places[0].mtime);
  places[1].has_save = is_regular(places[1].files + "/save.bin", &places[1].mtime);
  if (!places[0].has_save && !places[1].has_save) return;

  host_make_folder((data_folder() + "/saves").c_str());
  host_make_folder(target.c_str());

  const bool both = places[0].has_save && places[1].has_save;
  const LegacyPlace& newer =
      places[0].has_save && (!places[1].has_save || newer_or_same(places[0].mtime, places[1].mtime)) ? places[0]
                                                                                                     : places[1];
  const LegacyPlace& older = &newer == &places[0] ? places[1] : places[0];
  // The older save goes first and the newer last, because save.bin in the target is what ends the
  // merge. If the process stops between the two moves, the next start still finds no save there
  // and moves the remaining one.
  if (both) {
    const std::string kept = target + "/save.bin.from-" + older.version;
    if (move_if_there(older.files + "/save.bin", kept) != 0) return cannot_move(target);
    // The .bak files and tsl.bin are extras: a failed move of one is ignored, while a failed move
    // of a save.bin ends the step.
    move_if_there(older.files + "/save.bin.bak", kept + ".bak");
  }
  if (move_if_there(newer.files + "/save.bin", target + "/save.bin") != 0) return cannot_move(target);
  move_if_there(newer.files + "/save.bin.bak", target + "/save.bin.bak");

  // The newer place is tried first, so its tsl.bin wins; the older one's is taken if the target
  // still has none, and stays where it was otherwise.
  for (const LegacyPlace* p : {&newer, &older}) {
    const std::string tsl = p->files + "/tsl.bin";
    if (is_regular(tsl) && !exists(target + "/tsl.bin"))
      host_rename_replace(tsl.c_str(), (target + "/tsl.bin").c_str());
  }

  if (both)
    SDL_Log("datadir: saves: both versions had a save.bin; the newer (%s) is now %s, %s's kept as save.bin.from-%s\n",
            newer.version, (target + "/save.bin").c_str(), older.version, older.version);
  else
    SDL_Log("datadir: saves: moved %s's save.bin into %s\n", newer.version, target.c_str());
}

// Checks the staged image, writes it beside the save, renames the old save to a kept name and then
// renames the new one in. The staged file goes last, so a start cut short before that finds it
// again and repeats the import.
void datadir_import_staged_save() {
  const std::string staged = data_folder() + "/import/save.bin";
  if (!is_regular(staged)) return;
  std::vector<uint8_t> data;
  if (read_limited(staged, kSaveSize + 1, &data) != 0) {
    SDL_Log("datadir: import: cannot read %s (%s); the save is untouched\n", staged.c_str(), std::strerror(errno));
    return;
  }
  const char* reason = nullptr;
  if (data.size() > kSaveSize)
    reason = "longer than 260000 bytes";
  else if (data.size() < kSaveSize)
    reason = "shorter than 260000 bytes";
  // Slots are counted just for an image of the right size, so a wrong length is reported as such
  // and not as a missing slot.
  const int valid = reason == nullptr ? save_valid_slot_count(data.data(), data.size()) : 0;
  if (reason == nullptr && valid == 0) reason = "no valid slot";
  if (reason != nullptr) {
    const std::string rejected = staged + ".rejected";
    // The new name takes the file out of the way of the next start, which would otherwise find and
    // reject it again.
    host_rename_replace(staged.c_str(), rejected.c_str());
    SDL_Log("datadir: import: %s rejected (%s); the save is untouched, the file is now %s\n", staged.c_str(), reason,
            rejected.c_str());
    return;
  }

  const std::string files = saves_files();
  host_make_folder((data_folder() + "/saves").c_str());
  host_make_folder(files.c_str());
  std::string keep = files + "/save.bin.before-import";
  // The number rises until a name is free: with save.bin.before-import and .2 present, the old
  // save goes to .3. The search ends at 999.
  if (is_regular(keep)) {
    for (int n = 2; n <= 999; ++n) {
      keep = files + "/save.bin.before-import." + std::to_string(n);
      if (!exists(keep)) break;
    }
  }

  const std::string save = datadir_save_path();
  const std::string temporary = save + ".import-tmp";
  // The whole image is on the disk before the old save is touched, and in the same folder, so what
  // remains is a rename. A failure here leaves the staged file for the next start.
  if (write_synced(temporary, data.data(), data.size()) != 0) {
    SDL_Log("datadir: import: cannot write %s (%s); the save is untouched\n", temporary.c_str(), std::strerror(errno));
    return;
  }
  test_point("written");
  bool kept = false;
  if (exists(save)) {
    if (host_rename_replace(save.c_str(), keep.c_str()) != 0) {
      SDL_Log("datadir: import: cannot keep the old save as %s (%s); the save is untouched\n", keep.c_str(),
              std::strerror(errno));
      host_remove_file(temporary.c_str());
      return;
    }
    kept = true;
    test_point("kept");
  }
  // The .bak belongs to the old save and moves with it; left behind, it would sit beside the
  // imported save as though it were that one's backup.
  if (exists(save + ".bak")) host_rename_replace((save + ".bak").c_str(), (keep + ".bak").c_str());
  if (host_rename_replace(temporary.c_str(), save.c_str()) != 0) {
    SDL_Log("datadir: import: cannot put %s in place (%s); the old save is back\n", staged.c_str(),
            std::strerror(errno));
    if (kept) host_rename_replace(keep.c_str(), save.c_str());
    host_remove_file(temporary.c_str());
    return;
  }
  test_point("placed");
  host_remove_file(staged.c_str());
  test_point("done");
  SDL_Log("datadir: import: %s (%d valid slot%s) is now the save %s%s%s\n", staged.c_str(), valid,
          valid == 1 ? "" : "s", save.c_str(), kept ? "; the old one is kept as " : "", kept ? keep.c_str() : "");
}

// Copies the save into the backups folder unless the newest backup has the same bytes, then trims
// the folder. A failure is logged and the start goes on. A save shorter than kSaveSize is still
// copied; an empty or longer one is not.
void datadir_startup_backup() {
  const std::string save = datadir_save_path();
  if (!is_regular(save)) return;
  std::vector<uint8_t> data;
  const char* reason = nullptr;
  if (read_limited(save, kSaveSize + 1, &data) != 0)
    reason = std::strerror(errno);
  else if (data.empty() || data.size() > kSaveSize)
    reason = "size";
  if (reason != nullptr) {
    SDL_Log("datadir: backup: cannot read %s (%s); no backup this time", save.c_str(), reason);
    return;
  }
  const std::string folder = backups_folder();
  host_make_folders(folder.c_str());
  std::vector<Backup> before = scan_backups();
  if (!before.empty()) {
    std::vector<uint8_t> newest;
    // Just the newest backup is compared, so going back to an older state makes a new copy. If the
    // newest cannot be read, the copy is made as well.
    if (read_limited(folder + "/" + before[0].name, kSaveSize + 1, &newest) == 0 && newest == data) {
      SDL_Log("datadir: backup: the save is unchanged since %s", before[0].name.c_str());
      return;
    }
  }
  char name[64];
  const time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // Local time to the second, as in save-20240131-235959.bin; datadir_backup_list later cuts its
  // label out of these fixed positions.
  std::strftime(name, sizeof name, "save-%Y%m%d-%H%M%S.bin", &local);
  const std::string path = folder + "/" + name;
  if (write_file_replace(path.c_str(), data.data(), data.size()) != 1) {
    SDL_Log("datadir: backup: cannot write %s (%s); the game starts anyway", path.c_str(), std::strerror(errno));
    return;
  }
  std::vector<Backup> after = scan_backups();
  int deleted = 0;
  // With 11 backups and kBackupsKept at 10, index 10, the oldest, is removed. The new one is
  // passed over: after the clock was set back it may sort last, and it would be deleted right
  // after being written.
  for (size_t i = kBackupsKept; i < after.size(); ++i) {
    if (after[i].name == name) continue;
    if (host_remove_file((folder + "/" + after[i].name).c_str()) == 0) ++deleted;
  }
  SDL_Log("datadir: backup: saves/backups/%s (%d kept%s)", name, static_cast<int>(after.size()) - deleted,
          deleted > 0 ? ", the oldest removed" : "");
}

void datadir_save_steps_install() {
  datadir_startup_steps_set(datadir_merge_legacy_saves, datadir_import_staged_save, datadir_startup_backup);
}

int datadir_backup_scan(char (*names)[256]) {
  const std::vector<Backup> found = scan_backups();
  int n = 0;
  for (const Backup& b : found) {
    if (n == kBackupScanMax) break;
    copy_cut(names[n++], 256, b.name.c_str());
  }
  return n;
}

int datadir_backup_list(BackupEntry* entries, int max) {
  const auto names = std::make_unique<char[][256]>(kBackupScanMax);
  const int count = std::min(datadir_backup_scan(names.get()), std::max(max, 0));
  for (int i = 0; i < count; ++i) {
    BackupEntry& e = entries[i];
    const char* name = names[i];
    copy_cut(e.name, sizeof e.name, name);
    // 20 characters reach past the seconds: in save-20240131-235959.bin the year starts at 5, the
    // month at 9, the day at 11, the hour at 14 and the minute at 16, giving 2024-01-31 23:59.
    // Just the length is tested. A shorter name such as save-old-one.bin is shown as old-one.bin.
    if (std::strlen(name) >= 5 + 15)
      std::snprintf(e.label, sizeof e.label, "%.4s-%.2s-%.2s %.2s:%.2s", name + 5, name + 9, name + 11, name + 14,
                    name + 16);
    else
      copy_cut(e.label, sizeof e.label, name + 5);
    std::vector<uint8_t> data;
    e.play_time = read_limited(backups_folder() + "/" + name, kSaveSize + 1, &data) == 0
                      ? save_play_time(data.data(), data.size())
                      : -1;
  }
  return count;
}

int datadir_backup_restore(const char* name) {
  const std::string path = backups_folder() + "/" + (name != nullptr ? name : "");
  bool listed = false;
  // The name must equal one from the folder listing, so a value with a slash such as
  // ../files/save.bin never matches. A null name matches nothing.
  if (name != nullptr)
    for (const Backup& b : scan_backups()) listed = listed || b.name == name;
  std::vector<uint8_t> data;
  // Slots are not checked here; the import at the next start does that and rejects an image
  // without a valid one.
  if (!listed || read_limited(path, kSaveSize + 1, &data) != 0 || data.size() != kSaveSize) {
    SDL_Log("datadir: restore: cannot read %s", path.c_str());
    return -1;
  }
  const std::string folder = data_folder() + "/import";
  host_make_folder(folder.c_str());
  const bool staged = write_file_replace((folder + "/save.bin").c_str(), data.data(), data.size()) == 1;
  SDL_Log("datadir: restore: %s %s", name,
          staged ? "staged as import/save.bin: it becomes the save at the next start" : "could not be staged");
  return staged ? 0 : -1;
}

int save_import_stage(const uint8_t* data, size_t length, char* message, size_t size) {
  auto say = [&](const std::string& text) {
    if (message != nullptr && size > 0) std::snprintf(message, size, "%s", text.c_str());
  };
  char text[2200];
  if (length != kSaveSize) {
    std::snprintf(text, sizeof text, "Not a Tessera Realms save: it has %zu bytes, a save has 260000.", length);
    say(text);
    return -1;
  }
  const int valid = save_valid_slot_count(data, length);
  if (valid == 0) {
    say("This save has no readable slot (every slot is empty or damaged).");
    return -1;
  }
  const std::string folder = data_folder() + "/import";
  const std::string path = folder + "/save.bin";
  host_make_folder(folder.c_str());
  // An empty data folder would turn the path into /import/save.bin at the root, so the file is not
  // written then.
  if (data_folder().empty() || write_file_replace(path.c_str(), data, length) != 1) {
    std::snprintf(text, sizeof text, "Could not write %s.", path.c_str());
    say(text);
    return -1;
  }
  SDL_Log("datadir: save import: %d valid slot%s, staged as import/save.bin: it becomes the save at the next start",
          valid, valid == 1 ? "" : "s");
  std::snprintf(text, sizeof text,
                "Imported (%d slot%s): it becomes your save at the next start; the current one is kept as a backup.",
                valid, valid == 1 ? "" : "s");
  say(text);
  return 0;
}
