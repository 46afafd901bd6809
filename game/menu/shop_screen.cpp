// The shop, menu mode 13: the buy tab's ware list with its quantity and the
// magic purchase's confirmation, the sell tab's bag grid with its quantity,
// the completion states, the item detail window, and the members' equip
// verdicts and animations for the ware or bag item under the cursor.
//
// Bad input (the wares, their count and the title come from the event
// script, prices from the data files): a ware id outside 1-639 in an item
// shop or outside the magic table in a magic shop is an empty row, never
// bought and given no verdict; with no wares nothing is selected and
// neither the confirm key nor a tap buys anything; totals and sums of sales
// are computed in 64 bits and kept within 0..99,999,999.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/data/message_tables.h"
#include "game/core/draw/chara_model.guest.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/state/keys.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/state/member_status.h"
#include "game/core/state/party.guest.h"
#include "game/core/state/temp_list.guest.h"
#include "game/core/top/dialog.guest.h"
#include "game/engine/graphics/touch_panel.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/menu/equip_rules.guest.h"
#include "game/menu/menu_widgets.guest.h"
#include "game/menu/shop_data.h"
#include "game/menu/shop_screen.guest.h"
#include "game/menu/widget_sets.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

namespace {

using engine::call_args;
using engine::call_args_stack;
using namespace shop;

// Each mask has two bits set, two inputs for one direction. The trigger and repeat helpers hand a
// mask over whole, so one call covers both.
constexpr uint32_t kUpKeys = 0x20004, kDownKeys = 0x80100, kLeftKeys = 0x10010, kRightKeys = 0x40040;
// The union of the four masks above: 0x20004 | 0x80100 | 0x10010 | 0x40040 = 0xf0154. It has to
// follow any change to them, or quantity_keys misses a direction that MenuClass::ShopItemNum
// handles.
constexpr uint32_t kDirectionKeys = 0xf0154;
constexpr uint32_t kConfirmKeys = 0x100020, kCancelKeys = 0x400000, kDetailKeys = 0x200000, kAnyKey = 0xffffffffu;
// Widget ids, compared with release_id for a finished touch and, for kMore and kLess, with hold_id
// as well.
constexpr int32_t kBack = 390, kDetail = 395, kMainMenu = 396, kMore = 403, kLess = 404, kOk = 405;
// Rows of the ware list and cells of the bag grid report kFirstRow plus their index, so a release
// id of 20003 means entry 3. The tab ids lie below kFirstRow, which lets a test for t >= kFirstRow
// leave them out.
constexpr int32_t kBuyTab = 10000, kSellTab = 10001, kFirstRow = 20000;
// Indices into the system message table, used by try_buy when it refuses a purchase.
constexpr int32_t kNoMoney = 194, kHeldFull = 195, kLearned = 198;
constexpr int32_t kVerdictAnime = 14, kIdleAnime = 0, kModelAnime = 16;
// Values of sub_state, dispatched by MenuClass::ShopFunc. Buying runs 0, then 2 or 3, then 4 or 5,
// and back to 0; selling runs 6, 7, 8 and back to 6, or to 0 once the bag list is empty.
constexpr int32_t kWares = 0, kClose = 1, kBuyItem = 2, kBuyMagic = 3, kBoughtItem = 4, kBoughtMagic = 5;
constexpr int32_t kBag = 6, kSellItem = 7, kSold = 8;
constexpr int kPartySlots = 8, kEquipSlots = 5, kAnmCtrls = 24;

// The sound control is embedded in the game object, so its address is the object's plus the
// member's offset.
uint64_t sound() { return game_address() + offsetof(GameClass, sound_ctrl); }
void se(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, SoundCtrlClass_ReserveSE, {sound(), word(id)});
}
bool trigger(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  // A bool result is defined in the low byte of the return register, so the upper bits are masked
  // off before the test.
  return (call_args(frame, ctx, GameClass_KeyTrigger, {game_address(), mask}) & 0xff) != 0;
}
bool repeat(GuestFrame& frame, GuestContext* ctx, uint32_t mask) {
  return (call_args(frame, ctx, GameClass_KeyRepeat, {game_address(), mask}) & 0xff) != 0;
}
void soft(GuestFrame& frame, GuestContext* ctx, int32_t a, int32_t b) {
  call_args(frame, ctx, GameClass_ReserveSoft, {game_address(), word(a), word(b)});
}
void reset_widgets(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, MenuClass_ResetWidget, {self, 1, 1});
}
int32_t money(GuestFrame& frame, GuestContext* ctx) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetMoney, {game_address()}));
}
int32_t member_id(GuestFrame& frame, GuestContext* ctx, int32_t slot) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_GetPartyMemberID, {game_address(), word(slot)}));
}
// An id outside 0-23 yields null, and both verdict updates use that to skip the party slot.
MEMBER_STATUS* member_record(int32_t id) { return id >= 0 && id < 24 ? &game_object()->members[id] : nullptr; }
int32_t view_attack(GuestFrame& frame, GuestContext* ctx, MEMBER_STATUS* m) {
  return static_cast<int32_t>(call_args(frame, ctx, GameClass_CalcViewAtc, {game_address(), guest_addr(m)}));
}
void equip_status(GuestFrame& frame, GuestContext* ctx, int32_t id) {
  call_args(frame, ctx, GameClass_SetMemberEquipStatus, {game_address(), word(id)});
}
// The model control of party slot i, 0 when it has none.
uint64_t slot_model(uint64_t self, int32_t i) {
  const int32_t k = menu_of(self)->member_anm_index[i];
  return k >= 0 && k < kAnmCtrls ? menu_of(self)->anm_ctrl[k] : 0;
}
// A slot without a model control is passed over here, so callers can hand on slot_model's 0
// unchecked.
void animate(GuestFrame& frame, GuestContext* ctx, uint64_t anm, int32_t anime) {
  if (anm != 0) call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {anm, word(anime)});
}
void update_ware(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id) {
  if (magic_shop())
    call_args(frame, ctx, MenuClass_UpdateShopMemberAnimeOfMagic, {self, word(id)});
  else
    call_args(frame, ctx, MenuClass_UpdateShopMemberAnimeOfItem, {self, word(id), 0});
}
// The last argument, 1, selects the selling view: worn copies are counted, but no member gets a
// verdict. trade_id has to be set before this call.
void update_bag_item(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  call_args(frame, ctx, MenuClass_UpdateShopMemberAnimeOfItem, {self, word(menu_of(self)->trade_id), 1});
}
void scroll_to(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t row) {
  call_args(frame, ctx, MenuClass_ScrollTo, {self, word(row)});
}
void dialog(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t message) {
  call_args(frame, ctx, MenuClass_ShopMessageDialog, {self, word(message)});
}
bool detail(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t item) {
  return (call_args(frame, ctx, MenuClass_ShopItemDetailFunc, {self, word(item)}) & 0xff) != 0;
}
// Gives the new quantity without storing it. The caller compares it with trade_num to decide
// whether anything changed.
int32_t quantity(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t max) {
  return static_cast<int32_t>(
      call_args(frame, ctx, MenuClass_ShopItemNum, {self, word(menu_of(self)->trade_num), word(max)}));
}
// The quantity states test this before confirm and cancel, so a direction key or a held button
// wins when both arrive in one step.
bool quantity_keys(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t hold = menu_of(self)->hold_id;
  return repeat(frame, ctx, kDirectionKeys) || hold == kMore || hold == kLess;
}
bool confirmed(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  return trigger(frame, ctx, kConfirmKeys) || menu_of(self)->release_id == kOk;
}
bool cancelled(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  return trigger(frame, ctx, kCancelKeys) || menu_of(self)->release_id == kBack;
}
// Sets the state and resets the widgets, nothing more. The trade fields and shop_wait are left to
// the callers, several of which set shop_wait right after this call.
void enter(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t state) {
  menu_of(self)->sub_state = state;
  reset_widgets(frame, ctx, self);
}

// A purchase of ware[cursor] tried: refused with sound 3 and a dialog, or
// the quantity or the confirmation entered. An empty row buys nothing.
void try_buy(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  const int32_t id = ware(menu_of(self)->cursor_index);
  int32_t price = 0;
  if (magic_shop()) {
    const MGC_DATA* m = magic_record(id);
    // An empty row returns before any sound or dialog.
    if (m == nullptr) return;
    price = static_cast<int32_t>(m->param1);
    if ((call_args(frame, ctx, GameClass_IsLearnMagicGlobal, {game_address(), word(id)}) & 0xff) != 0) {
      se(frame, ctx, 3);
      dialog(frame, ctx, self, kLearned);
      return;
    }
  } else {
    const ITEM_DATA* item = item_record(id);
    if (item == nullptr) return;
    price = static_cast<int32_t>(item->price);
    // The full stack is tested before the money, so a player who is both full and poor gets the
    // kHeldFull message.
    if (held(id) >= kHeldLimit) {
      se(frame, ctx, 3);
      dialog(frame, ctx, self, kHeldFull);
      return;
    }
  }
  // Having exactly the price is enough. This check also guarantees that one piece is affordable,
  // which the quantity state relies on when it tests the money from two pieces up.
  if (money(frame, ctx) < price) {
    se(frame, ctx, 3);
    dialog(frame, ctx, self, kNoMoney);
    return;
  }
  se(frame, ctx, 1);
  MenuClass* m = menu_of(self);
  // The trade starts at one piece. The next state reads id, quantity and price from these fields,
  // so all three are stored before it is entered.
  m->trade_num = 1;
  m->trade_id = id;
  m->trade_price = total(price, 1);
  enter(frame, ctx, self, magic_shop() ? kBuyMagic : kBuyItem);
}

// The step of the completion states: true once the state has lasted its step.
bool completed(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  soft(frame, ctx, 0, 0);
  MenuClass* m = menu_of(self);
  // The counter's value before the increment decides. Entered with 0, the state ends on its first
  // step; a start of -2 would give false, false, then true.
  const int32_t before = m->shop_wait;
  m->shop_wait = arm::add(before, 1);
  return before >= 0;
}

// The candidate verdict of equipment slot p for a member who does not wear
// the item there: the member's stats with the item put on, compared.
int32_t candidate(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t id, MEMBER_STATUS* m, int32_t item,
                  int32_t p) {
  // The item must have a record, as it is used unchecked. MenuClass::UpdateShopMemberAnimeOfItem
  // calls this only with a non-null one.
  const ITEM_DATA* rec = item_record(item);
  const uint32_t kind = rec->kind;
  // Brings the member's derived stats up to date with the present equipment before the trial
  // change.
  equip_status(frame, ctx, id);
  int16_t kept[kEquipSlots];
  // All five slots are saved, because a two-handed weapon changes a second slot besides p.
  std::copy(m->equip, m->equip + kEquipSlots, kept);
  m->equip[p] = static_cast<int16_t>(item);
  // A two-handed weapon tried in slot 0 empties slot 1, and the other way round, so the comparison
  // counts the loss of what the other hand held.
  if (kind >= 1 && kind <= 14 && p <= 1 && (rec->equip_flags & kTwoHanded) != 0) m->equip[1 - p] = 0;
  equip_status(frame, ctx, id);
  int32_t* after = menu_of(self)->compare_values[1];
  // Copies 13 consecutive 32-bit values starting at max_hp, so the order of those fields in
  // MEMBER_STATUS matters. Entry 7 is then replaced by the calculated view attack, and entry 9 is
  // what the armour comparison below reads.
  for (int k = 0; k < 13; ++k) after[k] = (&m->max_hp)[k];
  after[7] = view_attack(frame, ctx, m);
  // Puts the real equipment back and recomputes the stats. The values for "now" are read after
  // this, so moving these two lines down would compare the trial with itself.
  std::copy(kept, kept + kEquipSlots, m->equip);
  equip_status(frame, ctx, id);
  int32_t now = 0, then = 0;
  // Kinds 1-14 are compared by attack and kinds 16-23 by the first defence value. Any other kind,
  // 15 for instance, gives verdict 0.
  if (kind >= 1 && kind <= 14) {
    now = view_attack(frame, ctx, m);
    then = menu_of(self)->compare_values[1][7];
  } else if (kind >= 16 && kind <= 23) {
    now = m->defence[0];
    then = menu_of(self)->compare_values[1][9];
  } else {
    return 0;
  }
  // 2 is stronger, 1 equal, 3 weaker: attack 50 now and 60 with the item gives 2.
  return now < then ? 2 : (now == then ? 1 : 3);
}

// A lower rank is the better verdict. The table holds one 4-byte number per verdict 0-4; a verdict
// outside it ranks last, so it can't displace another.
int32_t rank(int32_t verdict) {
  return verdict >= 0 && verdict <= 4 ? guest_read<int32_t>(guest_image_addr(kVerdictRanking) + 4ull * verdict)
                                      : 0x7fffffff;
}

// The registers handed to the frame as its saves. x19 and x20 are callee-saved in the 64-bit ARM
// convention, and the methods below write x19; those that also use x21 list their own set.
constexpr GuestSaves kSaves = GuestSaves{}.x(19, 20);

}  // namespace

// Runs the handler of the current state once per call and returns its answer, true meaning that
// the shop should close. A handler changes state by writing sub_state, so the new state's handler
// first runs on the next call.
GUEST_NAMED(MenuClass_ShopFunc, "MenuClass::ShopFunc()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const auto run = [&](GuestFn fn) { return (call_args(frame, ctx, fn, {self}) & 0xff) != 0; };
  // Stays true when no handler matches, so state 1 and unknown values close the shop.
  bool close = true;
  switch (menu_of(self)->sub_state) {
    case kWares:
      close = run(MenuClass_ShopFuncItemBuySelect);
      break;
    case kBuyItem:
      close = run(MenuClass_ShopFuncItemBuyItem);
      break;
    case kBuyMagic:
      close = run(MenuClass_ShopFuncItemBuyMagic);
      break;
    case kBoughtItem:
    case kBoughtMagic:
      close = run(MenuClass_ShopFuncItemBuyComplete);
      break;
    case kBag:
      close = run(MenuClass_ShopFuncItemSealSelect);
      break;
    case kSellItem:
      close = run(MenuClass_ShopFuncItemSealItem);
      break;
    case kSold:
      close = run(MenuClass_ShopFuncItemSealComplete);
      break;
    default:  // state 1, and anything past the table
      break;
  }
  guest_return_bool(ctx, close);
}

// Starts a tab from its first entry: the sell tab when the argument's low byte is non-zero,
// otherwise the buy tab. Switching tabs and selling the last item in the bag both come through
// here.
GUEST_NAMED(MenuClass_ShopInitInternal, "MenuClass::ShopInitInternal(bool)") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const bool sell = (guest_uint(ctx, 1) & 0xff) != 0;
  MenuClass* m = menu_of(self);
  m->trade_id = m->trade_price = m->cursor_index = m->trade_num = 0;
  // With the old verdicts cleared, the update below sees a change from 0 and starts the verdict
  // animation again for members who get one.
  for (int32_t& v : m->shop_verdict) v = 0;
  if (sell) {
    enter(frame, ctx, self, kBag);
    // Fills the temporary list. The first entry and temp_count are read from it below, so it has
    // to be built first.
    call_args(frame, ctx, GameClass_MakeList, {game_address(), 4, 0, 1});
    m = menu_of(self);
    m->scroll_pos = 0;
    m->trade_id = list_entry(0);
    const int32_t c = m->scroll_id_step;
    // Rows are the item count divided by the entries per row, rounded up: 7 items in rows of 2
    // give (7 + 2 - 1) / 2 = 4. A step of 0 gives no rows instead of a division by zero.
    m->scroll_rows = c == 0 ? 0 : arm::div(arm::sub(arm::add(game_object()->temp_count, c), 1), c);
    update_bag_item(frame, ctx, self);
    menu_of(self)->tab_index = 1;
    return;
  }
  enter(frame, ctx, self, kWares);
  m = menu_of(self);
  m->scroll_pos = 0;
  m->trade_id = ware(0);
  m->scroll_rows = ware_count();
  update_ware(frame, ctx, self, m->trade_id);
  menu_of(self)->tab_index = 0;
}

// One step of the ware list. The order sets the priority: detail window, cursor move, purchase,
// cancel, then the main-menu button and the sell tab. The first that applies ends the step.
GUEST_NAMED(MenuClass_ShopFuncItemBuySelect, "MenuClass::ShopFuncItemBuySelect()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  soft(frame, ctx, 0, 1);
  // True while the detail window is open, and on the steps that open or close it, so the same key
  // doesn't also act on the list.
  if (detail(frame, ctx, self, ware(menu_of(self)->cursor_index))) return guest_return_bool(ctx, false);
  const int32_t count = ware_count();
  const int32_t cursor = menu_of(self)->cursor_index;
  int32_t delta = 0;
  if (repeat(frame, ctx, kUpKeys))
    delta = -1;
  else if (repeat(frame, ctx, kDownKeys))
    delta = 1;
  // Clamped at both ends without wrapping: with 3 wares, down on row 2 gives min(3, 2) = 2. With
  // no wares the upper bound is -1 and the outer max brings the result back to 0.
  int32_t next = std::max(std::min(arm::add(cursor, delta), arm::sub(count, 1)), 0);
  const int32_t t = menu_of(self)->release_id;
  // A tap on another row overrides the keys: with 5 wares and the cursor on 1, id 20004 selects
  // row 4. A tap on the row already under the cursor is left out here because it means buy below.
  if (t >= kFirstRow && t < kFirstRow + count && t != kFirstRow + cursor) next = t - kFirstRow;
  // A move uses up the step, so a confirm key pressed together with a direction doesn't buy the
  // row just reached.
  if (next != cursor) {
    se(frame, ctx, 1);
    menu_of(self)->cursor_index = next;
    menu_of(self)->trade_id = ware(next);
    update_ware(frame, ctx, self, ware(next));
    scroll_to(frame, ctx, self, next);
    return guest_return_bool(ctx, false);
  }
  if (trigger(frame, ctx, kConfirmKeys) || t == kFirstRow + cursor) {
    if (count > 0) try_buy(frame, ctx, self);
    return guest_return_bool(ctx, false);
  }
  if (cancelled(frame, ctx, self)) {
    se(frame, ctx, 1);
    return guest_return_bool(ctx, true);
  }
  // Leaves through next_mode and still returns false; the true result is kept for cancelling.
  if (t == kMainMenu) {
    menu_of(self)->next_mode = kMenuMain;
    se(frame, ctx, 1);
  } else if (t == kSellTab) {
    // The sell tab answers with sound 3 while the flag is 0. A purchase of items sets the flag,
    // and the sale of an item's last piece recomputes it from the rebuilt list.
    if (menu_of(self)->shop_can_sell != 0) {
      se(frame, ctx, 1);
      call_args(frame, ctx, MenuClass_ShopInitInternal, {self, 1});
    } else {
      se(frame, ctx, 3);
    }
  }
  guest_return_bool(ctx, false);
}

// The quantity state of an item purchase. trade_num and trade_price always change together here,
// and confirming books exactly what they hold.
GUEST_NAMED(MenuClass_ShopFuncItemBuyItem, "MenuClass::ShopFuncItemBuyItem()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  soft(frame, ctx, 0, 1);
  if (detail(frame, ctx, self, menu_of(self)->trade_id)) return guest_return_bool(ctx, false);
  const int32_t id = menu_of(self)->trade_id;
  const ITEM_DATA* item = item_record(id);
  const int64_t price = item != nullptr ? static_cast<int32_t>(item->price) : 0;
  if (quantity_keys(frame, ctx, self)) {
    // The upper limit is the room left in the stack, so the purchase can't push the held count
    // past kHeldLimit.
    int32_t n = quantity(frame, ctx, self, kHeldLimit - held(id));
    int64_t sum = price * n;
    const int32_t have = money(frame, ctx);
    // Cuts the quantity to what the money covers: at price 300 with 1000 in hand, 5 pieces cost
    // 1500, so n becomes 1000 / 300 = 3 and the sum 900. A single piece is let through, since
    // try_buy has already checked it.
    if (n >= 2 && have < sum) {
      n = std::max(price > 0 ? static_cast<int32_t>(have / price) : 0, 1);
      sum = price * n;
    }
    // Sound and fields change only when the quantity does, so pushing against a limit stays
    // silent.
    if (n != menu_of(self)->trade_num) {
      se(frame, ctx, 1);
      menu_of(self)->trade_num = n;
      // The sum already includes the quantity, so it passes through total with a count of 1, just
      // for the limits.
      menu_of(self)->trade_price = total(sum, 1);
    }
  } else if (confirmed(frame, ctx, self)) {
    se(frame, ctx, 4);
    // Payment is an addition of the negated price.
    call_args(frame, ctx, GameClass_AddMoney, {game_address(), word(arm::sub(0, menu_of(self)->trade_price))});
    call_args(frame, ctx, GameClass_AddItem, {game_address(), word(id), word(menu_of(self)->trade_num)});
    enter(frame, ctx, self, kBoughtItem);
    // The bag now holds something to sell, so the sell tab is opened without rebuilding the list.
    menu_of(self)->shop_can_sell = 1;
    // Starting from 0 makes the completion state finish on its first step.
    menu_of(self)->shop_wait = 0;
  } else if (cancelled(frame, ctx, self)) {
    se(frame, ctx, 1);
    enter(frame, ctx, self, kWares);
  }
  guest_return_bool(ctx, false);
}

// The confirmation of a magic purchase. It has no quantity and no detail window; the price and id
// are those stored by try_buy, which has already refused magic that is learned or too dear.
GUEST_NAMED(MenuClass_ShopFuncItemBuyMagic, "MenuClass::ShopFuncItemBuyMagic()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  if (confirmed(frame, ctx, self)) {
    se(frame, ctx, 4);
    call_args(frame, ctx, GameClass_AddMoney, {game_address(), word(arm::sub(0, menu_of(self)->trade_price))});
    call_args(frame, ctx, GameClass_LearnMagicGlobal, {game_address(), word(menu_of(self)->trade_id)});
    enter(frame, ctx, self, kBoughtMagic);
    menu_of(self)->shop_wait = 0;
  } else if (cancelled(frame, ctx, self)) {
    se(frame, ctx, 1);
    enter(frame, ctx, self, kWares);
  }
  guest_return_bool(ctx, false);
}

// Serves both completion states of buying. Goods and money were exchanged on confirming, so all
// that is left is the return to the ware list, with the cursor where it was.
GUEST_NAMED(MenuClass_ShopFuncItemBuyComplete, "MenuClass::ShopFuncItemBuyComplete()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  if (completed(frame, ctx, self)) {
    enter(frame, ctx, self, kWares);
    menu_of(self)->trade_num = 0;
  }
  guest_return_bool(ctx, false);
}

// One step of the bag grid. Input moves the temporary list's own cursor first; the menu's
// cursor_index, trade_id and the equipped count then follow it.
GUEST_NAMED(MenuClass_ShopFuncItemSealSelect, "MenuClass::ShopFuncItemSealSelect()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  soft(frame, ctx, 0, 1);
  if (detail(frame, ctx, self, menu_of(self)->trade_id)) return guest_return_bool(ctx, false);
  // Entries per row: up and down move by this many, left and right by one.
  const int32_t c = menu_of(self)->scroll_id_step;
  const int32_t cursor = game_object()->temp_cursor;
  const int32_t t = menu_of(self)->release_id;
  bool chosen = false;
  int32_t next = cursor;
  // Confirm, or a tap on the cell under the cursor, comes first in the chain, so a direction
  // pressed in the same step is ignored.
  if (trigger(frame, ctx, kConfirmKeys) || t == kFirstRow + cursor) {
    se(frame, ctx, 1);
    chosen = true;
  } else if (repeat(frame, ctx, kLeftKeys)) {
    next = arm::sub(cursor, 1);
  } else if (repeat(frame, ctx, kRightKeys)) {
    next = arm::add(cursor, 1);
  } else if (repeat(frame, ctx, kUpKeys)) {
    next = arm::sub(cursor, c);
  } else if (repeat(frame, ctx, kDownKeys)) {
    next = arm::add(cursor, c);
  } else if (t >= kFirstRow) {
    next = t - kFirstRow;
  }
  // A target outside the list is dropped, not clamped: from entry 1 in rows of 4, up gives -3 and
  // the cursor stays. This also covers taps beyond the last item.
  if (next >= 0 && next != cursor && next < game_object()->temp_count) {
    se(frame, ctx, 1);
    game_object()->temp_cursor = next;
    // The list scrolls by rows, so the entry is turned into its row: entry 9 in rows of 4 is row
    // 2.
    scroll_to(frame, ctx, self, arm::div(next, c));
  }
  const int32_t now = game_object()->temp_cursor;
  // Any difference between the two cursors reloads the item and ends the step, so a quantity is
  // never opened for an item other than the one shown.
  if (menu_of(self)->cursor_index != now) {
    menu_of(self)->cursor_index = now;
    menu_of(self)->trade_id = list_entry(now);
    update_bag_item(frame, ctx, self);
    return guest_return_bool(ctx, false);
  }
  if (!chosen) {
    if (cancelled(frame, ctx, self)) {
      se(frame, ctx, 1);
      return guest_return_bool(ctx, true);
    }
    if (t == kBuyTab) {
      se(frame, ctx, 1);
      call_args(frame, ctx, MenuClass_ShopInitInternal, {self, 0});
    }
    return guest_return_bool(ctx, false);
  }
  const int32_t id = menu_of(self)->trade_id;
  const ITEM_DATA* item = item_record(id);
  // Items flagged as not for sale are refused with sound 3; empty cells are dropped silently just
  // below.
  if (item != nullptr && (item->equip_flags & kNoSale) != 0) {
    se(frame, ctx, 3);
    return guest_return_bool(ctx, false);
  }
  if (id < 1 || item == nullptr) return guest_return_bool(ctx, false);
  se(frame, ctx, 1);
  enter(frame, ctx, self, kSellItem);
  update_bag_item(frame, ctx, self);
  menu_of(self)->trade_num = 1;
  // Opens with the value of one piece. MenuClass::ShopFuncItemSealItem recomputes it whenever the
  // quantity changes.
  menu_of(self)->trade_price = total(sale_price(item), 1);
  guest_return_bool(ctx, false);
}

// The quantity state of a sale. Confirming only changes the state: trade_id, trade_num and
// trade_price must stay untouched until MenuClass::ShopFuncItemSealComplete books them.
GUEST_NAMED(MenuClass_ShopFuncItemSealItem, "MenuClass::ShopFuncItemSealItem()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  soft(frame, ctx, 0, 1);
  if (detail(frame, ctx, self, menu_of(self)->trade_id)) return guest_return_bool(ctx, false);
  const int32_t id = menu_of(self)->trade_id;
  if (quantity_keys(frame, ctx, self)) {
    // The upper limit is the number held, so no more can be sold than the bag contains.
    const int32_t n = quantity(frame, ctx, self, held(id));
    if (n != menu_of(self)->trade_num) {
      se(frame, ctx, 1);
      menu_of(self)->trade_num = n;
      menu_of(self)->trade_price = total(sale_price(item_record(id)), n);
    }
  } else if (confirmed(frame, ctx, self)) {
    se(frame, ctx, 4);
    enter(frame, ctx, self, kSold);
    menu_of(self)->shop_wait = 0;
  } else if (cancelled(frame, ctx, self)) {
    se(frame, ctx, 1);
    enter(frame, ctx, self, kBag);
  }
  guest_return_bool(ctx, false);
}

// Books the sale, then repairs the bag list. If pieces remain, the entries keep their places and
// the list is left alone; if the stack is gone, it is rebuilt and the cursor and scroll offset are
// fitted to the shorter list.
GUEST_NAMED(MenuClass_ShopFuncItemSealComplete, "MenuClass::ShopFuncItemSealComplete()") {
  GuestFrame frame(ctx, kPlace, 64, kSaves);
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  if (!completed(frame, ctx, self)) return guest_return_bool(ctx, false);
  const uint64_t gc = game_address();
  const int32_t id = menu_of(self)->trade_id;
  call_args(frame, ctx, GameClass_AddMoney, {gc, word(menu_of(self)->trade_price)});
  call_args(frame, ctx, GameClass_AddItem, {gc, word(id), word(arm::sub(0, menu_of(self)->trade_num))});
  if (held(id) == 0) {
    // Cursor and offset are read before the list is rebuilt, so the fitting below works from the
    // old position.
    const int32_t s = menu_of(self)->cursor_index;
    const int32_t f = game_object()->temp_row_offset;
    const int32_t listed = static_cast<int32_t>(call_args(frame, ctx, GameClass_MakeList, {gc, 4, 0, 1}));
    menu_of(self)->shop_can_sell = listed > 0 ? 1 : 0;
    const int32_t p = static_cast<int32_t>(call_args(frame, ctx, GameClass_GetListPageItemNum_01, {gc, 176, 44}));
    const int32_t count = game_object()->temp_count;
    // Selling the last entry moves the cursor to the new last one: with s = 5 and 5 items left, s2
    // = 4. An empty list gives 0.
    const int32_t s2 = std::min(std::max(arm::sub(count, 1), 0), s);
    // The first visible entry, moved forward if needed so that the cursor falls within a page of
    // p: with p = 8, s2 = 10 and f = 2, it becomes 10 - 8 + 1 = 3. It can't pass the cursor
    // itself.
    int32_t f2 = std::min(std::max(f, arm::add(arm::sub(s2, p), 1)), s2);
    const int32_t over = std::max(arm::sub(arm::add(p, f2), count), 0);
    // Pulls the page back over empty cells at its end, in whole pairs: with p = 8, count = 9 and
    // an offset of 4, 3 cells are empty, so the offset drops by 2 to 2. An odd empty cell is
    // allowed to remain.
    f2 = std::max(arm::sub(f2, 2 * arm::div(over, 2)), 0);
    game_object()->temp_cursor = s2;
    game_object()->temp_row_offset = f2;
    // Sets the menu's cursor to match the list's, so the next step of the grid doesn't see a
    // difference and spend itself on reloading.
    if (menu_of(self)->shop_can_sell != 0) {
      menu_of(self)->cursor_index = s2;
      menu_of(self)->trade_id = list_entry(s2);
      update_bag_item(frame, ctx, self);
    }
  }
  // With nothing left to sell, the shop starts again on the buy tab.
  if (game_object()->temp_count > 0)
    enter(frame, ctx, self, kBag);
  else
    call_args(frame, ctx, MenuClass_ShopInitInternal, {self, 0});
  guest_return_bool(ctx, false);
}

// Changes a quantity by one step: left and right by 1, up and down by 10, and the held buttons by
// 1 like left and right. The first match in the chain wins.
GUEST_NAMED(MenuClass_ShopItemNum, "MenuClass::ShopItemNum(int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t num = guest_int(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const int32_t hold = menu_of(self)->hold_id;
  int32_t v = num;
  if (repeat(frame, ctx, kLeftKeys) || hold == kLess)
    v = arm::sub(num, 1);
  else if (repeat(frame, ctx, kRightKeys) || hold == kMore)
    v = arm::add(num, 1);
  else if (repeat(frame, ctx, kUpKeys))
    v = arm::add(num, 10);
  else if (repeat(frame, ctx, kDownKeys))
    v = arm::sub(num, 10);
  const int32_t max = static_cast<int32_t>(ctx->x[21]);
  // The lower bound is applied last, so the result is at least 1 even if the maximum is 0. With a
  // maximum of 99, 95 plus 10 gives 99; 5 minus 10 gives 1.
  guest_return_int(ctx, std::max(std::min(v, max), 1));
}

// Opens and runs the item detail window. True means that the window used this step and the caller
// must do nothing more; wait_tap marks it as open.
GUEST_NAMED(MenuClass_ShopItemDetailFunc, "MenuClass::ShopItemDetailFunc(int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 1);
  if (menu_of(self)->wait_tap != 0) {
    bool end = trigger(frame, ctx, kCancelKeys);
    if (!end) {
      // The touch panel is asked only when cancel wasn't pressed, and a null panel counts as no
      // touch.
      const uint64_t panel = call_args(frame, ctx, GetTouchInfo, {});
      end = panel != 0 && guest_ptr<KelTouchPanel>(panel)->release[0];
    }
    if (!end) end = trigger(frame, ctx, kAnyKey);
    if (end) {
      se(frame, ctx, 1);
      reset_widgets(frame, ctx, self);
      menu_of(self)->wait_tap = 0;
    }
    // The closing step returns true as well, so the key that closes the window doesn't also cancel
    // or confirm in the list behind it.
    return guest_return_bool(ctx, true);
  }
  const ITEM_DATA* item = item_record(id);
  // Details exist for equipment kinds in an item shop. Returning here also skips the soft key
  // request below, so it isn't made for other goods.
  if (magic_shop() || item == nullptr || !equipment_kind(item->kind)) return guest_return_bool(ctx, false);
  soft(frame, ctx, 12, 1);
  if (!trigger(frame, ctx, kDetailKeys) && menu_of(self)->release_id != kDetail) return guest_return_bool(ctx, false);
  se(frame, ctx, 1);
  // The current widgets are replaced by the detail and back buttons alone; reset_widgets brings
  // back the state's own set on closing.
  call_args(frame, ctx, MenuClass_InitWidget, {self, 1});
  call_args(frame, ctx, MenuClass_AddWidget, {self, kDetail, 7});
  call_args(frame, ctx, MenuClass_AddWidget, {self, kBack, 7});
  const int32_t step = guest_read<int32_t>(guest_image_addr(kDetailScroll));
  const int32_t flags = guest_read<int32_t>(guest_image_addr(kDetailScroll + 4));
  call_args(frame, ctx, MenuClass_SetScroll, {self, 339, 44, word(step), word(flags)});
  menu_of(self)->wait_tap = 1;
  menu_of(self)->item_detail_id = static_cast<int32_t>(ctx->x[20]);
  guest_return_bool(ctx, true);
}

// Gives each party slot its verdict for the item and counts the slots in which members wear it. A
// missing item record leaves all verdicts at 0 and the models idle.
GUEST_NAMED(MenuClass_UpdateShopMemberAnimeOfItem, "MenuClass::UpdateShopMemberAnimeOfItem(int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const int32_t item = guest_int(ctx, 1);
  ctx->x[20] = guest_uint(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  const bool selling = static_cast<int32_t>(ctx->x[21]) != 0;
  const ITEM_DATA* rec = item_record(item);
  const uint32_t kind = rec != nullptr ? rec->kind : 0;
  menu_of(self)->shop_equipped_num = 0;
  for (int32_t i = 0; i < kPartySlots; ++i) {
    // The previous verdict is kept to tell a member who newly gets one from a member whose verdict
    // animation was already started.
    const int32_t old = menu_of(self)->shop_verdict[i];
    menu_of(self)->shop_verdict[i] = 0;
    const int32_t id = member_id(frame, ctx, i);
    MEMBER_STATUS* m = member_record(id);
    if (m == nullptr) continue;
    int32_t verdict = 0;
    for (int32_t p = 0; rec != nullptr && p < kEquipSlots; ++p) {
      if ((call_args(frame, ctx, MenuClass_IsEquip, {self, word(item), word(p), word(id), 0}) & 0xff) == 0) continue;
      int32_t cand = -1;
      // Each slot wearing the item adds to the count, so a member with it in two slots counts
      // twice. When selling, cand stays -1 and the verdict stays 0.
      if (m->equip[p] == item) {
        menu_of(self)->shop_equipped_num = arm::add(menu_of(self)->shop_equipped_num, 1);
        if (!selling) cand = 4;
      } else if (!selling) {
        cand = candidate(frame, ctx, self, id, m, item, p);
      }
      // The best-ranked candidate over all slots wins. With ranks 9, 2, 1, 3, 0 for verdicts 0 to
      // 4, a weaker fit (3) in one slot and a stronger one (2) in the next leave 2. A tie keeps
      // the earlier slot.
      if (cand >= 0 && rank(cand) < rank(verdict)) verdict = cand;
    }
    menu_of(self)->shop_verdict[i] = verdict;
    const uint64_t anm = slot_model(self, i);
    // The verdict animation is started only on a change from 0, so moving between two usable wares
    // doesn't restart it.
    if (verdict == 0)
      animate(frame, ctx, anm, kIdleAnime);
    else if (old == 0)
      animate(frame, ctx, anm, kVerdictAnime);
  }
  // The flag table starts at kind 1, so kind 17 reads byte 16. A kind outside 1-23, or no item,
  // hides the equipped count.
  menu_of(self)->shop_show_equipped =
      kind >= 1 && kind <= 23 ? guest_read<uint8_t>(guest_image_addr(kEquippedFlags) + (kind - 1)) : 0;
}

// Shows who can use a magic through the animations alone; the verdicts are all set to 0.
GUEST_NAMED(MenuClass_UpdateShopMemberAnimeOfMagic, "MenuClass::UpdateShopMemberAnimeOfMagic(int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_uint(ctx, 1);
  const MGC_DATA* magic = magic_record(static_cast<int32_t>(ctx->x[20]));
  for (int32_t i = 0; i < kPartySlots; ++i) {
    menu_of(self)->shop_verdict[i] = 0;
    const MEMBER_STATUS* m = member_record(member_id(frame, ctx, i));
    if (m == nullptr) continue;
    bool usable = false;
    // The bounds keep the table index and the shift valid. Each school has a mask with one bit per
    // level, counted from level 1: level 3 tests bit 2.
    if (magic != nullptr && magic->category < 20 && magic->level >= 1 && magic->level <= 16)
      usable = ((m->magic_level_mask[magic->category] >> (magic->level - 1)) & 1) != 0;
    const uint64_t anm = slot_model(self, i);
    if (!usable)
      animate(frame, ctx, anm, kIdleAnime);
    else if (anm != 0 && guest_ptr<KelAnmCtrl>(anm)->anime_id != kVerdictAnime)
      animate(frame, ctx, anm, kVerdictAnime);
  }
}

GUEST_NAMED(MenuClass_ShopMessageDialog, "MenuClass::ShopMessageDialog(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t text = table_string(game_object()->system_messages, guest_int(ctx, 1));
  call_args(frame, ctx, GameClass_StartDialog, {game_address(), 0, 0, text, 101, 0, 1});
}

// Loads a member's job model into model control k and records the link that slot_model follows
// later. An index out of range or an empty control changes nothing.
GUEST_NAMED(MenuClass_ReadMenuMemberModel, "MenuClass::ReadMenuMemberModel(MEMBER_STATUS&, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20));
  const uint64_t self = ctx->x[19] = guest_pointer(ctx, 0);
  const uint64_t member = guest_pointer(ctx, 1);
  const int32_t slot = guest_int(ctx, 2), k = guest_int(ctx, 3);
  ctx->x[20] = word(k);
  if (k < 0 || k >= kAnmCtrls || menu_of(self)->anm_ctrl[k] == 0) return;
  // The key kept for this control is passed in, and the call returns the one to keep from now on.
  // Eight arguments fill the registers of the 64-bit ARM convention, so the ninth goes on the
  // stack.
  call_args_stack(frame, ctx, GameClass_ReadPlayerJobModel,
                  {game_address(), member, menu_of(self)->anm_ctrl[k], word(slot),
                   word(menu_of(self)->member_model_key[k]), 1, 0, 0},
                  {1});
  // The result is taken from the return register at once, as the next call would overwrite it.
  const int32_t key = guest_int(ctx, 0);
  const int32_t n = static_cast<int32_t>(ctx->x[20]);
  menu_of(self)->member_model_key[n] = key;
  call_args(frame, ctx, KelAnmCtrl_SetAnimeID, {menu_of(self)->anm_ctrl[n], word(kModelAnime)});
  // Without this entry the verdict updates would not find the control, since slot_model goes
  // through this index.
  menu_of(self)->member_anm_index[n] = n;
}
