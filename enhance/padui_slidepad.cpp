// padui_slidepad_hook: walking by the keys and the stick reaches the game
// through the slide pad's direction functions. While no finger is on the
// pad, the walk's direction, strength and corner answer for the pad.
#include "enhance/hook_dispatchers.h"
#include "runtime/frame_count.h"
#include "runtime/guest_access.h"
#include "runtime/input_state.h"

namespace {

constexpr uint64_t kCalcDirSite = 0x419010;
constexpr uint64_t kCalcSubDirSite = 0x4199bc;
constexpr uint64_t kPadActive = 0xf;  // the pad's widget-active byte

}  // namespace

int padui_slidepad_hook(GuestContext* ctx, uint64_t site) {
  if (site != kCalcDirSite && site != kCalcSubDirSite) return 0;
  const uint64_t pad = guest_pointer(ctx, 0);
  if (pad == 0 || guest_read<uint8_t>(pad + kPadActive) != 0) return 0;
  int32_t direction = 0, corner = 0;
  float strength = 0.0f;
  if (input_walk_calc_dir(guest_frame_count, &direction, &corner, &strength) == 0) return 0;
  if (site == kCalcDirSite) {
    const uint64_t out = guest_pointer(ctx, 1);
    if (out != 0) guest_write<float>(out, strength);
    ctx->x[0] = static_cast<uint64_t>(static_cast<int64_t>(direction));
  } else {
    ctx->x[0] = static_cast<uint64_t>(static_cast<int64_t>(corner));
  }
  return 1;
}
