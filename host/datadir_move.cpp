// The data-folder move. The main thread checks the target and starts the
// thread "datadir-move"; the status record is the only thing both sides
// touch. The state is the hand-over: the thread writes the result text and
// the new settings path before its release store of "done" or "failed", and
// the main thread reads them only after an acquire load has seen that state.
// The main thread writes the texts only while no thread runs.
#include "host/datadir_move.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/checksum.h"
#include "host/datadir.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

constexpr size_t kResultSize = 1400;  // up to 1,399 characters
constexpr size_t kTargetSize = 1024;  // up to 1,023 characters
constexpr size_t kSettingsSize = 1100;
constexpr size_t kBlockSize = 1 << 20;

struct DataFolderMoveStatus {
  std::atomic<int> state{kMoveIdle};
  std::atomic<int64_t> total{0};
  std::atomic<int64_t> copied{0};
  char result[kResultSize] = {};
  char target[kTargetSize] = {};
  char link_path[kResultSize] = {};
};

DataFolderMoveStatus g_status;
// "%s/settings.ini" in the new folder once a copy finished; empty otherwise.
char g_new_settings[kSettingsSize] = {};
// The copy buffer, used only by the copying thread.
unsigned char g_block[kBlockSize];

#if TRX_TEST_HOOKS
// TRX_MOVE_ABORT_AT: the process ends when this many bytes are copied (-1:
// never).
int64_t g_abort_at = -1;
DatadirMoveTestHooks g_hooks;
#endif

void hook_point(const char* name, int index) {
#if TRX_TEST_HOOKS
  if (g_hooks.point != nullptr) g_hooks.point(name, index);
#else
  (void)name;
  (void)index;
#endif
}

__attribute__((format(printf, 1, 2))) void set_result(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_status.result, sizeof g_status.result, format, args);
  va_end(args);
}

// set_result, then -1.
#define FAIL(...) (set_result(__VA_ARGS__), -1)

int refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
int refuse(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(g_status.result, sizeof g_status.result, format, args);
  va_end(args);
  SDL_Log("datadir: move: refused: %s", g_status.result);
  g_status.state.store(kMoveFailed, std::memory_order_release);
  return -1;
}

int list_names_callback(void* user, const char* name) {
  static_cast<std::vector<std::string>*>(user)->emplace_back(name);
  return 0;
}
int list_names(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  return dir_list_folder(path.c_str(), list_names_callback, names);
}

bool is_real_folder(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int sync_folder(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = fsync(fd);
  close(fd);
  return rc == 0 ? 0 : -1;
}

std::string real_path(const std::string& p) {
  char* r = realpath(p.c_str(), nullptr);
  if (r == nullptr) return std::string();
  std::string out = r;
  std::free(r);
  return out;
}

// The absolute form of a path with links, "." and ".." resolved, also when
// its last components do not exist yet (those are taken as written).
std::string canonical_form(const std::string& path) {
  std::string abs = path;
  if (abs.empty() || abs[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    abs = std::string(cwd) + "/" + path;
  }
  std::vector<std::string> parts;
  for (size_t pos = 0; pos < abs.size();) {
    size_t slash = abs.find('/', pos);
    if (slash == std::string::npos) slash = abs.size();
    if (slash > pos) parts.push_back(abs.substr(pos, slash - pos));
    pos = slash + 1;
  }
  for (size_t known = parts.size();; --known) {
    std::string prefix;
    for (size_t i = 0; i < known; ++i) prefix += "/" + parts[i];
    std::string resolved = real_path(prefix.empty() ? "/" : prefix);
    if (!resolved.empty()) {
      for (size_t i = known; i < parts.size(); ++i) {
        if (parts[i] == ".") continue;
        if (parts[i] == "..") {
          size_t cut = resolved.rfind('/');
          resolved.resize(cut == 0 ? 1 : cut);
          continue;
        }
        if (resolved != "/") resolved += "/";
        resolved += parts[i];
      }
      return resolved;
    }
    if (known == 0) return abs;
  }
}

bool overlapping(const std::string& a, const std::string& b) {
  return path_is_inside(a.c_str(), b.c_str()) || path_is_inside(b.c_str(), a.c_str());
}

// Whether a target folder counts as holding something: a file, a link, or
// a folder that is not empty or cannot be listed (empty folders, ".DS_Store",
// the staging folder and the pointer names do not count). -1 when the target
// cannot be listed.
int target_holds_something(const std::string& target) {
  std::vector<std::string> names;
  if (list_names(target, &names) != 0) return -1;
  for (const std::string& name : names) {
    if (name == ".trx-moving" || name == ".DS_Store" || datadir_is_pointer_name(name.c_str())) continue;
    const std::string p = target + "/" + name;
    if (!is_real_folder(p)) return 1;
    std::vector<std::string> inner;
    if (list_names(p, &inner) != 0 || !inner.empty()) return 1;
  }
  return 0;
}

bool write_all(int fd, const unsigned char* data, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Reads up to a whole block; the byte count, or -1.
ssize_t read_block(int fd, unsigned char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t r = read(fd, buffer + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

void note_copied(int64_t bytes) {
  const int64_t now = g_status.copied.fetch_add(bytes, std::memory_order_relaxed) + bytes;
#if TRX_TEST_HOOKS
  if (g_abort_at >= 0 && now >= g_abort_at) raise(SIGKILL);
#else
  (void)now;
#endif
}

int copy_file_verified(const char* from, const char* to) {
  int in = open(from, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return FAIL("cannot open %s (%s)", from, std::strerror(errno));
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return FAIL("cannot read %s", from);
  }
  int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    const int e = errno;
    close(in);
    return FAIL("cannot open %s (%s)", to, std::strerror(e));
  }
  Sha256Context read_hash;
  sha256_init(&read_hash);
  int error = 0;
  for (;;) {
    ssize_t n = read_block(in, g_block, sizeof g_block);
    if (n < 0) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    if (n == 0) break;
    sha256_update(&read_hash, g_block, static_cast<size_t>(n));
    if (!write_all(out, g_block, static_cast<size_t>(n))) {
      error = errno != 0 ? errno : EIO;
      break;
    }
    note_copied(n);
  }
  close(in);
  if (error == 0 && fsync(out) != 0) error = errno;
  if (close(out) != 0 && error == 0) error = errno;
  if (error != 0) return FAIL("cannot write %s (%s)", to, std::strerror(error));
#if TRX_TEST_HOOKS
  if (g_hooks.before_read_back != nullptr) g_hooks.before_read_back(to);
#endif

  int back = open(to, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (back < 0) return FAIL("cannot read back %s", to);
  Sha256Context back_hash;
  sha256_init(&back_hash);
  bool ok = true;
  for (;;) {
    ssize_t n = read_block(back, g_block, sizeof g_block);
    if (n < 0) ok = false;
    if (n <= 0) break;
    sha256_update(&back_hash, g_block, static_cast<size_t>(n));
  }
  close(back);
  if (!ok) return FAIL("cannot read back %s", to);
  char want[kSha256HexSize], got[kSha256HexSize];
  sha256_final_hex(&read_hash, want);
  sha256_final_hex(&back_hash, got);
  if (std::strcmp(want, got) != 0) return FAIL("the copy of %s does not match (SHA-256)", from);
  return 0;
}

// ---- The move thread -------------------------------------------------------------------

struct MoveJob {
  std::string old_folder;
  std::string default_folder;
  std::string target;
};

// One entry to be renamed from the stage into the target; `replaces_file`
// when the target already has a file (or link) of that name, which the
// rename replaces: such an entry is never removed again.
struct Renaming {
  std::string name;
  bool replaces_file;
};

bool skipped(const MoveJob& job, const std::string& name) {
  return datadir_is_pointer_name(name.c_str()) ||
         path_same_folder((job.old_folder + "/" + name).c_str(), job.target.c_str());
}

// What renaming the staged entry over the target's entry of the same name
// meets, checked before anything is renamed: nothing, an empty folder
// (removed), or a file (replaced). The error number a rename would fail
// with, else 0.
int rename_obstacle(const std::string& staged, const std::string& into, bool* replaces_file) {
  *replaces_file = false;
  struct stat there;
  if (lstat(into.c_str(), &there) != 0) return errno == ENOENT ? 0 : errno;
  const bool staged_folder = is_real_folder(staged);
  if (S_ISDIR(there.st_mode)) {
    if (!staged_folder) return EISDIR;
    std::vector<std::string> inner;
    if (list_names(into, &inner) != 0) return errno != 0 ? errno : EACCES;
    return inner.empty() ? 0 : ENOTEMPTY;
  }
  if (staged_folder) return ENOTDIR;
  *replaces_file = true;
  return 0;
}

int rename_into(const std::string& staged, const std::string& into) {
#if TRX_TEST_HOOKS
  if (g_hooks.rename_error != nullptr) {
    if (int e = g_hooks.rename_error(staged.c_str()))
      return FAIL("cannot rename %s (%s)", staged.c_str(), std::strerror(e));
  }
#endif
  if (is_real_folder(into) && rmdir(into.c_str()) != 0)
    return FAIL("cannot rename %s (%s)", staged.c_str(), std::strerror(errno));
  if (rename(staged.c_str(), into.c_str()) != 0)
    return FAIL("cannot rename %s (%s)", staged.c_str(), std::strerror(errno));
  return 0;
}

// Removes what this move renamed into the target (config.txt, renamed last,
// goes first), leaving entries that replaced a file there.
void remove_renamed(const std::string& target, const std::vector<Renaming>& renamed) {
  for (auto it = renamed.rbegin(); it != renamed.rend(); ++it)
    if (!it->replaces_file) tree_remove((target + "/" + it->name).c_str());
  sync_folder(target);
}

// Steps 5 to 8: the stage, the verified copy, the renames and the pointer
// switch. 0 when the pointer names the new folder; else -1 with `renamed`
// holding what was already renamed into the target.
int copy_and_switch(const MoveJob& job, const std::vector<std::string>& names, std::vector<Renaming>* renamed) {
  const std::string& target = job.target;
  const std::string stage = target + "/" + kMoveStageName;
  tree_remove(stage.c_str());
  if (mkdir(stage.c_str(), 0777) != 0) return FAIL("cannot create %s (%s)", stage.c_str(), std::strerror(errno));

  for (const std::string& name : names) {
    if (skipped(job, name)) continue;
    if (tree_copy_verified((job.old_folder + "/" + name).c_str(), (stage + "/" + name).c_str()) != 0) return -1;
  }
  if (sync_folder(stage) != 0) return FAIL("cannot write %s (%s)", stage.c_str(), std::strerror(errno));
  hook_point("copied", 0);

  // Everything staged, config.txt last; checked against the target before
  // anything is renamed.
  std::vector<Renaming> plan;
  bool has_config = false;
  for (const std::string& name : names) {
    if (skipped(job, name)) continue;
    struct stat st;
    if (lstat((stage + "/" + name).c_str(), &st) != 0) continue;  // neither file nor folder: not copied
    if (name == "config.txt") {
      has_config = true;
      continue;
    }
    plan.push_back({name, false});
  }
  if (has_config) plan.push_back({"config.txt", false});
  for (Renaming& r : plan) {
    const std::string staged = stage + "/" + r.name;
    if (int e = rename_obstacle(staged, target + "/" + r.name, &r.replaces_file))
      return FAIL("cannot rename %s (%s)", staged.c_str(), std::strerror(e));
    // A config.txt that is there is no regular file (or the target would have
    // been taken as it is): it is not kept.
    if (r.name == "config.txt") r.replaces_file = false;
  }
  // The list of what is renamed, so that an interrupted move can take it
  // out of the target again: "n" or "f" (replaces a file) and the name,
  // each ended by a NUL.
  std::string list;
  for (const Renaming& r : plan) {
    list += r.replaces_file ? 'f' : 'n';
    list += r.name;
    list += '\0';
  }
  const std::string list_path = stage + "/" + kMoveRenamedListName;
  if (write_text_file_replace(list_path.c_str(), list) != 0) return FAIL("cannot write %s", list_path.c_str());

  int index = 0;
  for (const Renaming& r : plan) {
    if (r.name == "config.txt" && sync_folder(target) != 0)
      return FAIL("cannot write %s (%s)", target.c_str(), std::strerror(errno));
    if (rename_into(stage + "/" + r.name, target + "/" + r.name) != 0) return -1;
    renamed->push_back(r);
    hook_point("renamed", ++index);
  }
  if (sync_folder(target) != 0) return FAIL("cannot write %s (%s)", target.c_str(), std::strerror(errno));

  const std::string pointer = job.default_folder + "/datafolder.txt";
  const bool to_default = path_same_folder(target.c_str(), job.default_folder.c_str());
  int written;
  if (to_default)
    written = (unlink(pointer.c_str()) == 0 || errno == ENOENT) && sync_folder(job.default_folder) == 0 ? 0 : -1;
  else
    written = write_text_file_replace(pointer.c_str(), target + "\n");
  if (written != 0) {
    // A write that failed after the pointer was replaced (the folder could
    // not be synced) has switched it all the same: the new copy then stays.
    std::string now;
    if (read_pointer_file(pointer.c_str(), &now, nullptr) != 1) now = job.default_folder;
    if (!path_same_folder(now.c_str(), target.c_str())) return FAIL("cannot write %s", pointer.c_str());
    SDL_Log("datadir: move: %s names %s, but it may not be on the disk yet", pointer.c_str(), target.c_str());
  }
  hook_point("switched", 0);
  return 0;
}

// The whole move: 0 when done, `old_deleted` telling whether the old copy
// went; -1 with the reason in the result text.
int run_move(const MoveJob& job, bool* old_deleted) {
  const std::string& old_folder = job.old_folder;
  const std::string& target = job.target;
  const std::string marker = job.default_folder + "/datafolder.moving";

  std::vector<std::string> names;
  if (list_names(old_folder, &names) != 0) return FAIL("cannot list %s", old_folder.c_str());
  int64_t total = 0;
  for (const std::string& name : names) {
    if (skipped(job, name)) continue;
    const std::string p = old_folder + "/" + name;
    const int64_t size = tree_size(p.c_str());
    if (size == -2)
      return FAIL(
          "%s is a link (symlink or junction): a move would not copy what it points to; remove it (or move it by "
          "hand), then move again",
          g_status.link_path);
    if (size < 0) return FAIL("cannot read %s", g_status.link_path[0] != '\0' ? g_status.link_path : p.c_str());
    total += size;
  }
  g_status.total.store(total, std::memory_order_relaxed);
  g_status.copied.store(0, std::memory_order_relaxed);

  uint64_t free_bytes = 0;
  if (host_free_space(target.c_str(), &free_bytes) == 0) {
    const int64_t needed = total + total / 10;
    if (free_bytes < static_cast<uint64_t>(needed))
      return FAIL("not enough free space in %s (%lld MB free, %lld MB needed)", target.c_str(),
                  static_cast<long long>(free_bytes >> 20), static_cast<long long>(needed / 1048576));
  }

  if (write_text_file_replace(marker.c_str(), old_folder + "\n" + target + "\n") != 0)
    return FAIL("cannot write %s", marker.c_str());
  hook_point("marker", 0);
  SDL_Log("datadir: move: %s -> %s (%lld MB), copying", old_folder.c_str(), target.c_str(),
          static_cast<long long>(total >> 20));

  std::vector<Renaming> renamed;
  const std::string stage = target + "/" + kMoveStageName;
  if (copy_and_switch(job, names, &renamed) != 0) {
    remove_renamed(target, renamed);
    tree_remove(stage.c_str());
    unlink(marker.c_str());
    return -1;
  }

  // The stage goes with its list of renamed entries; the old copy only once
  // that list is gone, so that a list found at the next start always means
  // that the old copy is whole.
  const std::string list_path = stage + "/" + kMoveRenamedListName;
  bool all = unlink(list_path.c_str()) == 0 || errno == ENOENT;
  tree_remove(stage.c_str());
  if (all) {
    int index = 0;
    for (const std::string& name : names) {
      if (skipped(job, name)) continue;
      if (tree_remove((old_folder + "/" + name).c_str()) != 0) all = false;
      hook_point("deleted", ++index);
    }
    if (!path_same_folder(old_folder.c_str(), job.default_folder.c_str()) && rmdir(old_folder.c_str()) != 0)
      all = false;
  }
  if (all) unlink(marker.c_str());
  *old_deleted = all;
  return 0;
}

// Nothing of the status or of the job is touched after the final store.
int move_thread(void* data) {
  std::unique_ptr<MoveJob> job(static_cast<MoveJob*>(data));
  bool old_deleted = false;
  if (run_move(*job, &old_deleted) != 0) {
    SDL_Log("datadir: move: failed, the data folder stays %s: %s", job->old_folder.c_str(), g_status.result);
    job.reset();
    g_status.state.store(kMoveFailed, std::memory_order_release);
    return 1;
  }
  std::snprintf(g_status.result, sizeof g_status.result, "%s", job->target.c_str());
  std::snprintf(g_new_settings, sizeof g_new_settings, "%s/settings.ini", job->target.c_str());
  SDL_Log("datadir: move: done, the data folder is now %s%s", job->target.c_str(),
          old_deleted ? "; the old copy is deleted" : " (some old files are still open: removed at the next start)");
  job.reset();
  g_status.state.store(kMoveDone, std::memory_order_release);
  return 0;
}

#undef FAIL

}  // namespace

int datadir_move_start(const char* path) {
  const int state = g_status.state.load(std::memory_order_acquire);
  if (state == kMoveCopying || state == kMoveDone) return -1;
  g_status.state.store(kMoveIdle, std::memory_order_relaxed);
  g_status.total.store(0, std::memory_order_relaxed);
  g_status.copied.store(0, std::memory_order_relaxed);
  g_status.result[0] = '\0';
  g_status.link_path[0] = '\0';
  g_new_settings[0] = '\0';

  std::string target = path != nullptr ? path : "";
  path_strip_trailing_slashes(&target);
  const std::string data = datadir_path();
  const std::string def = datadir_default_path();
  if (datadir_env_decides()) return refuse("TRX_DATA_DIR is set; it decides the data folder");
  if (data.empty()) return refuse("the data folder is not known yet");
  if (target.empty()) return refuse("cannot create %s", target.c_str());
  if (target.size() >= kTargetSize) return refuse("the path %s is too long", target.c_str());
  // The pointer and the marker hold one path a line.
  if (target.find('\n') != std::string::npos || data.find('\n') != std::string::npos ||
      def.find('\n') != std::string::npos)
    return refuse("the path %s holds a line break, which datafolder.txt cannot hold", target.c_str());
  // Inside, as written and with links and ".." resolved; the same folder is
  // told apart below.
  const std::string canonical_data = canonical_form(data);
  const std::string canonical_target = canonical_form(target);
  if (!path_same_folder(canonical_target.c_str(), canonical_data.c_str()) &&
      (overlapping(target, data) || overlapping(canonical_target, canonical_data)))
    return refuse("one folder is inside the other");
  if (!host_is_folder(target.c_str()) && mkdir_parents(target.c_str()) != 0)
    return refuse("cannot create %s", target.c_str());

  std::string absolute = real_path(target);
  if (absolute.empty()) return refuse("cannot read %s", target.c_str());
  path_strip_trailing_slashes(&absolute);
  if (absolute.size() >= kTargetSize) return refuse("the path %s is too long", absolute.c_str());
  if (absolute.find('\n') != std::string::npos)
    return refuse("the path %s holds a line break, which datafolder.txt cannot hold", absolute.c_str());
  target = absolute;
  if (path_same_folder(target.c_str(), data.c_str()) || path_same_folder(target.c_str(), canonical_data.c_str()))
    return refuse("that is already the data folder");
  if (overlapping(target, data) || overlapping(target, canonical_data)) return refuse("one folder is inside the other");

  struct stat st;
  if (lstat((target + "/config.txt").c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const std::string pointer = def + "/datafolder.txt";
    if (path_same_folder(target.c_str(), def.c_str())) {
      if (unlink(pointer.c_str()) != 0 && errno != ENOENT) return refuse("cannot write %s", pointer.c_str());
      sync_folder(def);
    } else if (write_text_file_replace(pointer.c_str(), target + "\n") != 0) {
      return refuse("cannot write %s", pointer.c_str());
    }
    std::snprintf(g_status.result, sizeof g_status.result, "%s", target.c_str());
    SDL_Log("datadir: move: %s already holds a data folder: using it as it is (nothing copied); %s is left as it is",
            target.c_str(), data.c_str());
    g_status.state.store(kMoveDone, std::memory_order_release);
    return 0;
  }

  const int holds = target_holds_something(target);
  if (holds < 0) return refuse("cannot read %s", target.c_str());
  if (holds > 0 && !path_same_folder(target.c_str(), def.c_str()))
    return refuse("%s is not empty; choose an empty folder or create a new one", target.c_str());
  if (!folder_is_writable(target.c_str())) return refuse("cannot write in %s", target.c_str());

  std::snprintf(g_status.target, sizeof g_status.target, "%s", target.c_str());
#if TRX_TEST_HOOKS
  g_abort_at = -1;
  if (const char* abort_at = std::getenv("TRX_MOVE_ABORT_AT")) {
    char* end = nullptr;
    long long v = std::strtoll(abort_at, &end, 10);
    if (*abort_at != '\0' && *end == '\0' && v >= 0) g_abort_at = v;
  }
#else
  log_test_hook_ignored("TRX_MOVE_ABORT_AT");
#endif
  auto* job = new MoveJob{data, def, target};
  g_status.state.store(kMoveCopying, std::memory_order_release);
  SDL_Thread* thread = SDL_CreateThread(move_thread, "datadir-move", job);
  if (thread == nullptr) {
    delete job;
    g_status.state.store(kMoveIdle, std::memory_order_relaxed);
    return refuse("cannot start the copy (%s)", SDL_GetError());
  }
  SDL_DetachThread(thread);
  return 0;
}

int datadir_move_status(int* percent, char* text, size_t size) {
  const int state = g_status.state.load(std::memory_order_acquire);
  if (percent != nullptr) {
    const int64_t total = g_status.total.load(std::memory_order_relaxed);
    const int64_t copied = g_status.copied.load(std::memory_order_relaxed);
    int64_t p = total > 0 ? copied * 100 / total : 0;
    *percent = static_cast<int>(p < 0 ? 0 : p > 100 ? 100 : p);
  }
  if (text != nullptr && size > 0) {
    if (state == kMoveDone || state == kMoveFailed)
      std::snprintf(text, size, "%s", g_status.result);
    else
      text[0] = '\0';
  }
  return state;
}

int datadir_move_running() { return g_status.state.load(std::memory_order_acquire) == kMoveCopying ? 1 : 0; }

int datadir_candidates(char (*paths)[kMoveCandidatePathSize], char (*names)[kMoveCandidateNameSize], int max) {
  (void)paths;
  (void)names;
  (void)max;
  return 0;
}

const char* datadir_move_settings_path() {
  if (g_status.state.load(std::memory_order_acquire) != kMoveDone || g_new_settings[0] == '\0') return nullptr;
  return g_new_settings;
}

int64_t tree_size(const char* path) {
  struct stat st;
  if (lstat(path, &st) != 0) {
    std::snprintf(g_status.link_path, sizeof g_status.link_path, "%s", path);
    return -1;
  }
  if (S_ISLNK(st.st_mode)) {
    std::snprintf(g_status.link_path, sizeof g_status.link_path, "%s", path);
    return -2;
  }
  if (S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
  if (!S_ISDIR(st.st_mode)) return 0;
  std::vector<std::string> names;
  if (list_names(path, &names) != 0) {
    std::snprintf(g_status.link_path, sizeof g_status.link_path, "%s", path);
    return -1;
  }
  int64_t sum = 0;
  for (const std::string& name : names) {
    const int64_t size = tree_size((std::string(path) + "/" + name).c_str());
    if (size < 0) return size;
    sum += size;
  }
  return sum;
}

int tree_copy_verified(const char* from, const char* to) {
  struct stat st;
  if (lstat(from, &st) != 0) return (set_result("cannot read %s", from), -1);
  if (S_ISLNK(st.st_mode))
    return (set_result("%s is a link (symlink or junction); remove it, then move again", from), -1);
  if (S_ISREG(st.st_mode)) return copy_file_verified(from, to);
  if (!S_ISDIR(st.st_mode)) return 0;
  if (mkdir(to, 0777) != 0) return (set_result("cannot create %s (%s)", to, std::strerror(errno)), -1);
  std::vector<std::string> names;
  if (list_names(from, &names) != 0) return (set_result("cannot list %s", from), -1);
  for (const std::string& name : names)
    if (tree_copy_verified((std::string(from) + "/" + name).c_str(), (std::string(to) + "/" + name).c_str()) != 0)
      return -1;
  if (sync_folder(to) != 0) return (set_result("cannot write %s (%s)", to, std::strerror(errno)), -1);
  return 0;
}

int datadir_test_move_run(const char* target, std::string* result) {
  datadir_move_start(target);
  while (g_status.state.load(std::memory_order_acquire) == kMoveCopying) SDL_Delay(20);
  char text[kResultSize];
  const int state = datadir_move_status(nullptr, text, sizeof text);
  *result = text;
  return state == kMoveDone ? 0 : -1;
}

int datadir_move_remove_renamed(const char* folder) {
  const std::string list_path = std::string(folder) + "/" + kMoveStageName + "/" + kMoveRenamedListName;
  int fd = open(list_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : -1;
  std::string list;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    list.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  std::vector<std::string> names;
  for (size_t pos = 0; pos < list.size();) {
    size_t end = list.find('\0', pos);
    if (end == std::string::npos) break;  // a record cut short is not trusted
    const std::string record = list.substr(pos, end - pos);
    pos = end + 1;
    if (record.size() < 2 || record[0] != 'n') continue;
    const std::string name = record.substr(1);
    if (name == "." || name == ".." || name.find('/') != std::string::npos || datadir_is_pointer_name(name.c_str()))
      continue;
    names.push_back(name);
  }
  int rc = 0;
  // config.txt, renamed last, goes first.
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    if (tree_remove((std::string(folder) + "/" + *it).c_str()) != 0) rc = -1;
  sync_folder(folder);
  return rc;
}

#if TRX_TEST_HOOKS
void datadir_move_test_hooks_set(const DatadirMoveTestHooks* hooks) {
  g_hooks = hooks != nullptr ? *hooks : DatadirMoveTestHooks{};
}

void datadir_move_test_reset() {
  g_status.state.store(kMoveIdle, std::memory_order_release);
  g_status.total.store(0);
  g_status.copied.store(0);
  g_status.result[0] = '\0';
  g_status.target[0] = '\0';
  g_status.link_path[0] = '\0';
  g_new_settings[0] = '\0';
  g_abort_at = -1;
}
#endif
