// Removing the unpacked files of a game version; its saves are kept.
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/datadir.h"
#include "host/datadir_move.h"
#include "runtime/host_layer.h"

namespace {

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string real_path(const std::string& p) {
  // With a null buffer realpath allocates the result, which is freed here once copied. It fails
  // for a path that does not exist, giving an empty string.
  char* r = realpath(p.c_str(), nullptr);
  if (r == nullptr) return std::string();
  std::string out = r;
  std::free(r);
  return out;
}

// The game folder lies right where its path says: below the data folder,
// with no link on the way there that leads elsewhere.
bool game_folder_in_place(const std::string& game, const std::string& data) {
  // The caller must have checked the "/game" ending first, or the subtraction could wrap.
  // "/d/v/game" gives "/d/v".
  const std::string parent = game.substr(0, game.size() - std::strlen("/game"));
  const std::string real_parent = real_path(parent);
  if (real_parent.empty()) return !host_is_folder(parent.c_str());  // nothing there to remove
  const std::string real_data = real_path(data);
  // Both sides are resolved, so a data folder that is itself reached through a link still matches.
  // Equality covers a game folder directly in the data folder.
  return !real_data.empty() && (path_is_inside(real_parent.c_str(), real_data.c_str()) ||
                                path_same_folder(real_parent.c_str(), real_data.c_str()));
}

}  // namespace

int datadir_remove_version(int index) {
  if (index != 0 && index != 1) return -1;
  VersionPaths vp;
  datadir_version_paths(index, &vp);
  const std::string game = vp.game_folder;
  const std::string data = datadir_path();
  // The order matters: the length test comes before game[data.size()] is read, and that slash
  // keeps "/data2/game" from passing for "/data". The links are resolved only after the textual
  // tests pass.
  if (game.size() < 5 || !ends_with(game, "/game") || data.empty() || game.compare(0, data.size(), data) != 0 ||
      game.size() <= data.size() || game[data.size()] != '/' || game.find("/..") != std::string::npos ||
      !game_folder_in_place(game, data)) {
    SDL_Log("datadir: refusing to remove %s\n", game.c_str());
    return -1;
  }
  if (index == 1) datadir_delete_warm_list();
  // With no folder left, the import setting is still set to 0, so calling this again after a
  // removal can succeed.
  if (!host_is_folder(game.c_str())) return datadir_set_import(index, 0) == 0 ? 0 : -1;
  if (host_remove_tree(game.c_str()) != 0) {
    SDL_Log("datadir: cannot remove all of %s\n", game.c_str());
    return -1;
  }
  // Set to 0 only after the whole tree is gone; a partial removal returns earlier and leaves the
  // setting as it was.
  if (datadir_set_import(index, 0) != 0) return -1;
  SDL_Log("datadir: removed %s (version %s; saves kept)\n", game.c_str(), datadir_version_name(index));
  return 0;
}
