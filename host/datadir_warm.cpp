// The 1.1.3 engine's warm-block list, which belongs to one library file:
// deleted whenever that library is replaced or removed.
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/datadir.h"

void datadir_delete_warm_list() {
  VersionPaths vp;
  datadir_version_paths(1, &vp);
  if (vp.version_folder[0] == '\0') return;
  for (const char* suffix : {"", ".tmp"}) {
    const std::string path = std::string(vp.version_folder) + "/jit-warm.blocks" + suffix;
    if (unlink(path.c_str()) == 0) SDL_Log("datadir: deleted %s", path.c_str());
  }
}
