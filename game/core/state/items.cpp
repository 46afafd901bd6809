// The three item bags with their money, the bag and party set in use, the
// merge of the parties into the first, the event script's dungeon values,
// the list of waiting members and the game's list sort.
//
// Bad input (bag and party numbers and item ids come from the event script
// and the save): a bag or party set outside 0-2 is not selected, an item id
// outside 0-639 is not added, a bag outside 0-2 is not sorted; the sort
// stack pushes no range past its 320th, and the partition scans stay inside
// the range being sorted.
#include <algorithm>
#include <cstring>

#include "game/core/state/items.guest.h"
#include "game/core/state/state_provider.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/menu/item_sort.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr int32_t kBags = 3;
constexpr int32_t kItemIds = 640;
constexpr int32_t kItemMax = 99;
constexpr int32_t kMoneyMax = 99999999;
constexpr uint8_t kNeverKept = 25;
constexpr int32_t kSortRanges = 320;

GameClass* game_at(GuestContext* ctx) { return guest_ptr<GameClass>(guest_pointer(ctx, 0)); }
int32_t clamp_money(int32_t v) { return std::clamp(v, 0, kMoneyMax); }
bool valid_set(int32_t n) { return n >= 0 && n < kBags; }

void use_bag(GameClass* g, int32_t n) {
  g->item_bag = n;
  g->bag_counts = guest_addr(g->item_count[n]);
  g->bag_order = guest_addr(g->item_list[n]);
}

// AddItem on the bag in use; the part that did not fit.
int32_t add_item(GameClass* g, int32_t id, int32_t n) {
  if (id < 0 || id >= kItemIds || g->items[id].kind == kNeverKept) return n;
  int32_t* count = guest_ptr<int32_t>(g->bag_counts);
  int32_t* list = guest_ptr<int32_t>(g->bag_order);
  const int32_t old = count[id];
  const int32_t sum = arm::add(old, n);
  const int32_t now = std::clamp(sum, 0, kItemMax);
  count[id] = now;
  const int32_t wanted = now == 0 ? id : (old == 0 ? 0 : -1);
  if (wanted >= 0) {
    int32_t* at = std::find(list, list + kItemIds, wanted);
    if (at != list + kItemIds) *at = now == 0 ? 0 : id;
  }
  return arm::sub(sum, now);
}

void push_range(GameClass* g, int32_t low, int32_t high) {
  if (low >= high || g->sort_stack_count >= kSortRanges || g->sort_stack_count < 0) return;
  g->sort_stack[g->sort_stack_count][0] = static_cast<int16_t>(low);
  g->sort_stack[g->sort_stack_count][1] = static_cast<int16_t>(high);
  g->sort_stack_count += 1;
}

// Sorts list[low..high] with sort_keys[low..high] by ascending key: ranges
// from the stack, partitioned around the mean of their first, middle and
// last keys.
void quick_sort(GameClass* g, int32_t* list, int32_t low, int32_t high) {
  if (low >= high) return;
  int64_t* key = g->sort_keys;
  g->sort_stack_count = 0;
  push_range(g, low, high);
  while (g->sort_stack_count > 0) {
    g->sort_stack_count -= 1;
    const int32_t l = g->sort_stack[g->sort_stack_count][0];
    const int32_t h = g->sort_stack[g->sort_stack_count][1];
    if (l >= h) continue;
    const int32_t m = l + arm::div(h - l, 2);
    const int64_t pivot = arm::div(arm::add(arm::add(key[l], key[m]), key[h]), int64_t{3});
    int32_t i = l, j = h, p = l;
    for (;;) {
      p = i;
      while (p < h && key[p] < pivot) ++p;
      int32_t q = j;
      while (q > l && key[q] > pivot) --q;
      if (key[p] == key[q] || p >= q) break;
      std::swap(key[p], key[q]);
      std::swap(list[p], list[q]);
      i = p;
      j = q;
    }
    if (l + 1 >= h || p == l) continue;
    if (p - 1 > l) push_range(g, l, p - 1);
    if (p < h) push_range(g, p, h);
  }
}

// The bag order's key of item i: the mode's group, the kind, the flag class
// of kind 0, the item's sort value and the id.
int64_t item_key(GuestFrame& frame, GuestContext* ctx, GameClass* g, int32_t i) {
  const ITEM_DATA& item = g->items[i];
  const int32_t kind = item.kind;
  const int32_t group = (kind >= 1 && kind <= 14) ? 4 : (kind >= 16 && kind <= 23) ? 5 : 3;
  const int32_t r = arm::rem(arm::sub(group, g->bag_sort_order), 3);
  int32_t sub = 0;
  if (kind == 0) {
    const uint16_t u = item.use_flags;
    sub = (u & 0x200) != 0 ? 2 : (u & 0x1) != 0 ? 0 : (u & 0x8) != 0 ? 1 : 3;
  }
  const int32_t v = static_cast<int32_t>(
      call_args(frame, ctx, MenuClass_CalcSortValue, {guest_addr(&g->menu), guest_addr(&item), 0, 100}));
  int64_t k = arm::shl(int64_t{r}, 60);
  k = arm::add(k, arm::shl(int64_t{kind}, 52));
  k = arm::add(k, arm::shl(int64_t{sub}, 40));
  k = arm::add(k, arm::mul(int64_t{v}, int64_t{1024}));
  return arm::add(k, int64_t{i});
}

void sort_bag(GuestFrame& frame, GuestContext* ctx, GameClass* g, int32_t bag) {
  if (!valid_set(bag)) return;
  int32_t n = 0;
  for (int32_t i = 0; i < kItemIds; ++i) {
    g->sort_keys[i] = 0x7FFFFFFF;
    if (g->item_count[bag][i] < 1) continue;
    if (g->items[i].kind >= kNeverKept) {
      g->item_count[bag][i] = 0;
      continue;
    }
    g->sort_keys[n] = item_key(frame, ctx, g, i);
    g->item_list[bag][n] = i;
    ++n;
  }
  quick_sort(g, g->item_list[bag], 0, n - 1);
  std::fill(g->item_list[bag] + n, g->item_list[bag] + kItemIds, 0);
}

template <size_t N>
void merge_rows(uint8_t (&rows)[kBags][N]) {
  for (size_t k = 0; k < N; ++k) rows[0][k] |= rows[1][k] | rows[2][k];
  std::memset(rows[1], 0, N);
  std::memset(rows[2], 0, N);
}

}  // namespace

GUEST_NAMED(GameClass_SetUseItemBagNo, "GameClass::SetUseItemBagNo(int)") {
  const int32_t n = guest_int(ctx, 1);
  if (valid_set(n)) use_bag(game_at(ctx), n);
}

GUEST_NAMED(GameClass_AddItem, "GameClass::AddItem(int, int)") {
  guest_return_int(ctx, add_item(game_at(ctx), guest_int(ctx, 1), guest_int(ctx, 2)));
}

GUEST_NAMED(GameClass_SortItem_bag, "GameClass::SortItem(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  sort_bag(frame, ctx, game_at(ctx), guest_int(ctx, 1));
}

GUEST_NAMED(GameClass_SortItem, "GameClass::SortItem()") {
  GuestFrame frame(ctx, kPlace, 16);
  GameClass* g = game_at(ctx);
  sort_bag(frame, ctx, g, g->item_bag);
}

GUEST_NAMED(GameClass_SortAllItem, "GameClass::SortAllItem()") {
  GuestFrame frame(ctx, kPlace, 16);
  GameClass* g = game_at(ctx);
  for (int32_t bag = 0; bag < kBags; ++bag) sort_bag(frame, ctx, g, bag);
}

// Bags 1 and 2 poured into bag 0 (counts clamped, the excess lost), bag 0
// left in use; all three sorted.
GUEST_NAMED(GameClass_MargeItem, "GameClass::MargeItem()") {
  GuestFrame frame(ctx, kPlace, 16);
  GameClass* g = game_at(ctx);
  use_bag(g, 0);
  for (int32_t b = 1; b < kBags; ++b) {
    for (int32_t i = 0; i < kItemIds; ++i) {
      const int32_t c = g->item_count[b][i];
      if (c < 1) continue;
      if (g->items[i].kind != kNeverKept) add_item(g, i, c);
      g->item_count[b][i] = 0;
    }
  }
  for (int32_t bag = 0; bag < kBags; ++bag) sort_bag(frame, ctx, g, bag);
}

GUEST_NAMED(GameClass_GetMoney, "GameClass::GetMoney()") {
  GameClass* g = game_at(ctx);
  guest_return_int(ctx, g->money[g->item_bag]);
}

GUEST_NAMED(GameClass_SetMoney, "GameClass::SetMoney(int)") {
  GameClass* g = game_at(ctx);
  g->money[g->item_bag] = clamp_money(guest_int(ctx, 1));
}

GUEST_NAMED(GameClass_AddMoney, "GameClass::AddMoney(int)") {
  GameClass* g = game_at(ctx);
  g->money[g->item_bag] = clamp_money(arm::add(g->money[g->item_bag], guest_int(ctx, 1)));
}

GUEST_NAMED(GameClass_MargeLearnAbility, "GameClass::MargeLearnAbility()") {
  merge_rows(game_at(ctx)->learn_ability_global);
}

GUEST_NAMED(GameClass_MargeLearnMagic, "GameClass::MargeLearnMagic()") { merge_rows(game_at(ctx)->spell_bits); }

// The second and third parties' money, items and learned bits joined into
// the first's.
GUEST_NAMED(GameClass_MargePartyData, "GameClass::MargePartyData()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  GameClass* g = guest_ptr<GameClass>(self);
  g->money[0] = clamp_money(arm::add(arm::add(g->money[0], g->money[1]), g->money[2]));
  g->money[1] = 0;
  g->money[2] = 0;
  call_args(frame, ctx, GameClass_MargeItem, {self});
  merge_rows(g->spell_bits);
  call_args(frame, ctx, GameClass_MargeLearnAbility, {self});
}

GUEST_NAMED(GameClass_SetUsePartyNumber, "GameClass::SetUsePartyNumber(int)") {
  const int32_t n = guest_int(ctx, 1);
  if (valid_set(n)) game_at(ctx)->party_set = n;
}

GUEST_NAMED(GameClass_GetUsePartyNumber, "GameClass::GetUsePartyNumber()") {
  guest_return_int(ctx, game_at(ctx)->party_set);
}

GUEST_NAMED(GameClass_DegeonReset, "GameClass::DegeonReset(int, int, int, int)") {
  GameClass* g = game_at(ctx);
  for (int k = 0; k < 4; ++k) g->teleport[k] = guest_int(ctx, 1 + k);
}

GUEST_NAMED(GameClass_InitDegeonReset, "GameClass::InitDegeonReset()") {
  GameClass* g = game_at(ctx);
  std::memcpy(g->teleport, guest_ptr<const int32_t>(state_role(StateRole::kDungeonStart)), sizeof(g->teleport));
}

GUEST_NAMED(GameClass_QuickSort, "GameClass::QuickSort(int*, int, int)") {
  quick_sort(game_at(ctx), guest_ptr<int32_t>(guest_pointer(ctx, 1)), guest_int(ctx, 2), guest_int(ctx, 3));
}

GUEST_NAMED(GameClass_PushSortRange, "GameClass::PushSortRange(int, int)") {
  push_range(game_at(ctx), guest_int(ctx, 1), guest_int(ctx, 2));
}

// The joined members outside the current party set, after an empty choice
// (-1) in entry 0; the entry count.
GUEST_NAMED(GameClass_MakeEntryMemberList, "GameClass::MakeEntryMemberList()") {
  GameClass* g = game_at(ctx);
  const int32_t* set = g->party_ids[g->party_set];
  int32_t count = 1;
  g->temp_entries[0] = -1;
  for (int32_t group = 0; group < 3; ++group) {
    for (int32_t bit = 0; bit < 8; ++bit) {
      if ((g->party_entry[group] & (1u << bit)) == 0) continue;
      const int32_t id = 8 * group + bit;
      if (std::find(set, set + 8, id) != set + 8) continue;
      g->temp_entries[count++] = id;
    }
  }
  g->temp_count = count;
  guest_return_int(ctx, count);
}
