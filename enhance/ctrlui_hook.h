// The controller look's mid-function hook: at its sites in menu, battle,
// title and widget code it recolours window bodies, lays the battle band
// out, moves touch-only parts off screen (x or y -2000), draws the title's
// pad prompt, rebuilds the battle's command and target lists when the look
// switches during a battle, and switches the save screen's layout. Main
// thread.
//
// The rules read registers through CtrlUiRegs and game fields through a
// CtrlUiHookOffsets table, and reach the game through CtrlUiHookCalls. The
// points are keyed by their 1.2.0 image offsets; another release binds its
// registers, offsets and calls and dispatches on those keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "enhance/ctrlui_band.h"
#include "enhance/padui_layout.h"

struct GuestContext;

// What the dispatcher does at a site. The site map's two parameters name
// registers, columns or percentages as each kind says.
enum class CtrlUiSite : uint8_t {
  kNone,
  // Step 1: before the title and page handler.
  kColourWindow,  // a: 100 then 55 (first fill), b: 1 second fill
  kColourMenuBg,  // a: 0 first fill, 1 second fill
  kListEntry,
  kSkillShiftOn,
  kSkillShiftOff,
  kTopMessage,
  kSkillWindowHeight,
  kSkillText,
  kSkillMultiLine,
  kBandMenu,
  kPartyNote,   // a: the register shifted; b: 0 the record in x1, 1 in x9 + appear_record
  kPartyShift,  // a: the register shifted
  kBorderWindowFrame,
  // Step 3: bookkeeping, look active or not (some with effects in step 5).
  kTargetCursorInit,
  kPlayerCommand,
  kFlips,
  kParamShiftOff,
  kEnemyParamEnd,
  kSaveMode,  // a: 0 the first row (sets the flag), 1 / 2 rows down, 3 with two rows pending
  kSaveRows,
  kSaveHeight,  // a: the register set to 44
  kListHand,
  // Step 5: look active only.
  kParamShiftOn,  // a: 0 target mode (shift), 1 the band x
  kParamWindow,   // a: 0 x2 = 0, 1 x2 = shift - band x
  kParamBorder,
  kBandText,  // a: column, b: base; column 3 reads the value record at reg (b == 12 ? 27 : 20) + 0x1dc
  kParamIcon,
  kParamFill,
  kEnemyWindow,
  kEnemyName,
  kEnemyValue,
  kEnemyParamDraw,
  kCommandArrows,
  kTouchRect,
  kListBorder,  // a: 1 asks the pad's list hand first
  kListIconTop,
  kListIconBottom,
  kMenuInitId,     // x21 424 -> 425
  kMenuInitShift,  // x21 426: x6 -= 65
  kMenuInitFlag,   // x8 0 -> 1
  kMenuInitJob,    // x21 439 or 440: x6 -= 65
  kMenuFuncFlag,
  kNameInput,
  kHelpLegend,
  kHide,  // a: the register set to -2000
  kWidgetIcon,
  kWidgetText,
  kWidgetFill,
  kWidgetButton,
  kShopTab,  // a: 0 left, 1 right
  kShopTabEnd,
  kMainMenuLayout,
  kMainMenuNarrowed,
  kMainMenuNarrowX,
  kMagicCursor,
  kBattleCursor,
  kMemberBorder,
  kScrollBar,
  kScrollBarHide,
  kMessageSelect,
  kMainDraw,
  kTitlePrompt,
  kTitleFloat,
  kGauge,
  kGaugeIcon,
  kGaugeFrame,
};

struct CtrlUiPoint {
  uint64_t pc;
  CtrlUiSite site;
  int16_t a, b;
};

// The point at pc (sorted by pc), null when none.
const CtrlUiPoint* ctrlui_point_find(uint64_t pc);

// Game fields the dispatcher reads beyond the band's (CtrlUiOffsets).
struct CtrlUiHookOffsets {
  // GameClass.
  uint32_t scene, graphics;
  uint32_t top_message, top_message_icon, battle_menu, target_selection, target_group, battle, sub_list;
  uint32_t menu_flag, menu_mode, menu_target_mode, target_list_widget;
  // BattleClass: the command list and the two arrow buttons.
  uint32_t command_list, command_arrows[2];
  // List controls: width, the row count and the selected row.
  uint32_t list_width, list_count, list_row, list_item_height;
  // Battlers appearing: the record inside x9; the band value record.
  uint32_t appear_record, band_value;
  // Menus: the InitMenuItemCtrl word at x26, the Func words at x19.
  uint32_t init_word, func_mode, func_flag;
  // Shop tab texts (pointers); gauge width (float), maximum and value.
  uint32_t shop_texts[2], gauge_width, gauge_max, gauge_value;
  // The scroll bar's i16 at x27 and x28.
  uint32_t scroll_half;
};

extern const CtrlUiHookOffsets kCtrlUiHookOffsets120;

// The game calls the rules make; each gives the caller's registers back.
struct CtrlUiHookCalls {
  void (*push_translate)(uint64_t graphics, float x, float y);
  void (*pop)(uint64_t graphics);
  void (*reset_scissor)(uint64_t graphics);
  void (*draw_window)(uint64_t gc, uint64_t graphics, int32_t x, int32_t y, int32_t w, int32_t h, int32_t alpha);
  int32_t (*font_size)(uint64_t graphics);
  // drawString and the string width of a host text, placed on the guest stack.
  void (*draw_text)(uint64_t gc, const char* text, int32_t x, int32_t y);
  int32_t (*host_text_width)(const char* text);
  int32_t (*text_width)(uint64_t text);  // of a game text
  // One FillRect of the gauge on the site's registers (x1..x7, slot 8 set).
  void (*gauge_fill)(void* ctx);
  void (*add_widget)(void* ctx, uint64_t menu, int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, int32_t z);
  void (*enemy_param_window)(void* ctx, uint64_t battle, uint64_t graphics);
  void (*init_target_cursor)(uint64_t battle, int32_t group);
  void (*set_player_command)(uint64_t battle);
  void (*band_mp_draw)(void* ctx, uint64_t battle, uint64_t graphics);
  void (*band_text_x)(void* ctx, int column, int base, uint64_t value);
  void (*draw_hand)(void* ctx);
  // The main menu's command window narrowed by the text fit; the title
  // prompt's glyph anchor for the prompt bar (game units).
  bool (*cmd_narrowed)();
  void (*prompt_anchor_set)(float x, float y, float w, float h);
  // The band's windows and the party shift.
  int (*is_band_window)(uint64_t record);
  int (*window_slot)(uint64_t record);
  void (*window_place)(uint64_t record);
  void (*window_restore)(uint64_t record);
  void (*band_place_left)(uint64_t list);
  void (*band_place_right)(uint64_t list);
  void (*note_window)(uint64_t record);
  int (*party_shift)();
  void (*party_shift_apply)();
  int32_t* current_shift;
  // The wide margins m and my.
  int (*margin_x)();
  int (*margin_y)();
  // The band's rows: count and row height.
  void (*band_rows)(int* count, int* row_height);
};

// The dispatcher's own state (the save layout flag and the flip requests
// are CtrlUiState's).
struct CtrlUiHookState {
  uint64_t skill_graphics = 0;
  bool skill_shift = false;
  uint64_t param_graphics = 0;
  bool param_shift = false;
  bool band_menu = false;
  uint64_t save_menu = 0;
  int32_t save_x = 0, save_y = 0;
  bool save_pending = false;
  int32_t last_active = -1;
  uint64_t target_list = 0;
  int32_t prompts = 0;
  int32_t flip_log = -1;  // TRX_FLIP_LOG, -1 until read
};

extern CtrlUiHookState g_ctrlui_hook;

struct CtrlUiHookBinding {
  const CtrlUiHookOffsets* off;
  const CtrlUiHookCalls* calls;
  CtrlUiHookState* state;
  uint64_t (*game)();  // the GameClass instance, 0 while the game is not up
  PadUiMem mem;
  int32_t* no_widen;  // the word shared with the layout hooks
  uint64_t (*sp)(void* ctx);
  // The title and page handler, offered every point after step 1.
  bool (*offer)(void* ctx, uint64_t pc);
  // Where a release places things differently; null or false: as on 1.2.0.
  // The battler record remembered at a party-note point (appear: the record
  // inside x9), and the value record of the band's column-3 text (base 12 or
  // 180); whether the gauge leaves argument slot 8 as it found it.
  uint64_t (*party_record)(const CtrlUiRegs& r, bool appear) = nullptr;
  uint64_t (*band_value)(const CtrlUiRegs& r, int base) = nullptr;
  bool gauge_keeps_slot8 = false;
};

const CtrlUiHookBinding& ctrlui_hook_binding_120();

// One dispatch on a binding: the steps in order for the site at pc.
void ctrlui_hook_run(const CtrlUiHookBinding& b, const CtrlUiRegs& r, uint64_t pc);

// The window colour at a percentage with alpha a (R << 24 | G << 16 | B << 8 | A).
uint32_t ctrlui_window_colour_word(int32_t colour, int percent, uint32_t alpha);

// The rebuild of the battle lists after the look switched (at the start of
// the battle draw) and the title's pad prompt in place of the game's touch
// prompt (x0 the game, x1 its prompt text); on a binding, and on the 1.2.0
// game.
void ctrlui_flip_lists_run(const CtrlUiHookBinding& b, const CtrlUiRegs& r);
void ctrlui_title_prompt_run(const CtrlUiHookBinding& b, const CtrlUiRegs& r);
void ctrlui_flip_lists(GuestContext* ctx);
void ctrlui_title_prompt(GuestContext* ctx);

void ctrlui_hook_reset_for_tests();
// The same with the 1.2.0 game's no-widen word cleared.
void ctrlui_hook_reset_120_for_tests();
