/*
 * Picks the folder that holds the player's data and answers path and config questions from it.
 * Startup chooses a default folder from the environment or SDL, settles an interrupted move,
 * follows the pointer file to another folder, moves older game folders into place and then runs
 * the registered steps. The result stays in file-level strings that the path functions read, so
 * startup must come first. The version queries and setters read config.txt afresh into a shared
 * list of lines, and a change writes the whole list back.
 */
#include "host/datadir.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/datadir_move.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

// The array index is the version index callers pass: 0 is 1.2.0, 1 is 1.1.3. A config line must
// equal import_line exactly to count.
struct VersionInfo {
  const char* name;
  const char* folder;
  const char* import_line;
};
constexpr VersionInfo kVersions[2] = {
    {"1.2.0", "v120", "import=trx-1.2.0"},
    {"1.1.3", "v113", "import=trx-1.1.3"},
};

constexpr size_t kConfigMaxLines = 32;
// Passing this length only causes a log line; the line itself is kept.
constexpr size_t kConfigLineLength = 127;
constexpr size_t kConfigMaxBytes = 1 << 20;

// The folder in use. It equals g_default unless the pointer file leads elsewhere.
std::string g_data;
// Holds datafolder.txt and the move marker, even while g_data is another folder.
std::string g_default;
std::string g_settings_path;
// The pointer's target when it could not be used in this run, otherwise empty.
std::string g_missing;
bool g_env_decides = false;
// Also read by datadir_legacy_path, to choose a place for a folder that does not exist yet.
bool g_migrate = false;
bool g_resolved = false;

std::vector<std::string> g_config;
bool g_config_incomplete = false;  // the file was too big to read whole: never rewritten

// These steps run once, inside datadir_init, so they must be registered before it.
DatadirStartupStep g_merge_legacy = nullptr;
DatadirStartupStep g_import_staged = nullptr;
DatadirStartupStep g_startup_backup = nullptr;
DatadirTestMove g_test_move = nullptr;

// A variable set to an empty string counts as unset.
const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// lstat does not follow links, so a dangling link also counts as existing and the migration will
// not rename over it.
bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}
// stat follows links, so a link to a folder is accepted.
bool is_folder(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool is_regular(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path that does not fit is left empty rather than cut: a cut path would
// name another file.
void copy_out(char* out, size_t size, const std::string& s) {
  if (out == nullptr || size == 0) return;
  if (s.size() >= size) {
    SDL_Log("datadir: the path %s is too long (%zu bytes at most)", s.c_str(), size - 1);
    out[0] = '\0';
    return;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
}

std::string config_path() { return g_data + "/config.txt"; }

// Why a folder named by the pointer cannot be used.
const char* unavailable_reason(const std::string& p, bool must_be_absolute = true) {
  // Meant for use after folder_is_writable has failed: the last answer is given for any existing
  // folder without testing its permissions.
  struct stat st;
  if (p.empty()) return "empty";
  if (must_be_absolute && p[0] != '/') return "not an absolute path";
  if (stat(p.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "not a folder";
  return "the folder cannot be written";
}

// An interrupted move: the marker names the old and the new data folder.
void finish_interrupted_move() {
  std::string marker = g_default + "/datafolder.moving";
  if (!exists(marker)) return;
  std::string old_folder, new_folder;
  int got = read_pointer_file(marker.c_str(), &old_folder, &new_folder);
  // Root is refused because everything in the old folder may be deleted below. An empty old_folder
  // fails the '/' test too, since its first character reads as the terminator.
  if (got != 1 || new_folder.empty() || old_folder[0] != '/' || new_folder[0] != '/' || old_folder == "/" ||
      new_folder == "/") {
    SDL_Log("datadir: move: the marker %s cannot be read; it is deleted", marker.c_str());
    unlink(marker.c_str());
    return;
  }
  std::string pointer;
  // Without a readable pointer the default folder is the data folder.
  if (read_pointer_file((g_default + "/datafolder.txt").c_str(), &pointer, nullptr) != 1) pointer = g_default;

  // The pointer tells how far the move got. If it names the new folder, the switch was made and
  // only the old copy remains to be deleted; otherwise the move is undone.
  if (path_same_folder(pointer.c_str(), new_folder.c_str())) {
    // Requiring config.txt keeps an empty folder at that path from passing for the finished copy.
    // The marker stays on failure, so the next start checks again.
    bool available =
        is_folder(new_folder) && folder_is_writable(new_folder.c_str()) && is_regular(new_folder + "/config.txt");
    if (!available) {
      SDL_Log("datadir: move: %s is not available; the old copy %s is kept until it is", new_folder.c_str(),
              old_folder.c_str());
      return;
    }
    // For example, with /a as the old folder and /a/b as the new one, emptying /a would take /a/b
    // with it.
    if (path_same_folder(old_folder.c_str(), new_folder.c_str()) ||
        path_is_inside(new_folder.c_str(), old_folder.c_str()) ||
        path_is_inside(old_folder.c_str(), new_folder.c_str())) {
      // Deleting the old copy would delete the new one: nothing is deleted.
      SDL_Log("datadir: move: the marker names %s and %s, which overlap; nothing is deleted", old_folder.c_str(),
              new_folder.c_str());
      unlink(marker.c_str());
      return;
    }
    // What is left of the stage goes first: while it still lists what was
    // renamed into the new folder, the old copy must stay whole.
    const std::string stage = new_folder + "/" + kMoveStageName;
    const std::string renamed_list = stage + "/" + kMoveRenamedListName;
    // A list that is already gone counts as removed. Any other failure leaves the old copy
    // untouched.
    bool all = unlink(renamed_list.c_str()) == 0 || errno == ENOENT;
    tree_remove(stage.c_str());
    if (all) {
      DirList list;
      if (dir_list_folder(old_folder.c_str(), dir_list_collect, &list) == 0) {
        for (size_t i = 0; i < list.count; ++i) {
          // The old folder may be the default one, whose pointer file must survive to lead to the
          // new folder.
          if (datadir_is_pointer_name(list.names[i])) continue;
          if (tree_remove((old_folder + "/" + list.names[i]).c_str()) != 0) all = false;
        }
        // The default folder itself stays. rmdir removes only an empty folder, so anything left
        // inside also marks the deletion as incomplete.
        if (!path_same_folder(old_folder.c_str(), g_default.c_str()) && rmdir(old_folder.c_str()) != 0) all = false;
      } else {
        // A folder that is gone is deleted; one that cannot be listed is not.
        struct stat st;
        all = lstat(old_folder.c_str(), &st) != 0 && errno == ENOENT;
      }
      dir_list_free(&list);
    }
    SDL_Log("datadir: move: finished an interrupted move: the old copy %s %s", old_folder.c_str(),
            all ? "is deleted" : "could not be deleted completely");
    // The marker goes last and only after a complete deletion, so a failure or a kill before this
    // point is retried at the next start.
    if (all) unlink(marker.c_str());
    return;
  }
  // Not switched: the old folder is still the data folder. What the move had
  // renamed into the new folder goes (a complete copy there would otherwise
  // be taken as it is by a later move), then the stage.
  if (!path_same_folder(old_folder.c_str(), new_folder.c_str()) &&
      !path_is_inside(new_folder.c_str(), old_folder.c_str()) &&
      !path_is_inside(old_folder.c_str(), new_folder.c_str())) {
    if (datadir_move_remove_renamed(new_folder.c_str()) != 0) {
      SDL_Log("datadir: move: the partial copy in %s cannot be removed completely; the next start tries again",
              new_folder.c_str());
      return;
    }
  }
  // The stage holds the list of renamed entries, so it may go only after those entries have been
  // removed.
  tree_remove((new_folder + "/" + kMoveStageName).c_str());
  SDL_Log("datadir: move: an interrupted move to %s was undone (its partial copy removed); the data folder is still %s",
          new_folder.c_str(), pointer.c_str());
  unlink(marker.c_str());
}

// 1 when the player chose to quit.
int follow_pointer() {
  std::string pointer;
  if (read_pointer_file((g_default + "/datafolder.txt").c_str(), &pointer, nullptr) != 1) return 0;
  if (path_same_folder(pointer.c_str(), g_default.c_str())) return 0;
  // A relative pointer is treated as unavailable, since its meaning would depend on the working
  // directory.
  if (pointer[0] == '/' && folder_is_writable(pointer.c_str())) {
    g_data = pointer;
    return 0;
  }
  g_missing = pointer;
  SDL_Log("datadir: %s: %s", pointer.c_str(), unavailable_reason(pointer));
  SDL_Log("datadir: the data folder %s is not available; the pointer is kept", pointer.c_str());
  // Any answer but 1 continues with g_data still at the default folder. The pointer file is not
  // changed, so the next start tries it again.
  if (datadir_missing_dialog(pointer.c_str()) == 1) {
    SDL_Log("datadir: quit (data folder missing)");
    return 1;
  }
  SDL_Log("datadir: using the default folder %s for this run", g_default.c_str());
  return 0;
}

// Moves game and trx-data from the data folder into its v120 subfolder. A folder that cannot be
// moved stays usable, because datadir_legacy_path looks in both places.
void migrate_legacy_folders() {
  for (const char* name : {"game", "trx-data"}) {
    std::string from = g_data + "/" + name;
    std::string to = g_data + "/v120/" + name;
    if (!is_folder(from)) continue;
    if (exists(to)) {
      SDL_Log("datadir: %s and %s both exist; using the second, the first is left as it is\n", from.c_str(),
              to.c_str());
      continue;
    }
    // The result is ignored: v120 may exist already, and a real failure shows up in the rename.
    mkdir((g_data + "/v120").c_str(), 0777);
    if (rename(from.c_str(), to.c_str()) == 0)
      SDL_Log("datadir: moved %s to %s\n", from.c_str(), to.c_str());
    else
      SDL_Log("datadir: cannot move %s to %s (%s); still reading the old place\n", from.c_str(), to.c_str(),
              std::strerror(errno));
  }
}

// With test hooks built in this does not return: the process exits with 0 on success and 2 on
// failure.
void run_test_move(const char* target) {
#if TRX_TEST_HOOKS
  std::string result;
  int rc = (g_test_move != nullptr ? g_test_move : datadir_test_move_run)(target, &result);
  SDL_Log("datadir: test move: %s: %s", rc == 0 ? "done" : "failed", result.c_str());
  std::fflush(nullptr);
  std::exit(rc == 0 ? 0 : 2);
#else
  (void)target;
  log_test_hook_ignored("TRX_TEST_MOVE_TO");
#endif
}

bool version_index_ok(int index) { return index == 0 || index == 1; }

// Returns the index of the first exact match, or -1.
int config_find(const char* line) {
  for (size_t i = 0; i < g_config.size(); ++i)
    if (g_config[i] == line) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Returns 0 once the folders are settled, and at once on later calls. Returns 1 when SDL gives no
// folder or the player quits at the missing-folder dialog.
int datadir_init() {
  if (g_resolved) return 0;
  const char* root = env_value("TRX_DATADIR_ROOT");
  const char* def = env_value("TRX_DATADIR_DEFAULT");
  // Both variables are exported at the end of a full run. A process that inherits them takes the
  // folders as they are and skips the move, pointer, migration and startup steps. One variable
  // alone has no effect.
  if (root != nullptr && def != nullptr) {
    g_data = root;
    g_default = def;
    g_settings_path = g_data + "/settings.ini";
    g_env_decides = env_value("TRX_DATA_DIR") != nullptr;
    g_resolved = true;
    return 0;
  }

  if (const char* dir = env_value("TRX_DATA_DIR")) {
    g_default = dir;
    g_env_decides = true;
    mkdir_parents(dir);
    // realpath needs an existing folder, hence mkdir_parents first. The absolute path stays right
    // if the working directory changes; if realpath fails, the given text is kept.
    if (char* abs = realpath(dir, nullptr)) {
      g_default = abs;
      std::free(abs);
    }
  } else if (const char* dir = env_value("TRX_DEFAULT_DIR")) {
    g_default = dir;
    mkdir(dir, 0777);
  } else {
    char* pref = SDL_GetPrefPath(nullptr, "TesseraRealms");
    if (pref == nullptr) {
      std::fprintf(stderr, "no per-user data folder: %s\n", SDL_GetError());
      return 1;
    }
    g_default = pref;
    SDL_free(pref);
  }
  // SDL's path ends in a separator, and the paths below are joined with their own "/".
  path_strip_trailing_slashes(&g_default);
  // Only logged; startup goes on. A relative folder is allowed here, unlike in the pointer file.
  if (!folder_is_writable(g_default.c_str()))
    SDL_Log("datadir: %s: %s; files cannot be written there", g_default.c_str(), unavailable_reason(g_default, false));
  g_data = g_default;

  // A folder named by TRX_DATA_DIR is final: neither the marker nor the pointer is looked at.
  if (!g_env_decides) {
    finish_interrupted_move();
    if (follow_pointer() != 0) return 1;
  }
  path_strip_trailing_slashes(&g_data);
  g_settings_path = g_data + "/settings.ini";

  // Unset means on. "0" turns migration off, and so does text without a leading number, such as
  // "yes", which strtol reads as 0.
  if (const char* m = env_value("TRX_DATADIR_MIGRATE"))
    g_migrate = std::strtol(m, nullptr, 10) != 0;
  else
    g_migrate = true;
  if (g_migrate) migrate_legacy_folders();

  // The steps run after migration, when g_data is final and the path functions already give their
  // lasting answers.
  if (g_merge_legacy != nullptr) g_merge_legacy();
  if (g_import_staged != nullptr) g_import_staged();
  if (g_startup_backup != nullptr) g_startup_backup();

  g_resolved = true;
  host_setenv("TRX_DATADIR_ROOT", g_data.c_str(), 1);
  host_setenv("TRX_DATADIR_DEFAULT", g_default.c_str(), 1);

  if (const char* target = env_value("TRX_TEST_MOVE_TO")) run_test_move(target);
  return 0;
}

// The returned text belongs to g_data; callers must not free it.
const char* datadir_path() { return g_data.c_str(); }
const char* datadir_settings_path() {
  // A finished copy switches the settings to the new folder.
  const char* moved = datadir_move_settings_path();
  return moved != nullptr ? moved : g_settings_path.c_str();
}
const char* datadir_default_path() { return g_default.c_str(); }
const char* datadir_missing_path() { return g_missing.c_str(); }
int datadir_env_decides() { return g_env_decides ? 1 : 0; }

const char* datadir_version_name(int index) { return version_index_ok(index) ? kVersions[index].name : ""; }

// For "game" this tries v120/game, then game, under the data folder. The second covers a migration
// that failed or was turned off.
void datadir_legacy_path(char* out, size_t size, const char* name) {
  std::string nested = g_data + "/v120/" + name;
  std::string flat = g_data + "/" + name;
  if (exists(nested))
    copy_out(out, size, nested);
  else if (exists(flat))
    copy_out(out, size, flat);
  else
    copy_out(out, size, g_migrate ? nested : flat);
}

// An invalid index leaves the cleared paths in out.
void datadir_version_paths(int index, VersionPaths* out) {
  *out = VersionPaths{};
  if (!version_index_ok(index)) return;
  std::string version = g_data + "/" + kVersions[index].folder;
  char game[kVersionPathSize];
  if (index == 0)
    datadir_legacy_path(game, sizeof game, "game");
  else
    copy_out(game, sizeof game, version + "/game");
  copy_out(out->version_folder, kVersionPathSize, version);
  copy_out(out->game_folder, kVersionPathSize, game);
  // game is empty when its path did not fit. Without this test the raw folder would become "/raw".
  if (game[0] != '\0') {
    const std::string g = game;
    copy_out(out->engine_library, kVersionPathSize,
             g + (index == 0 ? "/lib/arm64-v8a/libgamecore.so" : "/lib/armeabi/libgamecore.so"));
    copy_out(out->data_file, kVersionPathSize,
             g + (index == 0 ? "/assets/main.obb" : "/assets/main.113.com.orvane.android_googleplay.tsl_gp.obb"));
    copy_out(out->raw_folder, kVersionPathSize, g + "/raw");
  }
  // The shared saves folder wins unless it lacks files/save.bin and the version's older place has
  // one. With no save in either, the shared folder is given.
  std::string saves = g_data + "/saves";
  if (!is_regular(saves + "/files/save.bin")) {
    std::string legacy_root;
    if (index == 0) {
      char trx_data[kVersionPathSize];
      datadir_legacy_path(trx_data, sizeof trx_data, "trx-data");
      legacy_root = trx_data;
    } else {
      legacy_root = version;
    }
    if (is_regular(legacy_root + "/files/save.bin")) saves = legacy_root;
  }
  copy_out(out->saves_folder, kVersionPathSize, saves);
}

// A missing file is an empty config and returns 0. A file read only in part also returns 0 and its
// lines can be queried, but g_config_incomplete then blocks writing.
int datadir_config_read() {
  g_config.clear();
  g_config_incomplete = false;
  std::string path = config_path();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    if (errno == ENOENT) return 0;
    SDL_Log("datadir: %s cannot be read (%s); it is not rewritten", path.c_str(), std::strerror(errno));
    g_config_incomplete = true;
    return -1;
  }
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    SDL_Log("datadir: %s is not a regular file; read as empty and not rewritten", path.c_str());
    g_config_incomplete = true;
    return -1;
  }
  std::string data;
  char buf[4096];
  // The size is tested before each append, so data can pass the limit by up to one buffer. That is
  // how a larger file is told from one of exactly 1 MiB, which is accepted.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && data.size() <= kConfigMaxBytes) data.append(buf, n);
  bool read_error = std::ferror(f) != 0;
  std::fclose(f);
  if (data.size() > kConfigMaxBytes || read_error) {
    SDL_Log("datadir: %s cannot be read whole (%s); it is not rewritten", path.c_str(),
            read_error ? "read error" : "larger than 1 MiB");
    g_config_incomplete = true;
  }
  // Every non-empty line is kept whole, so a rewrite never loses what the
  // player wrote; the 32-line limit applies to adding lines.
  size_t pos = 0;
  int number = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    std::string line = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? data.size() : nl + 1;
    ++number;
    // Cuts at a carriage return, so files with Windows line ends still match, or at a zero byte.
    // The explicit length 2 is needed because the set itself contains a zero.
    line = line.substr(0, line.find_first_of(std::string("\r\0", 2)));
    if (line.empty()) continue;
    if (line.size() > kConfigLineLength)
      SDL_Log("datadir: %s: line %d is longer than %zu characters; it is kept as it is", path.c_str(), number,
              kConfigLineLength);
    g_config.push_back(line);
  }
  if (g_config.size() > kConfigMaxLines)
    SDL_Log("datadir: %s has %zu lines (more than %zu); they are kept, no line can be added", path.c_str(),
            g_config.size(), kConfigMaxLines);
  return 0;
}

// Puts the 1.2.0 import line first and keeps the others in order: last_version, 1.1.3, 1.2.0 is
// written as 1.2.0, last_version, 1.1.3.
int datadir_config_write() {
  if (g_config_incomplete) return -1;
  std::string text;
  for (const std::string& line : g_config)
    if (line == kVersions[0].import_line) text += line + "\n";
  for (const std::string& line : g_config)
    if (line != kVersions[0].import_line) text += line + "\n";
  return write_text_file_replace(config_path().c_str(), text);
}

int datadir_config_line_count() { return static_cast<int>(g_config.size()); }
// The pointer lasts only until the list is next read or changed, which datadir_version_imported
// and datadir_version_ready also do.
const char* datadir_config_line(int i) {
  return i >= 0 && static_cast<size_t>(i) < g_config.size() ? g_config[static_cast<size_t>(i)].c_str() : "";
}

int datadir_version_imported(int index) {
  if (!version_index_ok(index)) return 0;
  datadir_config_read();
  return config_find(kVersions[index].import_line) >= 0 ? 1 : 0;
}

// Files on disk are not enough: the version's import line must be in config.txt as well.
int datadir_version_ready(int index) {
  if (!version_index_ok(index)) return 0;
  VersionPaths paths;
  datadir_version_paths(index, &paths);
  return (is_regular(paths.engine_library) && is_regular(paths.data_file) && datadir_version_imported(index)) ? 1 : 0;
}

int datadir_versions_ready_count() { return datadir_version_ready(0) + datadir_version_ready(1); }

int datadir_set_import(int index, int present) {
  if (!version_index_ok(index)) return -1;
  datadir_config_read();
  const char* line = kVersions[index].import_line;
  int at = config_find(line);
  // Nothing is written when the line is already as wanted, so this succeeds even for a file that
  // may not be rewritten.
  if ((at >= 0) == (present != 0)) return 0;
  if (present != 0) {
    if (g_config.size() >= kConfigMaxLines) return -1;
    g_config.push_back(line);
  } else {
    g_config.erase(g_config.begin() + at);
  }
  return datadir_config_write();
}

// The first last_version line decides; any value but 1.1.3, or no such line, gives 0.
int datadir_last_version_is_113() {
  datadir_config_read();
  for (const std::string& line : g_config)
    if (line.rfind("last_version=", 0) == 0) return line == "last_version=1.1.3" ? 1 : 0;
  return 0;
}

int datadir_set_last_version(int index) {
  if (!version_index_ok(index)) return -1;
  datadir_config_read();
  std::string wanted = std::string("last_version=") + kVersions[index].name;
  for (size_t i = 0; i < g_config.size(); ++i) {
    if (g_config[i].rfind("last_version=", 0) != 0) continue;
    if (g_config[i] == wanted) return 0;
    // Erasing before the limit test lets a full file change its version: 32 lines become 31, then
    // 32 again.
    g_config.erase(g_config.begin() + static_cast<long>(i));
    break;
  }
  if (g_config.size() >= kConfigMaxLines) return -1;
  g_config.push_back(wanted);
  return datadir_config_write();
}

void datadir_startup_steps_set(DatadirStartupStep merge_legacy_saves, DatadirStartupStep import_staged_save,
                               DatadirStartupStep startup_backup) {
  g_merge_legacy = merge_legacy_saves;
  g_import_staged = import_staged_save;
  g_startup_backup = startup_backup;
}

// Null brings back datadir_test_move_run.
void datadir_test_move_set(DatadirTestMove move) { g_test_move = move; }

#if TRX_TEST_HOOKS
// Lets datadir_init run again in the same process. The registered startup steps and g_test_move
// are not cleared here.
void datadir_test_reset() {
  g_data.clear();
  g_default.clear();
  g_settings_path.clear();
  g_missing.clear();
  g_env_decides = false;
  g_migrate = false;
  g_resolved = false;
  g_config.clear();
  g_config_incomplete = false;
  datadir_move_test_reset();
}
#endif
