// The three ways into the import: the first-run loop before the window
// opens, the settings menu's import row, and "--rl-import" with its lines on
// standard output for a calling program; and their dialogs.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/datadir.h"
#include "host/dialogs.h"
#include "host/file_dialogs.h"
#include "host/import.h"
#include "runtime/data_path.h"
#include "runtime/host_layer.h"
#include "runtime/log.h"

namespace {

constexpr const char* kTitle = "Tessera Realms (recomp)";
constexpr const char* kFailedTitle = "Tessera Realms (recomp): cannot import";
constexpr size_t kPickedSize = 2048;

// An empty variable counts as unset, so TRX_IMPORT_DIR="" still leads to the dialogs. The result
// points into the environment itself, so it must not be kept across a change to that variable.
const char* env_value(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

// Copies a path out whole, or leaves the buffer empty when it does not fit.
void copy_path(char* out, size_t size, const char* path) {
  if (out == nullptr || size == 0) return;
  size_t n = std::strlen(path);
  // The terminator needs a byte too: with size 2048 a path of 2047 characters fits and one of 2048
  // gives an empty string. A shortened path could name some other file.
  if (n >= size) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, path, n + 1);
}

// Fills in where the 1.2.0 files belong, whether or not they are there yet. Each of the three
// buffers must hold `size` bytes.
void write_paths_120(char* library, char* data_file, char* raw_folder, size_t size) {
  VersionPaths vp;
  datadir_version_paths(0, &vp);
  copy_path(library, size, vp.engine_library);
  copy_path(data_file, size, vp.data_file);
  copy_path(raw_folder, size, vp.raw_folder);
}

// The folder dialog's answer, passed to import_folder_dialog_done as its user pointer. `done`
// tells an answered dialog from one that never called back; an empty path with `done` set means
// cancelled or too long.
struct PickedFolder {
  char path[kPickedSize];
  bool done;
};

// The rest of every line of the message that begins with `prefix`, joined
// with ", " while the result stays under 256 characters.
std::string collect_lines(const std::string& message, const std::string& prefix) {
  std::string out;
  size_t pos = 0;
  // `<=` lets pos equal the size, which substr accepts, so an empty message or one ending in a
  // newline yields one last empty line instead of an exception.
  while (pos <= message.size()) {
    size_t nl = message.find('\n', pos);
    std::string line = message.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (line.compare(0, prefix.size(), prefix) == 0) {
      std::string item = line.substr(prefix.size());
      std::string joined = out.empty() ? item : out + ", " + item;
      // An item that would bring the text to 256 characters or more is left out whole; a shorter
      // one after it can still be added.
      if (joined.size() < 256) out = joined;
    }
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return out;
}

// Boils an import message down to one line by matching its wording, first match first: a message
// with both "Missing: " and "Wrong file: " lines reports the missing ones. The prefixes must stay
// equal to the text import_game_files writes; a message that matches none gives its first line.
std::string rl_summary(const std::string& message, const char* folder) {
  std::string items = collect_lines(message, "Missing: ");
  if (!items.empty()) return "Missing from this folder: " + items + " (Google Play version 1.2.0).";
  items = collect_lines(message, "Wrong file: ");
  if (!items.empty()) return "Not the Google Play version 1.2.0 file: " + items + " (in " + folder + ").";
  if (message.rfind("No game files were found", 0) == 0)
    return "No game files in this folder: version 1.2.0 needs base.apk, split_config.arm64_v8a.apk and "
           "split_asset_pack.apk, version 1.1.3 its APK and its .obb data file.";
  if (message.rfind("These are the files of Tessera Realms version 1.1.3", 0) == 0) {
    // The leading spaces belong to the prefix, because collect_lines compares from the start of
    // the line. What remains is the file's path with the reason in parentheses.
    items = collect_lines(message, "   not usable: the data file ");
    if (!items.empty()) return "The 1.1.3 data file is not usable: " + items + ".";
    return "Version 1.1.3 needs both its APK and its .obb data file in this folder.";
  }
  std::string first = message.substr(0, message.find('\n'));
  // 157 characters and three dots make exactly 160.
  if (first.size() > 160) first = first.substr(0, 157) + "...";
  return first;
}

void rl_print_final(const char* label, const std::string& text) {
  std::string line = text;
  // The calling program reads line by line, so a break inside the text would split the answer in
  // two.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::printf("%s %s %s\n", "wrong-input", label, line.c_str());
  // Standard output into a pipe is buffered in blocks; without the flush the line could arrive
  // late.
  std::fflush(stdout);
}

// "version 1.2.0", "version 1.1.3" or "versions 1.2.0 and 1.1.3".
std::string versions_imported(unsigned mask) {
  // Bit 0 stands for 1.2.0 and bit 1 for 1.1.3, so a mask of 3 means both.
  if ((mask & 3) == 3) return "versions 1.2.0 and 1.1.3";
  if (mask & 2) return "version 1.1.3";
  return (mask & 1) ? "version 1.2.0" : "nothing";
}

}  // namespace

// Returns 0 for the first button and 1 for the second, for a closed box and for a box that could
// not be shown. With dialogs disabled a two-button box answers 1, which ends the "choose again or
// Quit" loops, and a one-button box answers 0.
int dialog_message_box(const char* title, const char* text, const char* first_button, const char* second_button) {
  if (dialog_disabled()) {
    log_printf("dialog (TRX_NO_DIALOGS): %s: %s -> %s\n", title, text,
               second_button != nullptr ? second_button : first_button);
    return second_button != nullptr ? 1 : 0;
  }
  SDL_MessageBoxButtonData buttons[2] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, first_button},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, second_button != nullptr ? second_button : ""},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title;
  box.message = text;
  // With a count of 1 SDL ignores the second entry, whose text is "" so that no null pointer
  // stands in the array.
  box.numbuttons = second_button != nullptr ? 2 : 1;
  box.buttons = buttons;
  int chosen = 1;
  if (dialog_show_message_box(&box, &chosen) != 0) return 1;
  dialog_pump_events();
  // SDL reports -1 when the box is closed without a button; that counts as the second button.
  return chosen == 0 ? 0 : 1;
}

// A null path means the user cancelled. A path that does not fit is logged and treated the same
// way, so the caller sees an empty path in both cases.
void import_folder_dialog_done(void* user, const char* path) {
  PickedFolder* picked = static_cast<PickedFolder*>(user);
  picked->path[0] = '\0';
  if (path != nullptr) {
    if (std::strlen(path) < sizeof picked->path)
      std::memcpy(picked->path, path, std::strlen(path) + 1);
    else
      SDL_Log("import: the chosen folder's path is longer than %zu characters", sizeof picked->path - 1);
  }
  picked->done = true;
}

// `out` must hold kPickedSize bytes. Returns 1 with a path in it, or 0 with an empty string.
int import_pick_folder(char* out) {
  out[0] = '\0';
  if (dialog_disabled()) {
    log_printf("dialog (TRX_NO_DIALOGS): folder picker -> cancelled\n");
    return 0;
  }
  // The callback writes into this local variable, so it has to run before file_dialog_show
  // returns.
  PickedFolder picked{};
  file_dialog_show(FileDialogKind::kFolder, "Choose the folder with your game files", nullptr, 0, env_value("HOME"),
                   import_folder_dialog_done, &picked);
  if (!picked.done || picked.path[0] == '\0') return 0;
  std::memcpy(out, picked.path, std::strlen(picked.path) + 1);
  return 1;
}

int import_first_run(char* library, char* data_file, char* raw_folder, size_t size) {
  if (datadir_init() != 0) return 1;
  VersionPaths v120;
  datadir_version_paths(0, &v120);
  // Set before the first successful return, so the saves folder is known with or without an
  // import. It is the 1.2.0 folder for both versions, which share one save.
  guest_data_path_set(v120.saves_folder);
  SDL_Log("datadir: %s; 1.2.0 %s (game %s, saves %s); 1.1.3 %s; last %s", datadir_path(),
          datadir_version_ready(0) ? "ready" : "not imported", v120.game_folder, v120.saves_folder,
          datadir_version_ready(1) ? "ready" : "not imported",
          datadir_version_name(datadir_last_version_is_113() ? 1 : 0));
  write_paths_120(library, data_file, raw_folder, size);
  // A ready 1.2.0 ends the first run here, whatever the last version or TRX_GAME_VERSION says;
  // those are weighed further down, after an import.
  if (datadir_version_ready(0)) return 0;

  const char* import_dir = env_value("TRX_IMPORT_DIR");
  if (import_dir == nullptr &&
      dialog_message_box(
          kTitle,
          "This program runs Tessera Realms natively on your PC. It does not include the game: it needs your own "
          "copy.\n\nPut all your Google Play files in one folder (pull them from your Android device with adb, see "
          "the README) and choose that folder:\n- version 1.2.0: base.apk, split_config.arm64_v8a.apk and "
          "split_asset_pack.apk, and/or\n- version 1.1.3: the game APK and its data file "
          "main.113.com.orvane.android_googleplay.tsl_gp.obb (the OBB may be anywhere inside that folder).\n\nEvery "
          "complete version in the folder is checked and unpacked into your user folder once, which takes about a "
          "minute. Both versions share one save; which version you play is a setting (F1, Game version).",
          "Choose folder...", "Quit") == 1)
    return 1;

  // With TRX_IMPORT_DIR set the loop makes one pass, as each outcome returns; otherwise it goes
  // round until an import succeeds or the user gives up.
  for (;;) {
    char folder[kPickedSize];
    if (import_dir != nullptr) {
      copy_path(folder, sizeof folder, import_dir);
    } else if (import_pick_folder(folder) == 0) {
      if (dialog_message_box(kTitle, "No folder was chosen.", "Choose folder...", "Quit") == 1) return 1;
      continue;
    }
    // imported_mask is read after the import, so it has to start afresh on each try.
    import_progress_reset();
    char message[kImportMessageSize];
    int rc = import_game_files(folder, message, sizeof message);
    import_progress_window_destroy();
    if (rc == 0) {
      write_paths_120(library, data_file, raw_folder, size);
      const bool ready120 = datadir_version_ready(0) != 0;
      bool play113 = false;
      if (import_progress()->imported_mask != 0 && datadir_version_ready(1)) {
        // With both versions ready the recorded last version decides; with 1.1.3 alone there is no
        // choice.
        play113 = ready120 ? datadir_last_version_is_113() != 0 : true;
        const char* forced = std::getenv("TRX_GAME_VERSION");
        if (forced != nullptr && std::strcmp(forced, "1.1.3") == 0) play113 = true;
        // 1.2.0 can be forced only when it is ready, while 1.1.3 is known to be ready at this
        // point. Last version 1.1.3 with TRX_GAME_VERSION=1.2.0 and both ready: play113 goes from
        // true to false and the result is 0.
        if (forced != nullptr && std::strcmp(forced, "1.2.0") == 0 && ready120) play113 = false;
        if (!ready120) datadir_set_last_version(1);
      }
      if (play113) return 3;
      if (ready120) return 0;
      SDL_Log("import finished but the files are not in place");
      return 1;
    }
    // 2 means the import was cancelled, so no failure box follows.
    if (rc == 2) return 1;
    SDL_Log("import failed:\n%s", message);
    if (import_dir != nullptr) return 1;
    if (dialog_message_box(kFailedTitle, message, "Choose another folder...", "Quit") == 1) return 1;
  }
}

void import_from_menu(unsigned playing_version) {
  const char* import_dir = env_value("TRX_IMPORT_DIR");
  char folder[kPickedSize];
  if (import_dir != nullptr)
    copy_path(folder, sizeof folder, import_dir);
  else if (import_pick_folder(folder) == 0)
    return;
  import_progress_reset();
  ImportProgress* p = import_progress();
  // Keeps the running version's files from being replaced: version 0 gives mask 1, version 1 gives
  // mask 2, any other value excludes nothing. It is set after the reset and cleared after the
  // import, because the progress object is shared and a later import would still see it.
  p->playing_mask = playing_version < 2 ? 1u << playing_version : 0u;
  char message[kImportMessageSize];
  int rc = import_game_files(folder, message, sizeof message);
  p->playing_mask = 0;
  import_progress_window_destroy();
  // A cancelled import (2) matches neither branch and ends without a message.
  if (rc == 1) {
    SDL_Log("import failed:\n%s", message);
    if (import_dir == nullptr) dialog_message_box(kFailedTitle, message, "OK", nullptr);
  } else if (rc == 0) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "Version %s is imported. Choose it in this menu's first row, Game version; it starts at the next "
                  "start of the game. Both versions share one save.",
                  (p->imported_mask & 2) ? "1.1.3" : "1.2.0");
    SDL_Log("import: %s", text);
    if (import_dir == nullptr) dialog_message_box(kTitle, text, "OK", nullptr);
  }
}

// Returns 0 when the import is done, 1 for a folder that is absent or unusable and 2 when the data
// folder cannot be opened. Standard output carries the lines for the calling program, standard
// error the full messages.
int import_rl_main(const char* folder_120, const char* folder_113) {
  ImportProgress* p = import_progress();
  p->line_mode = true;
  // Comes before the first call that might ask something, since nobody may be there to answer a
  // box.
  host_setenv("TRX_NO_DIALOGS", "1", 1);
  if (datadir_init() != 0) {
    rl_print_final("game", "The data folder cannot be opened.");
    return 2;
  }
  if (folder_120 == nullptr || *folder_120 == '\0') {
    rl_print_final("game", "No folder was given.");
    return 1;
  }
  // Each folder in turn; whatever a folder holds of either version is imported.
  const struct {
    const char* label;
    const char* folder;
  } runs[2] = {{"game", folder_120}, {"v113", folder_113}};
  for (const auto& run : runs) {
    // The second folder is optional; the first was checked above.
    if (run.folder == nullptr || *run.folder == '\0') continue;
    char message[kImportMessageSize];
    import_progress_reset();
    if (import_game_files(run.folder, message, sizeof message) != 0) {
      std::fprintf(stderr, "rl-import: %s failed:\n%s\n", run.label, message);
      rl_print_final(run.label, rl_summary(message, run.folder));
      // The first failure ends the run. What an earlier folder brought in is not undone here.
      return 1;
    }
    std::fprintf(stderr, "rl-import: %s imported from %s\n", versions_imported(p->imported_mask).c_str(), run.folder);
  }
  // Printed after the last folder has succeeded, so the calling program can take it as the sign of
  // success.
  std::printf("progress 1.00 Done\n");
  std::fflush(stdout);
  return 0;
}
