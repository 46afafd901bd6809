// The controller look at the entry of twelve game draw functions, on a
// binding of the game's release: it skips a draw, or runs the function again
// under changed conditions: the battle pictures 20 units higher, live
// buttons in their plain state, member rows with the pad's highlight, list
// widgets with the pick list set.
#include "enhance/ctrlui_draw_rules.h"

#include "enhance/ctrlui_state.h"
#include "enhance/padui_model.h"
#include "runtime/arith.h"

namespace {

// The hooked entries.
enum : uint64_t {
  // ctrlui_draw_run compares pc with these numbers and hands the same pc to rerun, so both must
  // agree on the address space.
  kParticleDraw = 0x3776b8,    // KelParticleManager::Draw
  kSpriteDraw = 0x37ba38,      // KelSpriteManager::Draw
  kStatusDispDraw = 0x386f3c,  // BattleClass::StatusDispDraw
  kBtlIconAnime = 0x3f3a04,    // GameClass::DrawBtlIconAnime
  kTargetCursor = 0x397850,    // BattleClass::DrawTargetCursor
  kButtonDraw = 0x3ac178,      // JobsMenuButton::Draw
  kMemberInfoDraw = 0x3ae7fc,  // JobsMenuMemberInfoItem::Draw
  kWidgetDraw = 0x4138e4,      // MenuWidget::Draw
  kDrawLR = 0x40f06c,          // MenuClass::DrawLR
  kPlayerIconList = 0x40fcc0,  // MenuClass::DrawPlayerIconList
  kScrollBarDraw = 0x4187e4,   // JobsMenuScrollBar::Draw
  kSlidePadDraw = 0x419458,    // JobsMenuSlidePad::Draw
};

// Screen y grows downwards, so a negative shift lifts: a sprite at y 30 is drawn at 10.
constexpr float kPictureLift = -20.0f;
constexpr int32_t kFieldDisembark = 0x10000, kFieldMap = 0x10001;
constexpr int kSceneField = 3;

// One hook call's view of the game. It holds references to the caller's binding, calls and
// registers, so it must not outlive ctrlui_draw_run.
struct Site {
  void* ctx;
  uint64_t pc;
  const CtrlUiBinding& b;
  const CtrlUiDrawCalls& k;
  uint64_t gc;
  const CtrlUiRegs& regs;
  const CtrlUiOffsets& o() const { return *b.off; }
  const PadUiMem& mem() const { return b.mem; }
  CtrlUiBandState& state() const { return *b.state; }
  bool in_battle() const { return ctrlui_rules::in_battle(b) != 0; }
  uint64_t gc_ptr(uint32_t field) const { return mem().ptr(gc + field); }
};

// The battle pictures drawn 20 units higher: once, not again in the re-run.
int lifted_picture(const Site& s, uint64_t graphics) {
  // Five entries share this one flag, so a picture function that calls another hooked one inside
  // the re-run is not lifted twice.
  if (!s.in_battle() || s.state().reentry_picture || graphics == 0) return 0;
  s.k.matrix(s.ctx, graphics, 0);
  s.k.translate(s.ctx, graphics, 0.0f, kPictureLift);
  s.k.rerun(s.ctx, s.state().reentry_picture, s.pc);
  // Undoes the push above; without it each lifted picture would shift all later drawing by another
  // 20 units.
  s.k.matrix(s.ctx, graphics, 2);
  return 1;
}

int button(const Site& s) {
  const uint64_t p = s.regs.arg(0);
  const CtrlUiOffsets& o = s.o();
  if (p == 0) return 0;
  // The hiding checks come before the re-entry check, so a button hidden by the look stays hidden
  // even when reached inside another button's re-run.
  if (p == s.gc_ptr(o.touch_button[0]) || p == s.gc_ptr(o.touch_button[1])) return 1;
  if (ctrlui_rules::battle_button_hidden(s.b, p) != 0 || padui_world_map_tab_widget(p) || padui_config_tab_widget(p))
    return 1;
  const int32_t id = s.mem().i32(p + o.item_id);
  if ((id == kFieldDisembark || id == kFieldMap) && s.mem().i32(s.gc + o.scene) == kSceneField) return 1;
  if (s.state().reentry_button) return 0;
  padui_config_row_layout(p);
  if (!padui_button_live(p)) return 0;
  const int32_t visual = s.mem().i32(p + o.item_state);
  const uint8_t flag = s.mem().u8(p + o.item_flag_b4);
  // The game's draw picks its look from these fields, so they are changed only for the re-run and
  // written back after it. The flag byte is cleared only when the state was 5, but restoring it in
  // every case is harmless.
  s.mem().put<int32_t>(p + o.item_state, 0);
  if (visual == 5) s.mem().put<uint8_t>(p + o.item_flag_b4, 0);
  s.k.rerun(s.ctx, s.state().reentry_button, s.pc);
  s.mem().put<int32_t>(p + o.item_state, visual);
  s.mem().put<uint8_t>(p + o.item_flag_b4, flag);
  return 1;
}

// Whether a member row shows the pad's highlight; -1 when the look leaves
// the row to the game.
int member_highlight(const Site& s, uint64_t p) {
  const CtrlUiOffsets& o = s.o();
  const PadUiMem& m = s.mem();
  const int32_t mode = m.i32(s.gc + o.menu_mode), target = m.i32(s.gc + o.target_mode),
                kind = m.i32(s.gc + o.target_kind);
  const uint64_t targets = s.gc_ptr(o.target_list);
  const bool picking = ctrlui_pick_list != 0 && ctrlui_pick_list == targets;
  if (mode == 0 && target == 1) {
    const float h = m.f32(p + o.item_h);
    // Turns the row's y into an index, rounded to the nearest row: y 100 with height 50 gives 2.5,
    // which becomes 2. The height test guards the division; a row without height gets 0, not -1,
    // and so is still redrawn without highlight.
    return h > 0.0f && arm::f2i(m.f32(p + o.item_y) / h + 0.5f) == m.i32(s.gc + o.selected_row) ? 1 : 0;
  }
  // Here every row with a non-null item_kind lights up, while the next case lights only the one
  // row that target_pick returns.
  if (kind == 1 && picking && m.ptr(p + o.item_kind) != 0) return 1;
  if (mode == 4 && target == 2 && kind != 1 && picking)
    return p == ctrlui_rules::target_pick(s.b, ctrlui_pick_list, m.i32(s.gc + o.selected_member)) ? 1 : 0;
  return -1;
}

int member_info(const Site& s) {
  const uint64_t p = s.regs.arg(0);
  const CtrlUiOffsets& o = s.o();
  if (p == 0 || s.state().reentry_member || s.mem().u8(s.gc + o.menu_open) == 0) return 0;
  const int highlight = member_highlight(s, p);
  // A negative answer must leave before the byte write below, where -1 would turn into 255.
  if (highlight < 0) return 0;
  const uint8_t was_highlight = s.mem().u8(p + o.item_highlight), was_b9 = s.mem().u8(p + o.item_flag_b9);
  s.mem().put<uint8_t>(p + o.item_highlight, uint8_t(highlight));
  s.mem().put<uint8_t>(p + o.item_flag_b9, 0);
  s.k.rerun(s.ctx, s.state().reentry_member, s.pc);
  s.mem().put<uint8_t>(p + o.item_highlight, was_highlight);
  s.mem().put<uint8_t>(p + o.item_flag_b9, was_b9);
  return 1;
}

int widget(const Site& s) {
  const uint64_t p = s.regs.arg(0);
  if (s.in_battle() && p != 0 && p == s.gc_ptr(s.o().never_drawn)) return 1;
  if (padui_config_tab_widget(p)) return 1;
  // The nested entry uses up the flag at once, so child widgets drawn inside this run get a re-run
  // of their own, each with itself as the pick list. Were it left set, their buttons would see the
  // outer list.
  if (s.state().reentry_widget) {
    s.state().reentry_widget = false;
    return 0;
  }
  const uint64_t was = ctrlui_pick_list;
  ctrlui_pick_list = p;
  s.k.rerun(s.ctx, s.state().reentry_widget, s.pc);
  // Putting the old value back makes the pick list behave like a stack across nested widgets.
  ctrlui_pick_list = was;
  return 1;
}

}  // namespace

int ctrlui_draw_run(const CtrlUiBinding& b, const CtrlUiDrawCalls& k, const CtrlUiRegs& r, uint64_t pc) {
  if (ctrlui_active() != 1) return 0;
  const uint64_t gc = b.game();
  // Every rule below reads fields relative to gc, so a missing game object has to stop here.
  if (gc == 0) return 0;
  const Site s{r.ctx, pc, b, k, gc, r};
  switch (pc) {
    case kParticleDraw:
    case kSpriteDraw:
    case kStatusDispDraw:
    case kBtlIconAnime:
      return lifted_picture(s, s.regs.arg(1));
    case kTargetCursor:
      // This entry takes the graphics object from the game's own field instead of the second
      // argument.
      return lifted_picture(s, s.gc_ptr(s.o().graphics));
    case kButtonDraw:
      return button(s);
    case kMemberInfoDraw:
      return member_info(s);
    case kWidgetDraw:
      return widget(s);
    case kDrawLR:
    case kPlayerIconList:
      return 1;
    case kScrollBarDraw:
      return s.in_battle() ? 1 : 0;
    case kSlidePadDraw: {
      const uint64_t p = s.regs.arg(0);
      return p != 0 && p == s.gc_ptr(s.o().slide_pad) ? 1 : 0;
    }
    default:
      return 0;
  }
}
