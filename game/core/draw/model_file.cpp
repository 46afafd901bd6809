// The members' and enemies' model file (the game object's model table):
// word 0 its section count, word 1 + s the offset of section s; a section
// its entry count and then one offset per entry, from the section's start,
// of an animation.
//
// Bad input (the file is the player's): every count and offset is checked
// against the file's tracked block before the animation is bound (a file
// that is no tracked block binds none), and the animation is bound from the
// file's start so that the engine checks it against the same extent.
#include "game/core/draw/model_file.h"

#include <cstddef>

#include "game/core/draw/model_file.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/tracked_block.h"

using engine::call_args;

namespace {

int32_t read_le32(uint64_t at) { return guest_read<int32_t>(at); }

// The offset from the model file's start of animation `entry` of section
// `section`; false when the file has no such entry inside its extent.
bool model_entry(uint64_t file, int32_t section, int32_t entry, int32_t* offset) {
  const uint64_t end = file != 0 ? tracked_block_end(file) : 0;
  if (end == 0) return false;
  const int64_t size = static_cast<int64_t>(end - file);
  auto word = [&](int64_t at, int32_t* v) {
    if (at < 0 || at > size - 4) return false;
    *v = read_le32(file + static_cast<uint64_t>(at));
    return true;
  };
  int32_t sections = 0, base = 0, entries = 0, start = 0;
  if (!word(0, &sections) || section < 0 || section >= sections) return false;
  if (!word(4 * (1 + int64_t{section}), &base) || base < 0) return false;
  if (!word(base, &entries) || entry < 0 || entry >= entries) return false;
  if (!word(int64_t{base} + 4 * (1 + int64_t{entry}), &start) || start < 0) return false;
  const int64_t total = int64_t{base} + start;
  if (total > size) return false;
  *offset = static_cast<int32_t>(total);
  return true;
}

}  // namespace

void model_anime_bind(GuestFrame& frame, GuestContext* ctx, uint64_t gc, uint64_t anm, int32_t section, int32_t entry) {
  const uint64_t file = guest_ptr<const GameClass>(gc)->battle_anime_pack;
  int32_t offset = 0;
  if (!model_entry(file, section, entry, &offset)) return;
  call_args(frame, ctx, KelAnmCtrl_SetAnimeData, {anm, file, static_cast<uint32_t>(offset)});
}

// Animation `entry` of section `section` into the control; nothing when the
// file has no such entry.
GUEST_NAMED(GameClass_SetPlayerModelAnime, "GameClass::SetPlayerModelAnime(KelAnmCtrl&, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  model_anime_bind(frame, ctx, guest_pointer(ctx, 0), guest_pointer(ctx, 1), guest_int(ctx, 2), guest_int(ctx, 3));
}
