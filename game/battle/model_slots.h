// The texture slots of a battler's model images: the image list of the
// animation control inside its scene object, each texture carrying the slot
// that the palette control drives it through.
#pragma once

#include <cstdint>

#include "game/core/state/btlact.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/obj_ctrl.h"
#include "runtime/guest.h"

// fn(slot) for each texture of the battler's model in order; true when the
// model has any image. No object, or a null texture, has nothing to colour.
template <typename Fn>
bool each_slot(const BTLACT* b, Fn fn) {
  if (b->object == 0) return false;
  const KelAnmCtrl& anime = guest_ptr<KelObjCtrl>(b->object)->anime;
  const int32_t count = anime.image_count;
  if (count <= 0 || anime.image_list == 0) return false;
  for (int32_t k = 0; k < count; ++k) {
    const uint64_t t = guest_read<uint64_t>(anime.image_list + 8 * static_cast<uint64_t>(k));
    if (t != 0) fn(static_cast<uint32_t>(guest_ptr<KelTexture>(t)->index));
  }
  return true;
}
