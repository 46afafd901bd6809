// The folder picker of the data-folder move.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/datadir.h"
#include "host/datadir_move.h"
#include "host/file_dialogs.h"
#include "runtime/log.h"

namespace {

struct PickedFolder {
  std::string path;
  bool done = false;
};

void picked(void* user, const char* path) {
  auto* p = static_cast<PickedFolder*>(user);
  p->path = path != nullptr ? path : "";
  p->done = true;
}

// 1 when the path fits `out`; a path that does not is not cut (a cut path
// would name another folder) but counts as cancelled.
int copy_picked(char* out, size_t size, const std::string& path) {
  if (path.empty()) return 0;
  if (path.size() >= size) {
    SDL_Log("datadir: the chosen folder's path is longer than %zu characters", size - 1);
    return 0;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

}  // namespace

int datadir_pick_folder(char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  if (dialog_disabled()) {
    const char* given = std::getenv("TRX_PICK_FOLDER");
    const bool chosen = given != nullptr && given[0] != '\0';
    log_printf("dialog (TRX_NO_DIALOGS): folder picker -> %s\n", chosen ? given : "cancelled");
    return chosen ? copy_picked(out, size, given) : 0;
  }
  PickedFolder result;
  const char* data = datadir_path();
  file_dialog_show(FileDialogKind::kFolder, "Choose the new place of the data folder", nullptr, 0,
                   data[0] != '\0' ? data : nullptr, picked, &result);
  return result.done ? copy_picked(out, size, result.path) : 0;
}
