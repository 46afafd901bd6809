// ctrlui_draw_hook: the controller look's draw rules on the 1.2.0 game.
#include "enhance/ctrlui_draw_rules.h"
#include "enhance/enh_calls.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/tweak_game.h"
#include "runtime/guest.h"

namespace {

// The game call needs no context, so the first argument that the CtrlUiDrawCalls signature demands
// is dropped here.
void matrix120(void*, uint64_t graphics, int flag) { enh_g3d_matrix(graphics, flag); }
void translate120(void*, uint64_t graphics, float x, float y) { enh_g3d_translate(graphics, x, y); }
// The rules carry the context as a void pointer, so the ctx in the registers must really point to
// a GuestContext.
void rerun120(void* ctx, bool& reentry, uint64_t pc) {
  tweak_game::rerun(static_cast<GuestContext*>(ctx), reentry, pc);
}
constexpr CtrlUiDrawCalls kCalls120 = {matrix120, translate120, rerun120};

}  // namespace

int ctrlui_draw_hook(GuestContext* ctx, uint64_t pc) {
  return ctrlui_draw_run(ctrlui_binding_120(), kCalls120, ctrlui_regs_120(ctx), pc);
}
