/*
 * Decides whether this process runs the 1.1.3 engine, loads that engine from the program's folder
 * and calls its entry. launcher_handover goes by the program name and first argument, while
 * launcher_run_v113 goes by the data folder and first prepares environment variables, game paths
 * and callbacks. Both load through launcher_load_v113, which fills the shared g_engine once. A
 * result of -1 from either one tells the caller to carry on itself.
 */
#include "runtime/entry/launcher.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/datadir.h"
#include "host/datadir_saves.h"
#include "host/import.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

// The engine's exports.
using Trx113Main = int (*)(int argc, char** argv);
using Trx113Import = void (*)(unsigned version);
using Trx113SetImport = void (*)(Trx113Import import);
using Trx113SaveIo = int (*)(char* message, uint64_t size);
using Trx113SetSaveIo = void (*)(Trx113SaveIo save_import, Trx113SaveIo save_export);

// proto_main and set_saveio may be null even in a loaded engine, so they are checked before use.
struct Engine {
  Trx113Main main = nullptr;  // set only when the required entries are all there
  Trx113Main proto_main = nullptr;
  Trx113SetImport set_import = nullptr;
  Trx113SetSaveIo set_saveio = nullptr;
};
// Assigned only after the required entries were found, so a non-null main marks a finished load.
// After a failure it stays empty and the next call tries again.
Engine g_engine;

constexpr size_t kProgramPathMax = 1184;
constexpr size_t kBaseNameMax = 63;
constexpr const char* kLibraryName = "libtrx113.so";

enum class Mode { kNone, kMain, kPrototype };

// The program file's name after the last "/" or "\", cut to 63 characters,
// without a final ".exe".
void program_base_name(const char* argv0, char (&out)[kBaseNameMax + 1]) {
  out[0] = '\0';
  if (argv0 == nullptr) return;
  const char* base = argv0;
  for (const char* p = argv0; *p != '\0'; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  // The cut comes before the suffix test: 60 characters plus ".exe" become 63 ending in ".ex", and
  // nothing is removed.
  size_t n = strnlen(base, kBaseNameMax);
  std::memcpy(out, base, n);
  out[n] = '\0';
  char* dot = std::strrchr(out, '.');
  if (dot != nullptr && std::strcmp(dot, ".exe") == 0) *dot = '\0';
}

// The variables a launch sets, with what they held before, so that a failed
// launch leaves the environment exactly as it found it.
constexpr const char* kLaunchVariables[] = {"TRX113_DATA", "TRX113_JITDIR", "TRX_LAUNCHER", "TRX_SETTINGS",
                                            "TRX_SETTINGS_LAUNCHER"};

// Must be built before a launch sets its first variable. An empty optional means the variable was
// unset, which is kept apart from one set to an empty string.
struct SavedEnvironment {
  std::optional<std::string> values[std::size(kLaunchVariables)];

  SavedEnvironment() {
    for (size_t i = 0; i < std::size(kLaunchVariables); ++i)
      if (const char* v = host_getenv(kLaunchVariables[i])) values[i] = v;
  }
  void restore() const {
    for (size_t i = 0; i < std::size(kLaunchVariables); ++i) {
      if (values[i])
        host_setenv(kLaunchVariables[i], values[i]->c_str(), 1);
      else
        host_unsetenv(kLaunchVariables[i]);
    }
  }
};

}  // namespace

int launcher_handover(int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return -1;
  char base[kBaseNameMax + 1];
  program_base_name(argv[0], base);

  std::vector<char*> args(argv, argv + argc);
  Mode mode = Mode::kNone;
  // The name is tested before the argument, so "trx113-win --v113-headless" runs the main entry
  // and passes the flag on.
  if (std::strcmp(base, "trx113-win") == 0) {
    mode = Mode::kMain;
  } else if (std::strcmp(base, "trx113-proto") == 0) {
    mode = Mode::kPrototype;
  } else if (argc >= 2 && argv[1] != nullptr) {
    if (std::strcmp(argv[1], "--v113") == 0)
      mode = Mode::kMain;
    else if (std::strcmp(argv[1], "--v113-headless") == 0)
      mode = Mode::kPrototype;
    // "trx --v113 --frames 3" reaches the engine as "trx --frames 3"; args is a copy, so the
    // caller's argv keeps the flag.
    if (mode != Mode::kNone) args.erase(args.begin() + 1);
  }
  if (mode == Mode::kNone) return -1;
  args.push_back(nullptr);

  Trx113Main entry = nullptr;
  if (launcher_load_v113() == 0) entry = mode == Mode::kMain ? g_engine.main : g_engine.proto_main;
  if (entry == nullptr) {
    log_printf("launcher: the 1.1.3 engine is not available\n");
    return kExitFailure;
  }
  return entry(static_cast<int>(args.size()) - 1, args.data());
}

int launcher_load_v113() {
  if (g_engine.main != nullptr) return 0;
  char program[kProgramPathMax + 1];
  if (host_program_path(program, sizeof program) != 0) return -1;
  const char* slash = std::strrchr(program, '/');
  if (slash == nullptr) return -1;
  std::string path(program, static_cast<size_t>(slash - program) + 1);
  path += kLibraryName;

  // By its full path; its own dependencies are found through its RUNPATH.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // glibc's dlopen leaves errno 0; dlerror sets it to the failure's
    // error number (0 when the file is there but no loadable library).
    errno = 0;
    const char* why = dlerror();
    // Read straight after dlerror, as the log calls below may change errno.
    unsigned long error = static_cast<unsigned long>(errno);
    log_printf("launcher: cannot load %s (error %lu)\n", path.c_str(), error);
    log_printf("launcher: %s\n", why != nullptr ? why : "unknown error");
    return -1;
  }
  // Filled locally first, so that a library without its required entries leaves g_engine
  // untouched.
  Engine engine;
  engine.main = reinterpret_cast<Trx113Main>(dlsym(library, "trx113_main"));
  engine.proto_main = reinterpret_cast<Trx113Main>(dlsym(library, "trx113_proto_main"));
  engine.set_import = reinterpret_cast<Trx113SetImport>(dlsym(library, "trx113_set_import"));
  engine.set_saveio = reinterpret_cast<Trx113SetSaveIo>(dlsym(library, "trx113_set_saveio"));
  if (engine.main == nullptr || engine.set_import == nullptr) {
    // The library stays loaded; without its main entry it counts as absent.
    log_printf("launcher: %s lacks its entries\n", path.c_str());
    return -1;
  }
  g_engine = engine;
  return 0;
}

int launcher_game_version() {
  const char* chosen = host_getenv("TRX_GAME_VERSION");
  if (chosen != nullptr && chosen[0] != '\0') {
    if (std::strcmp(chosen, datadir_version_name(0)) == 0) return 0;
    if (std::strcmp(chosen, datadir_version_name(1)) == 0) return 1;
  }
  // A setting that names neither version ends up here too, as if it were unset.
  const bool ready_120 = datadir_version_ready(0) != 0;
  const bool ready_113 = datadir_version_ready(1) != 0;
  if (ready_120 && ready_113) return datadir_last_version_is_113() != 0 ? 1 : 0;
  return ready_113 ? 1 : 0;
}

int launcher_run_v113(int argc, char** argv) {
  if (datadir_init() != 0 || launcher_game_version() != 1) return -1;
  VersionPaths paths;
  datadir_version_paths(1, &paths);
  // Reached only when TRX_GAME_VERSION asks for 1.1.3, since launcher_game_version otherwise
  // returns 1 just for a ready version.
  if (datadir_version_ready(1) == 0) {
    log_printf("launcher: version 1.1.3 was chosen but is not imported in %s\n", datadir_path());
    return -1;
  }

  const SavedEnvironment before;
  // A settings path already in the environment is kept, and TRX_SETTINGS_LAUNCHER is then left
  // alone as well.
  const bool settings_given = host_getenv("TRX_SETTINGS") != nullptr;
  host_setenv("TRX113_DATA", paths.saves_folder, 1);
  host_setenv("TRX113_JITDIR", paths.version_folder, 1);
  host_setenv("TRX_LAUNCHER", "1", 1);
  if (!settings_given) {
    host_setenv("TRX_SETTINGS", datadir_settings_path(), 1);
    host_setenv("TRX_SETTINGS_LAUNCHER", "1", 1);
  }
  if (launcher_load_v113() != 0) {
    before.restore();
    return -1;
  }

  // Recorded only once the engine is loaded, so a failed load does not change which version the
  // next start picks.
  datadir_set_last_version(1);
  log_printf("launcher: playing 1.1.3 from %s\n", paths.version_folder);

  // argv[0], the three game paths, then argv[1] onward; null-terminated.
  const int count = argc < 2 ? 4 : argc + 3;
  // calloc zeroes the extra slot, which becomes the terminating null. With argc 3 the count is 6:
  // the program, three paths, argv[1] and argv[2].
  auto** args = static_cast<char**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char*)));
  if (args == nullptr) return kExitFailure;
  static char kProgramName[] = "trx";
  args[0] = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : kProgramName;
  args[1] = paths.engine_library;
  args[2] = paths.data_file;
  args[3] = paths.raw_folder;
  for (int i = 1; i < argc; ++i) args[i + 3] = argv[i];

  // The callbacks must be handed over before the engine's main is called, as that call returns
  // only with the exit code.
  g_engine.set_import(import_from_menu);
  if (g_engine.set_saveio != nullptr) g_engine.set_saveio(datadir_save_import_pick, datadir_save_export_pick);
  int result = g_engine.main(count, args);
  std::free(args);
  return result;
}
