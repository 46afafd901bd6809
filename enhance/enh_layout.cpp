// enh_layout_hook: the widescreen layout at the entries of the game's
// drawing functions. Fills, windows, boxes and touch rectangles at a screen
// edge grow into the margins; the far and battle backgrounds are tiled over
// the wider canvas; the field map is drawn at the field zoom with larger
// tile batches; the menus' items follow the margins inside the scopes that
// create them. A site that wraps its function runs it again under its own
// re-entry flag and returns 1.
#include "enhance/enh_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "enhance/ctrlui_flags.h"
#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/enh_frame.h"
#include "enhance/hook_dispatchers.h"
#include "enhance/padui_overlay.h"
#include "enhance/textfit_layout.h"
#include "enhance/tweak_game.h"
#include "enhance/wide_state.h"
#include "game/battle/battle_class.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/texture.h"
#include "game/engine/scene/primitive.h"
#include "game/field/field_class.h"
#include "render/layout.h"
#include "render/texture_table.h"
#include "runtime/frame_count.h"
#include "runtime/game_object.h"
#include "runtime/guest_access.h"
#include "runtime/hook_switches.h"
#include "runtime/image.h"
#include "runtime/log.h"

namespace {

// ---- Sites -----------------------------------------------------------------------
constexpr uint64_t kFill = 0x372c4c, kFillColours = 0x372d44, kTouchRect = 0x37f984, kDrawWindow = 0x3e1998;
constexpr uint64_t kBoxFSet = 0x41b244, kScriptButton = 0x3d5c54, kAddItem = 0x413988, kWidgetDraw = 0x4138e4;
constexpr uint64_t kMoveSlide = 0x403140, kMiniMap = 0x3caf38, kMoneyWindow = 0x3ca910, kDrawFar = 0x3c97dc;
constexpr uint64_t kDrawBtlBg = 0x386d64, kDrawMapField = 0x3beb1c, kEfcDraw = 0x36cd44, kObjDraw = 0x376a58;
constexpr uint64_t kSceneDraw = 0x3b0328, kTurnMarker = 0x3f3a04, kFixViewPort = 0x370d70, kLayoutData = 0x3e82a0;
constexpr uint64_t kBattleSceneInit = 0x382470, kBattleSceneDraw = 0x384fd8, kSkillMenu = 0x392344;
constexpr uint64_t kEquipChangeMenu = 0x392f60, kPlayerCommand = 0x393e9c, kTargetCursor = 0x396ee4;
constexpr uint64_t kFieldSceneInit = 0x3af8e4, kWorldMapParam = 0x3fa330, kWorldMapList = 0x411810;
constexpr uint64_t kInitMenuItemCtrl = 0x3f7c84, kDrawMainMenu = 0x409e80, kDrawMemberInfo = 0x3ef3f0;

// Callers, as x30 - image base.
constexpr uint64_t kFromDrawJob = 0x40b584, kFromDrawMagic = 0x40d674, kFromWorldMap = 0x40fc7c;
constexpr uint64_t kFromMessages[] = {0x3c5360, 0x3c5438, 0x3c581c};
constexpr uint64_t kFromLabelList = 0x3f8480, kFromAllButton = 0x3f82bc;

// Game functions the hook calls.
constexpr uint64_t kGetTexture = 0x3d6674, kDrawImageEx = 0x373aa4, kPrimitiveInit = 0x377714, kRotate = 0x371848;
constexpr uint64_t kMiniMapSide = 0x45cb58;  // image word: pointer to the word that picks the minimap's side

// ---- Game memory -------------------------------------------------------------------
constexpr uint64_t kFieldViewW = 0xc, kFieldViewH = 0x10, kFieldSlots = 0x64, kFieldSlotObjects = 0x2d8;
constexpr uint64_t kFieldViewMode = 0xaf0, kFieldRequestedMode = 0xaf4, kFieldBatches = 0xdbb0, kFieldMap = 0xdc10;
constexpr uint64_t kSlotSize = 48, kSlotFlags = 8, kSlotBattlerA = 0x14, kSlotBattlerB = 0x18;
constexpr uint64_t kBattlerObjects = 0x45570, kBattlerSize = 2112, kScenario = 0x19fe0;
constexpr uint64_t kBatchSize = 0x60, kBatchUsed = 0x14, kBatchCapacity = 0x48;
constexpr uint64_t kShakeFlags = 0xe4, kShakeX = 0xe8, kShakeY = 0xec, kIntroZoom = 0x6de8, kIntroCount = 0x6df0;
constexpr uint64_t kSlideState = 0xbd0, kSlidePos = 0xbd4, kSlideDir = 0xbd8;
constexpr uint64_t kItemX = 0x28, kItemY = 0x2c, kItemW = 0x30, kItemH = 0x34, kItemId = 0x8;
constexpr uint64_t kTextureName = 4, kTextureW = 0x38, kTextureH = 0x3c, kSurfaceSize = 8;

// The code below reads game memory by raw offset. These checks tie offsets to the structs, so a
// moved field stops the build instead of giving the wrong word. kItemX, kSlideState and kIntroZoom
// are among those kept right by hand.
static_assert(offsetof(FieldClass, view_width) == kFieldViewW && offsetof(FieldClass, view_height) == kFieldViewH);
static_assert(offsetof(FieldClass, effect_slots) == kFieldSlots &&
              offsetof(FieldClass, effect_objects) == kFieldSlotObjects);
static_assert(offsetof(FieldClass, view_mode) == kFieldViewMode &&
              offsetof(FieldClass, requested_view_mode) == kFieldRequestedMode);
static_assert(offsetof(FieldClass, primitives) == kFieldBatches && offsetof(FieldClass, current_map) == kFieldMap);
static_assert(sizeof(FieldEffectSlot) == kSlotSize && offsetof(FieldEffectSlot, flags) == kSlotFlags &&
              offsetof(FieldEffectSlot, battler_a) == kSlotBattlerA &&
              offsetof(FieldEffectSlot, battler_b) == kSlotBattlerB);
static_assert(offsetof(GameClass, story_no) == kScenario);
static_assert(sizeof(KelPrimitive) == kBatchSize && offsetof(KelPrimitive, vertex_count) == kBatchUsed &&
              offsetof(KelPrimitive, capacity) == kBatchCapacity);
static_assert(offsetof(KelTexture, texture_name) == kTextureName && offsetof(KelTexture, image_width) == kTextureW &&
              offsetof(KelTexture, image_height) == kTextureH);
static_assert(offsetof(BattleClass, bg_shake) == kShakeFlags);

// Re-entry flags of the wrapped sites.
enum Reentry {
  kReFill,
  kReFillColours,
  kReWindow,
  kReWidget,
  kReMiniMap,
  kReMoney,
  kReFar,
  kReBtlBg,
  kReMap,
  kReEffect,
  kReMarker,
  kReMenuItems,
  kReMainMenu,
  kReMemberInfo,
  kReCount
};

// State kept between hook calls: the scope counters, the re-entry flags, the effect objects
// gathered for the current map draw, and the last logged values that keep the log from repeating
// itself.
struct LayoutState {
  LayoutScopes scopes{};
  bool no_fill_widen = false;
  bool reentry[kReCount] = {};
  uint64_t effects[kZoomEffectsMax] = {};
  int32_t effect_count = 0;
  float effect_sx = 0.0f, effect_sy = 0.0f;
  float zoom_x = 0.0f, zoom_y = 0.0f;  // of the map draw; 0 outside it
  int32_t batch_size = kZoomMinBatch;
  int32_t logged_fill = 0;
  uint32_t slot_flags[13] = {};
  int32_t logged_count = -1;
  int32_t last_map = -1, last_view_mode = -1, last_requested = -1;
  bool scope_reentry[9] = {};  // one per wrapped scope site
};
LayoutState s;

bool verbose() { return g_wide.verbose; }
uint64_t base() { return guest_image_base(); }
// x30 holds the return address only on entry to the function, so this must be read before anything
// calls on. The result compares with the kFrom constants whatever address the image was loaded at.
uint64_t caller(const GuestContext* ctx) { return ctx->x[30] - base(); }
int32_t reg_int(const GuestContext* ctx, int n) { return static_cast<int32_t>(ctx->x[n]); }
// Writes zero-extended, as a 32-bit register write does: -100 becomes 0x00000000ffffff9c, and
// reg_int reads -100 back.
void set_int(GuestContext* ctx, int n, int32_t v) { ctx->x[n] = static_cast<uint32_t>(v); }
float reg_float(const GuestContext* ctx, int n) { return guest_float(ctx, n); }

// Two horizontal margins are in use: margin_x can be smaller than margin_full, and draw_window
// treats that difference as a case of its own.
int margin_x() { return enh_wide_margin_x(g_wide); }
int margin_full() { return enh_wide_full_margin_x(g_wide); }
int margin_y() { return enh_wide_margin_y(g_wide); }

template <typename T>
T peek(uint64_t address) {
  return guest_read<T>(address);
}

// The function at `site` run again under its re-entry flag.
int rerun(GuestContext* ctx, Reentry flag, uint64_t site) {
  // The game function takes its arguments from the registers as they stand, so a handler changes
  // them first. The 1 reports that the function has already run.
  tweak_game::rerun(ctx, s.reentry[flag], site);
  return 1;
}

// A flag held while a block runs (kept across the game's throw).
class Hold {
 public:
  explicit Hold(bool& v) : v_(v), was_(v) { v_ = true; }
  ~Hold() { v_ = was_; }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  bool& v_;
  bool was_;
};
// The window-widening-active word, shared with the controller look.
class NoWiden {
 public:
  // fills_left_alone tests this word, so fills drawn while the object lives keep the game's size.
  NoWiden() : was_(ctrlui_no_widen) { ctrlui_no_widen = 1; }
  ~NoWiden() { ctrlui_no_widen = was_; }
  NoWiden(const NoWiden&) = delete;
  NoWiden& operator=(const NoWiden&) = delete;

 private:
  int32_t was_;
};

// The battle flags of the resync lists follow the counters.
void sync_battle_flags() {
  // enh_current_scene answers 4 while in_battle_init is set, so a stale flag would file resync
  // entries under the wrong scene. wrapped therefore recomputes both flags after raising the
  // counters and again after lowering them.
  g_wide.in_battle_init = s.scopes.battle_scene > 0;
  g_wide.in_command_build = s.scopes.player_command > 0;
}

// Runs the function at `site` with counters raised.
int wrapped(GuestContext* ctx, uint64_t site, int32_t* a, int32_t* b = nullptr) {
  // Counters rather than flags let scopes overlap: a command build inside a battle setup takes
  // battle_setup from 1 to 2 and back to 1.
  if (a != nullptr) ++*a;
  if (b != nullptr) ++*b;
  sync_battle_flags();
  struct Lower {
    int32_t *a, *b;
    ~Lower() {
      if (a != nullptr) --*a;
      if (b != nullptr) --*b;
      sync_battle_flags();
    }
  } lower{a, b};
  // The run may leave another address in x30; the old one is put back for the return to the game's
  // caller.
  const uint64_t ret = ctx->x[30];
  guest_call_indirect(ctx, guest_image_addr(site));
  ctx->x[30] = ret;
  return 1;
}

// The re-entry test shared by the wrapping sites: while a site's own call
// runs, its entry lets the game run.
bool inside(Reentry flag) { return s.reentry[flag]; }

// ---- Fills -----------------------------------------------------------------------

bool fills_left_alone() {
  // Fills that must keep their size: those in a scope that forbids widening, those the host draws
  // itself (host_fill), and those inside the map draw, where draw_map_field has raised a map
  // factor above 1 for a wider canvas.
  return s.no_fill_widen || ctrlui_no_widen != 0 || g_wide.battle_draw_look || g_wide.host_fill ||
         g_wide.map_x_factor > 1.0f || g_wide.map_y_factor > 1.0f;
}

// Grows a fill over the margins where it touches a screen edge. A 640 x 384 fill at 0, 0 with xm
// 100 and ym 48 becomes -100, -48, 840, 480; one that touches no edge returns 0 unchanged. The run
// under kReFill comes back through this hook and must be let through, or it would grow again.
int fill_plain(GuestContext* ctx) {
  if (inside(kReFill) || fills_left_alone()) return 0;
  const uint64_t from = caller(ctx);
  if (from == kFromDrawJob || from == kFromDrawMagic) return 0;
  const int32_t x = reg_int(ctx, 1), y = reg_int(ctx, 2), w = reg_int(ctx, 3), h = reg_int(ctx, 4);
  // Only a fill that reaches both sides takes the full margin; x 0, w 320 stops short of 640 and
  // takes margin_x.
  const int32_t xm = (x > 0 || x + w < 640) ? margin_x() : margin_full();
  const int32_t ym = margin_y() + padui_picture_shift_y_game();
  int32_t nx = x, nw = w, ny = y, nh = h;
  if (xm > 0) {
    if (x <= 0) nx -= xm, nw += xm;
    if (x + w >= 640) nw += xm;
  }
  if (ym > 0) {
    if (y <= 0) ny -= ym, nh += ym;
    if (y + h >= 384) nh += ym;
  }
  if (nx == x && nw == w && ny == y && nh == h) return 0;
  if (verbose()) log_printf("enh: fill%s %d %d %d %d from %#llx\n", "", x, y, w, h, (unsigned long long)from);
  set_int(ctx, 1, nx);
  set_int(ctx, 2, ny);
  set_int(ctx, 3, nw);
  set_int(ctx, 4, nh);
  rerun(ctx, kReFill, kFill);
  return 1;
}

// Draws only the extra bands and returns 0, so the game still draws its own rectangle, after them.
// fill_plain differs: it replaces the call by one larger fill.
int fill_colours(GuestContext* ctx) {
  if (inside(kReFillColours) || fills_left_alone()) return 0;
  const int32_t x = reg_int(ctx, 1), y = reg_int(ctx, 2), w = reg_int(ctx, 3), h = reg_int(ctx, 4);
  const uint32_t colour[4] = {static_cast<uint32_t>(ctx->x[5]), static_cast<uint32_t>(ctx->x[6]),
                              static_cast<uint32_t>(ctx->x[7]), peek<uint32_t>(ctx->sp)};
  FillBand bands[kFillBandsMax];
  const int n =
      enh_fill_split_bands(x, y, w, h, margin_full(), margin_y() + padui_picture_shift_y_game(), colour, bands);
  if (n == 0) return 0;
  if (verbose()) log_printf("enh: fill%s %d %d %d %d from %#llx\n", "4", x, y, w, h, (unsigned long long)caller(ctx));
  const uint64_t g3d = ctx->x[0];
  Hold flag(s.reentry[kReFillColours]);
  for (int i = 0; i < n; ++i) {
    const FillBand& b = bands[i];
    enh_fill_rect_colors(g3d, b.x, b.y, b.w, b.h, b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
  }
  return 0;
}

// ---- Touch rectangles, windows, boxes, buttons ------------------------------------------

int touch_rect(GuestContext* ctx) {
  // The rectangle travels in s0..s3. It is changed in place and the game runs on with it, so no
  // second run and no re-entry flag is needed.
  float rect[4] = {reg_float(ctx, 0), reg_float(ctx, 1), reg_float(ctx, 2), reg_float(ctx, 3)};
  if (!enh_touch_rect_widen(rect, margin_x(), margin_full(), margin_y())) return 0;
  for (int i = 0; i < 4; ++i) guest_set_float(ctx, i, rect[i]);
  return 0;
}

// An x and width in registers: a left side below 1 moves out by d, a right
// side at 640 or beyond grows by d.
void grow_at_edges(GuestContext* ctx, int x_reg, int w_reg, int32_t d) {
  // Both tests use the old x and w, so the left move can't hide the right edge: x 0, w 640, d 50
  // gives -50 and 740. A window at x 40, w 600 only grows right, to 650.
  const int32_t x = reg_int(ctx, x_reg), w = reg_int(ctx, w_reg);
  int32_t nx = x, nw = w;
  if (x < 1) nx -= d, nw += d;
  if (x + w >= 640) nw += d;
  set_int(ctx, x_reg, nx);
  set_int(ctx, w_reg, nw);
}

// A world map window, or a message window outside battle, runs with fill widening off when
// margin_x is below the full margin. In a battle draw the window itself grows first; with the
// controller look active it then runs with widening off, else the game goes on with the changed
// registers.
int draw_window(GuestContext* ctx) {
  const int m = margin_x(), M = margin_full();
  if (inside(kReWindow) || m <= 0) return 0;
  const uint64_t from = caller(ctx);
  const bool message = std::find(std::begin(kFromMessages), std::end(kFromMessages), from) != std::end(kFromMessages);
  const bool in_battle = s.scopes.battle_draw > 0;
  if (m < M && (from == kFromWorldMap || (message && !in_battle))) {
    NoWiden flag;
    return rerun(ctx, kReWindow, kDrawWindow);
  }
  if (!in_battle) return 0;
  grow_at_edges(ctx, 2, 4, m);
  if (ctrlui_active() != 1) return 0;
  NoWiden flag;
  return rerun(ctx, kReWindow, kDrawWindow);
}

int box_set(GuestContext* ctx) {
  const int M = margin_full();
  if (M > 0) grow_at_edges(ctx, 1, 3, M);
  return 0;
}

int script_button(GuestContext* ctx) {
  const int ym = margin_y();
  // Only a button that ends within the top 64 rows moves: y 10 and height 40 end at 50, so with a
  // margin of 48 y becomes -38.
  if (ym > 0 && reg_int(ctx, 4) + reg_int(ctx, 6) <= 64) set_int(ctx, 4, reg_int(ctx, 4) - ym);
  return 0;
}

// ---- Menu items, widgets, slide -----------------------------------------------------------

int add_item(GuestContext* ctx) {
  const uint64_t widget = ctx->x[0], item = ctx->x[1];
  if (item == 0) return 0;
  // Comes before the placement can return early, because a new item may have the address of an old
  // one, whose entry would otherwise move this item at the next margin change.
  enh_resync_item_drop(g_wide, item);
  const uint64_t from = caller(ctx);
  if (from == kFromLabelList || from == kFromAllButton) textfit_label_record(from == kFromLabelList ? 1 : 0, item);
  const float x = peek<float>(item + kItemX), y = peek<float>(item + kItemY);
  const float w = peek<float>(item + kItemW), h = peek<float>(item + kItemH);
  if (verbose())
    log_printf("enh: AddItem widget %#llx item %#llx vt %#llx id %d x %g y %g w %g h %g ret %#llx\n",
               (unsigned long long)widget, (unsigned long long)item, (unsigned long long)peek<uint64_t>(item),
               peek<int32_t>(item + kItemId), x, y, w, h, (unsigned long long)from);
  const bool hooks_on = guest_hook_switch_on(kHookSwitchEnhance);
  ItemPlacement p;
  if (!enh_item_place(s.scopes, margin_x(), margin_full(), margin_y(), x, y, w, h, &p)) return 0;
  guest_write<float>(item + kItemX, p.x);
  guest_write<float>(item + kItemY, p.y);
  guest_write<float>(item + kItemW, p.w);
  // The entry holds the game's own geometry next to the placed x and width, so that a later margin
  // change can start from the unshifted values.
  if (hooks_on) enh_resync_item_add(item, p.x_mode, p.y_factor, x, y, w, h, p.x, p.w);
  return 0;
}

int widget_draw(GuestContext* ctx) {
  // Shifts the drawing up by t through the matrix, with a pop for the push after the run. The
  // matrix helpers put the registers back, so x0 and the rest still hold the game's arguments when
  // the function runs.
  const float t = g_wide.battle_translate;
  if (inside(kReWidget) || t == 0.0f || ctx->x[1] == 0) return 0;
  const uint64_t g3d = ctx->x[1];
  enh_g3d_matrix(g3d, 0);
  enh_g3d_translate(g3d, 0.0f, -t);
  rerun(ctx, kReWidget, kWidgetDraw);
  enh_g3d_matrix(g3d, 2);
  return 1;
}

// Stands in for the game's slide step while the state is 3. A call moves 160 until the distance n
// is reached, then pins the position at dir * n and sets state 4.
int move_slide(GuestContext* ctx) {
  const int M = margin_full();
  const uint64_t menu = ctx->x[0];
  if (M <= 0 || menu == 0 || peek<int32_t>(menu + kSlideState) != 3) return 0;
  // Rounds 640 + M up to a multiple of 160: M 100 gives 899 / 160 = 5 and n 800, M 161 gives 6 and
  // n 960. From 0, n 800 takes five calls.
  const int32_t n = (M + 799) / 160 * 160;
  const int32_t dir = peek<int32_t>(menu + kSlideDir);
  int32_t pos = peek<int32_t>(menu + kSlidePos);
  if (std::abs(pos) < n) pos += dir * 160;
  if (std::abs(pos) >= n) {
    pos = dir * n;
    guest_write<int32_t>(menu + kSlideState, 4);
  }
  guest_write<int32_t>(menu + kSlidePos, pos);
  return 1;
}

// ---- Field overlays ---------------------------------------------------------------------------

int mini_map(GuestContext* ctx) {
  const int m = margin_x();
  if (inside(kReMiniMap) || m <= 0 || ctx->x[1] == 0) return 0;
  const uint64_t side = peek<uint64_t>(guest_image_addr(kMiniMapSide));
  // A zero in the side word sends the map left by m; any other value, or no pointer, sends it
  // right.
  const float t = static_cast<float>(side != 0 && peek<int32_t>(side) == 0 ? -m : m);
  if (verbose()) log_printf("enh: minimap translate %g\n", t);
  const uint64_t g3d = ctx->x[1];
  enh_g3d_matrix(g3d, 0);
  enh_g3d_translate(g3d, t, 0.0f);
  rerun(ctx, kReMiniMap, kMiniMap);
  enh_g3d_matrix(g3d, 2);
  return 1;
}

int money_window(GuestContext* ctx) {
  if (inside(kReMoney) || margin_full() <= 0) return 0;
  Hold flag(s.no_fill_widen);
  return rerun(ctx, kReMoney, kMoneyWindow);
}

// Covers a wider view by running the game's far background once for each cell of a grid, with an
// odd number of columns around the middle one and rows counted from the first. One cell without
// zoom is left to the game.
int draw_far(GuestContext* ctx) {
  if (inside(kReFar)) return 0;
  const uint64_t field = ctx->x[0], g3d = ctx->x[1];
  if (field == 0 || g3d == 0) return 0;
  const bool zoomed = s.zoom_x > 0.0f;
  // Inside a zoomed map draw the view width holds zw, and zw / zoom_x gives back the unzoomed W of
  // draw_map_field.
  const float V = peek<float>(field + kFieldViewW), Hv = peek<float>(field + kFieldViewH);
  const float W = enh_view_size(zoomed ? V / s.zoom_x : V, kZoomViewCapW, 640.0f);
  const float H = enh_view_size(Hv, kZoomViewCapH, 384.0f);
  // Columns are added in pairs: W 896 gives (448 - 320) / 640 = 0.2, rounded up to 1, so 3
  // columns. H 480 gives 1.25 and so 2 rows. The bounds 640.5 and 384.5 keep a small float error
  // from adding cells.
  const int cols = W > 640.5f ? 2 * static_cast<int>(std::ceil((W / 2 - 320) / 640)) + 1 : 1;
  const int rows = H > 384.5f ? static_cast<int>(std::ceil(H / 384)) : 1;
  if (!zoomed && cols * rows == 1) return 0;
  if (verbose())
    log_printf("enh: far background %gx%g, %d cells%s\n", W, H, cols * rows, zoomed ? ", unit scale (field zoom)" : "");
  // Takes the map's zoom off the background. The three calls keep the point (-V/2, -Hv/2) fixed:
  // with V 800 and zoom_x 1.25, x -400 stays and x 0 goes to -400 + 1.25 * 400 = 100.
  if (zoomed) {
    enh_g3d_matrix(g3d, 0);
    enh_g3d_translate(g3d, -V / 2, -Hv / 2);
    enh_g3d_scale(g3d, s.zoom_x, s.zoom_y);
    enh_g3d_translate(g3d, V / 2, Hv / 2);
  }
  for (int k = 0; k < cols * rows; ++k) {
    const int r = k / cols, c = k % cols - cols / 2;
    const bool odd_c = (c & 1) != 0, odd_r = (r & 1) != 0;
    // The game's draw leaves its argument registers as it likes.
    ctx->x[0] = field;
    ctx->x[1] = g3d;
    if (r == 0 && c == 0) {
      rerun(ctx, kReFar, kDrawFar);
      continue;
    }
    // Odd columns and rows are mirrored by a scale of -1, so they take another translation than
    // even ones: W 896 and c 1 give 640 + (448 - 896 + 320) = 512.
    const float x = odd_c ? 640.0f * c + (W / 2 - W + 320) : 640.0f * c + (W / 2 - 320);
    const float y = odd_r ? 384.0f * (r + 1) - H : 384.0f * r;
    enh_g3d_matrix(g3d, 0);
    enh_g3d_translate(g3d, x, y);
    enh_g3d_scale(g3d, odd_c ? -1.0f : 1.0f, odd_r ? -1.0f : 1.0f);
    rerun(ctx, kReFar, kDrawFar);
    enh_g3d_matrix(g3d, 2);
  }
  if (zoomed) enh_g3d_matrix(g3d, 2);
  return 1;
}

// ---- Battle background ----------------------------------------------------------------------

int draw_btlbg(GuestContext* ctx) {
  // Draws the battle background as tiles in place of the game's function. The checks that return 0
  // come before the first draw, and enh_game_call puts the registers back, so the game can still
  // draw the whole picture itself.
  const int M = margin_full(), ym = margin_y();
  if (inside(kReBtlBg) || !(M > 0 || (ym > 0 && enh_btlbg_y_mode() != 0))) return 0;
  const uint64_t battle = ctx->x[0], g3d = ctx->x[1];
  if (battle == 0 || g3d == 0) return 0;
  const uint64_t args[] = {12};
  const uint64_t tex = enh_game_call(kGetTexture, 1, args);
  if (tex == 0) return 0;
  const uint32_t name = peek<uint32_t>(tex + kTextureName);
  const int32_t iw = peek<int32_t>(tex + kTextureW), ih = peek<int32_t>(tex + kTextureH);
  // A texture without a size is the game's to draw.
  if (name == 0 || iw <= 0 || ih <= 0) return 0;
  float sc = 1.0f;
  uint32_t colour = 0xffffffff;
  // The picture shrinks to size and fades in over a count of 10: t 0 gives scale 1.25 and alpha
  // 128, t 5 gives 1.125 and 192, t 10 gives 1 and 255. The clamp and the min hold the end values
  // for larger t.
  if (peek<int32_t>(battle + kIntroZoom) == 1) {
    const int32_t t = peek<int32_t>(battle + kIntroCount);
    sc = 1.0f + std::clamp((10 - t) * 0.25f / 10, 0.0f, 0.25f);
    colour = 0xffffff00u | static_cast<uint32_t>(128 + std::min(t * 128 / 10, 127));
  }
  float sx = 0.0f, sy = 0.0f;
  if ((peek<int32_t>(battle + kShakeFlags) & 1) != 0) {
    sx = static_cast<float>(peek<int32_t>(battle + kShakeX));
    sy = static_cast<float>(peek<int32_t>(battle + kShakeY));
  }
  const float w = static_cast<float>(iw + 4) * sc, h = static_cast<float>(ih) * sc;
  const float x = sx + std::trunc((640 - w) / 2), y = sy + (384 - h) / 2;
  if (verbose()) log_printf("enh: btlbg x0 %g W %g sc %g iw %g col %08x\n", x, w, sc, static_cast<float>(iw), colour);
  BtlBgTile tiles[kBtlBgTilesMax];
  float fill = 0.0f;
  const int n = enh_btlbg_tiles(x, y, w, h, M, ym, tiles, &fill);
  const float src[4] = {0.5f, ym > 0 ? 0.5f : 0.0f, static_cast<float>(iw - 1),
                        ym > 0 ? static_cast<float>(ih - 1) : static_cast<float>(ih)};
  for (int i = 0; i < n; ++i) {
    const BtlBgTile& t = tiles[i];
    const uint64_t a[] = {g3d, tex, static_cast<uint32_t>(t.flip), colour, 9};
    const float f[] = {t.x, t.y, t.w, t.h, src[0], src[1], src[2], src[3]};
    enh_game_call_f(kDrawImageEx, 5, a, 8, f);
  }
  // A positive fill is the height of a band that starts at -ym, a gradient from
  // enh_btlbg_fill_top's colour down to the texture's edge colour.
  if (fill > 0.0f) {
    const uint32_t edge = gl_texture_edge_color(name), top = enh_btlbg_fill_top(edge);
    enh_fill_rect_colors(g3d, 0, -ym, 640, static_cast<int32_t>(std::ceil(fill)), top, top, edge, edge);
  }
  return 1;
}

// ---- Field map and zoom ---------------------------------------------------------------------------

void log_batch_fill(uint64_t batches, int32_t capacity, float z, float zw, float zh) {
  // Logs only growth: with a capacity of 4096 the fill must rise 256 above the last logged value,
  // or reach the capacity for the first time. So a steady map doesn't log each frame.
  int32_t fullest = 0;
  for (uint64_t i = 0; i < 8; ++i) fullest = std::max(fullest, peek<int32_t>(batches + kBatchSize * i + kBatchUsed));
  const bool full = fullest >= capacity && s.logged_fill < capacity;
  if (full || fullest >= s.logged_fill + capacity / 16) {
    log_printf("field zoom %.2f: tile batch fill %d / %d vertices (view %.0f x %.0f)%s\n", z, fullest, capacity, zw, zh,
               fullest >= capacity ? " FULL" : "");
    s.logged_fill = fullest;
  }
}

// Draws the map with a view size that fits the canvas and the zoom. Order matters: batches must
// hold the larger view before the run, the zoom factors come before the effects are collected, and
// the draws nested in the run (draw_far, effect_draw, the fills) read the state set here.
int draw_map_field(GuestContext* ctx) {
  if (inside(kReMap)) return 0;
  const uint64_t field = ctx->x[0];
  if (field == 0) return 0;
  float z = gl_field_zoom();
  const uint64_t game = guest_game_object();
  if (game != 0 && peek<int32_t>(game + kScenario) == 7 && peek<int32_t>(field + kFieldMap) == 350) z = 1.0f;
  const bool zoomed = z > 1.0f;
  if (!zoomed && g_wide.canvas_width == 0 && g_wide.field_canvas_height == 0) return 0;
  const float W = g_wide.canvas_width > 0 ? static_cast<float>(g_wide.canvas_width) : 640.0f;
  const float H = g_wide.field_canvas_height > 0 ? static_cast<float>(g_wide.field_canvas_height) : 384.0f;
  float zw = W, zh = H;
  const int32_t size = enh_zoom_batch_size(W, H, zoomed ? z : 1.0f, &zw, &zh);
  const uint64_t batches = peek<uint64_t>(field + kFieldBatches);
  if (batches != 0) {
    int raised = 0;
    for (uint64_t i = 0; i < 8; ++i) {
      const uint64_t b = batches + kBatchSize * i;
      // A batch that is large enough is kept, so steady frames set nothing up again.
      if (peek<int32_t>(b + kBatchCapacity) >= size) continue;
      const uint64_t a[] = {b, 4, 1, static_cast<uint32_t>(size)};
      enh_game_call(kPrimitiveInit, 4, a);
      ++raised;
    }
    if (raised > 0) log_printf("widescreen: field tile batches raised to %d vertices\n", size);
  }
  s.batch_size = size;
  if (zoomed) {
    // How much wider the view is than the canvas: zw 1000 on W 800 gives 1.25. draw_far takes a
    // value above 0 as the sign of a zoomed map.
    s.zoom_x = zw / W;
    s.zoom_y = zh / H;
    if (peek<int32_t>(field + kFieldViewMode) != 1) enh_zoom_collect_effects(field, s.zoom_x, s.zoom_y);
  }
  const GlLayoutState& gl = gl_layout_state();
  const float old_vx = gl.view_widen_x, old_vy = gl.view_widen_y;
  const float old_mx = g_wide.map_x_factor, old_my = g_wide.map_y_factor;
  guest_write<float>(field + kFieldViewW, zw);
  gl_set_view_widen_x(W / 640.0f);
  g_wide.map_x_factor = W / 640.0f;
  if (zoomed || g_wide.field_canvas_height > 0) {
    guest_write<float>(field + kFieldViewH, zh);
    gl_set_view_widen_y(H / 384.0f);
    g_wide.map_y_factor = H / 384.0f;
  }
  // Runs on a throw as well. With effect_count and the zoom factors at 0, effect_draw and draw_far
  // behave as they do outside a map draw.
  struct Restore {
    float vx, vy, mx, my;
    ~Restore() {
      s.effect_count = 0;
      s.zoom_x = s.zoom_y = 0.0f;
      gl_set_view_widen_x(vx);
      gl_set_view_widen_y(vy);
      g_wide.map_x_factor = mx;
      g_wide.map_y_factor = my;
    }
  } restore{old_vx, old_vy, old_mx, old_my};
  rerun(ctx, kReMap, kDrawMapField);
  if (zoomed && batches != 0) log_batch_fill(batches, size, z, zw, zh);
  return 1;
}

// KelEfcCtrl::Draw and KelObjCtrl::Draw of a collected effect object.
int effect_draw(GuestContext* ctx, uint64_t site) {
  // Scales a collected object by the factors of the zoomed view, which brings it back to unit
  // scale. The two sites share one flag, so an object drawn inside another isn't scaled twice.
  // Outside a map draw the count is normally 0.
  if (inside(kReEffect) || s.effect_count == 0 || ctx->x[1] == 0) return 0;
  const uint64_t object = ctx->x[0];
  if (std::find(s.effects, s.effects + s.effect_count, object) == s.effects + s.effect_count) return 0;
  const uint64_t g3d = ctx->x[1];
  enh_g3d_matrix(g3d, 0);
  enh_g3d_scale(g3d, s.effect_sx, s.effect_sy);
  rerun(ctx, kReEffect, site);
  enh_g3d_matrix(g3d, 2);
  return 1;
}

int scene_draw(GuestContext* ctx) {
  const uint64_t field = ctx->x[0];
  if (verbose() && field != 0) {
    const int32_t map = peek<int32_t>(field + kFieldMap), mode = peek<int32_t>(field + kFieldViewMode);
    const int32_t requested = peek<int32_t>(field + kFieldRequestedMode);
    const uint64_t game = guest_game_object();
    const int32_t scenario = game != 0 ? peek<int32_t>(game + kScenario) : -1;
    if (map != s.last_map || mode != s.last_view_mode || requested != s.last_requested) {
      log_printf("enh: field map %d scenario %d view mode (+0xaf0) %d requested (+0xaf4) %d\n", map, scenario, mode,
                 requested);
      s.last_map = map, s.last_view_mode = mode, s.last_requested = requested;
    }
  }
  // Sets the canvas that draw_map_field reads, from the size of the surface drawn to. Without a
  // surface both sizes are 0, and at zoom 1 the map draw is then left to the game.
  const uint64_t g3d = ctx->x[1];
  const uint64_t size = g3d != 0 ? peek<uint64_t>(g3d + kSurfaceSize) : 0;
  if (size == 0) {
    g_wide.canvas_width = 0;
    g_wide.field_canvas_height = 0;
    return 0;
  }
  const WideCanvas c = enh_wide_canvas(g_wide.aspect, peek<int32_t>(size), peek<int32_t>(size + 4));
  g_wide.canvas_width = c.width > 640 ? c.width : 0;
  if (c.width > 640) g_wide.canvas_width_exact = c.exact;
  g_wide.field_canvas_height = c.height > 384.0f ? static_cast<int32_t>(enh_even_up(c.height - 0.009f)) : 0;
  return 0;
}

// ---- Turn marker ----------------------------------------------------------------------------------

int turn_marker(GuestContext* ctx) {
  const int32_t setting = g_wide.turn_marker;
  const bool on = setting == 1 || (setting == 2 && ctrlui_active() == 1);
  if (inside(kReMarker) || !on || reg_int(ctx, 2) != 1 || ctx->x[1] == 0) return 0;
  const uint64_t g3d = ctx->x[1];
  const float x = reg_float(ctx, 0), y = reg_float(ctx, 1);
  int top = 0;
  // With a sprite top known, y 200 and top -60 give 200 - 60 - 25 = 115; else 39 and the gap are
  // taken from y.
  const float ty = enh_battler_sprite_top(&top) != 0 ? y + static_cast<float>(top) - 25 : y - 39 - enh_turnmark_gap();
  enh_g3d_matrix(g3d, 0);
  enh_g3d_translate(g3d, x - 17, ty);
  enh_g3d_scale(g3d, enh_turnmark_scale(), enh_turnmark_scale());
  static const float kAxis[3] = {0.0f, 0.0f, 1.0f};
  const uint64_t a[] = {g3d, guest_addr(kAxis)};
  // A quarter turn about the z axis. The shift by 12 comes after it and so runs along the screen's
  // y axis, scaled like the marker.
  const float angle[] = {1.5707963705062866f};
  enh_game_call_f(kRotate, 2, a, 1, angle);
  enh_g3d_translate(g3d, 12.0f, 0.0f);
  // The position is already in the matrix; passing it again would apply it twice.
  guest_set_float(ctx, 0, 0.0f);
  guest_set_float(ctx, 1, 0.0f);
  ctx->x[4] = 0;
  rerun(ctx, kReMarker, kTurnMarker);
  enh_g3d_matrix(g3d, 2);
  return 1;
}

// A wrapped scope around the menus' layout scopes.
int layout_scope(GuestContext* ctx, uint64_t site, Reentry flag, void (*scope)(bool)) {
  if (inside(flag)) return 0;
  scope(true);
  struct Leave {
    void (*scope)(bool);
    ~Leave() { scope(false); }
  } leave{scope};
  return rerun(ctx, flag, site);
}

void member_scope(bool enter) { textfit_member_scope(enter); }

int fix_viewport() {
  const GlLayoutState& gl = gl_layout_state();
  if (gl.frame_widen_x > 1.0f || gl.frame_widen_y > 1.0f)
    gl_set_skip_game_draws(1);
  else
    gl_set_keep_viewport(1);
  return 0;
}

}  // namespace

// ---- Field zoom ----------------------------------------------------------------------------------

void enh_zoom_collect_effects(uint64_t field, float sx, float sy) {
  log_test_hook_ignored("TRX_NO_SCRFX");
  // Builds the list that effect_draw searches, afresh for each zoomed map draw. The reset comes
  // first, so a null field leaves an empty list rather than the old one.
  s.effect_count = 0;
  s.effect_sx = sx;
  s.effect_sy = sy;
  if (field == 0) return;
  const uint64_t game = guest_game_object();
  auto add = [](uint64_t object) {
    // Null objects and those past kZoomEffectsMax are dropped; a dropped object is drawn with the
    // map's zoom.
    if (object != 0 && s.effect_count < kZoomEffectsMax) s.effects[s.effect_count++] = object;
  };
  for (int k = 0; k < 13; ++k) {
    const uint64_t slot = field + kFieldSlots + kSlotSize * static_cast<uint64_t>(k);
    const uint32_t flags = peek<uint32_t>(slot + kSlotFlags);
    if (verbose() && flags != s.slot_flags[k])
      log_printf("field zoom: f%d effect slot %d flags %#x\n", static_cast<int>(guest_frame_count), k, flags);
    s.slot_flags[k] = flags;
    // Takes a slot whose first word isn't 0 and that has 0x1000 or 0x2000 set, unless both bits of
    // 0x14 or both bits of 0x28 are set: flags 0x1004 passes, 0x1014 and 0x1028 don't.
    if (peek<uint32_t>(slot) == 0 || (flags & 0x3000) == 0 || (flags & 0x14) == 0x14 || (flags & 0x28) == 0x28)
      continue;
    for (uint64_t end : {kSlotBattlerA, kSlotBattlerB}) {
      // Read unsigned, so a stored -1 becomes 0xffffffff and fails the test against 12. Index 3
      // looks 3 * 2112 = 6336 bytes past the first battler's object pointer.
      const uint32_t index = peek<uint32_t>(slot + end);
      if (game != 0 && index <= 12) add(peek<uint64_t>(game + kBattlerObjects + kBattlerSize * index));
    }
    add(peek<uint64_t>(field + kFieldSlotObjects + 8 * static_cast<uint64_t>(k)));
  }
  if (verbose() && s.effect_count != s.logged_count)
    log_printf("field zoom: %d screen-coordinate effect object(s) at unit scale\n", s.effect_count);
  s.logged_count = s.effect_count;
}

// ---- Turn marker and scopes ----------------------------------------------------------------------

void enh_layout_scope_capped(bool enter) { enh_layout_scope(enter, enh_wide_margin_x(g_wide)); }

const LayoutScopes& enh_layout_scopes() { return s.scopes; }
int enh_zoom_effect_count() { return s.effect_count; }

void enh_layout_reset_for_tests() {
  s = LayoutState{};
  enh_wide_rules_reset_for_tests();
}

// ---- The dispatcher ----------------------------------------------------------------------------------

int enh_layout_hook(GuestContext* ctx, uint64_t site) {
  LayoutScopes& c = s.scopes;
  // 0 lets the game's function run with the registers as the handler left them; 1 means the
  // handler has dealt with the call.
  switch (site) {
    case kFill:
      return fill_plain(ctx);
    case kFillColours:
      return fill_colours(ctx);
    case kTouchRect:
      return touch_rect(ctx);
    case kDrawWindow:
      return draw_window(ctx);
    case kBoxFSet:
      return box_set(ctx);
    case kScriptButton:
      return script_button(ctx);
    case kAddItem:
      return add_item(ctx);
    case kWidgetDraw:
      return widget_draw(ctx);
    case kMoveSlide:
      return move_slide(ctx);
    case kMiniMap:
      return mini_map(ctx);
    case kMoneyWindow:
      return money_window(ctx);
    case kDrawFar:
      return draw_far(ctx);
    case kDrawBtlBg:
      return draw_btlbg(ctx);
    case kDrawMapField:
      return draw_map_field(ctx);
    case kEfcDraw:
    case kObjDraw:
      return effect_draw(ctx, site);
    case kSceneDraw:
      return scene_draw(ctx);
    case kTurnMarker:
      return turn_marker(ctx);
    case kFixViewPort:
      return fix_viewport();
    case kLayoutData:
      textfit_layout_draw(ctx);
      return 0;
    default:
      break;
  }
  // The wrapped scopes: each site's nested entry lets the game run.
  struct Scope {
    uint64_t site;
    int index;
  };
  static constexpr Scope kScopes[] = {{kBattleSceneInit, 0}, {kBattleSceneDraw, 1}, {kSkillMenu, 2},
                                      {kEquipChangeMenu, 2}, {kPlayerCommand, 3},   {kTargetCursor, 4},
                                      {kFieldSceneInit, 5},  {kWorldMapParam, 5},   {kWorldMapList, 5}};
  const Scope* scope =
      std::find_if(std::begin(kScopes), std::end(kScopes), [site](const Scope& k) { return k.site == site; });
  if (site == kInitMenuItemCtrl) return layout_scope(ctx, site, kReMenuItems, enh_layout_scope_capped);
  if (site == kDrawMainMenu) return layout_scope(ctx, site, kReMainMenu, enh_layout_scope_capped);
  if (site == kDrawMemberInfo) return layout_scope(ctx, site, kReMemberInfo, member_scope);
  if (scope == std::end(kScopes)) return 0;
  // A row's position in the table picks its flag, so a new row needs a new flag; the build stops
  // until the array grows with the table.
  static_assert(std::size(kScopes) == std::size(LayoutState{}.scope_reentry));
  // One flag per site, so only a nested entry of the same site passes straight through; another
  // site inside it still raises its own counters.
  bool& again = s.scope_reentry[scope - kScopes];
  if (again) return 0;
  Hold flag(again);
  const int ym = margin_y();
  switch (site) {
    case kBattleSceneInit:
      return wrapped(ctx, site, &c.battle_setup, &c.battle_scene);
    case kBattleSceneDraw:
      return wrapped(ctx, site, &c.battle_draw);
    case kSkillMenu:
    case kEquipChangeMenu:
      return ym > 0 ? wrapped(ctx, site, &c.battle_menu) : 0;
    case kPlayerCommand:
      return wrapped(ctx, site, &c.battle_setup, &c.player_command);
    case kTargetCursor:
      // The counter depends on the look: target_cursor without the controller look, battle_menu
      // with it, and then only with a vertical margin.
      if (ctrlui_active() != 1) return wrapped(ctx, site, &c.target_cursor);
      return ym > 0 ? wrapped(ctx, site, &c.battle_menu) : 0;
    case kFieldSceneInit:
      return wrapped(ctx, site, &c.field_setup);
    default:
      return wrapped(ctx, site, &c.world_map);
  }
}
