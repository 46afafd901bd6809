// The temporary list: the game object's one scratch list of up to 640
// entries (value, icon, selectable bit), filled with the item bag in use, the
// entries a command ability lists with their selectable bits, or the marks of
// the abilities a member already has in effect.
//
// Bad input (the bag, the save and the master data give the ids): a list
// never grows past 640 entries; an item id outside the item table is listed
// with icon 0 and never selectable or taken by a command; a command outside
// its table lists nothing; magic ids beyond the 512 usable bits are never
// usable; the page functions divide through the arithmetic helpers.
#include <algorithm>
#include <cstring>

#include "game/core/state/magic.guest.h"
#include "game/core/state/member_rules.h"
#include "game/core/state/state_provider.h"
#include "game/core/state/temp_list.guest.h"
#include "game/field/field_rules.guest.h"
#include "runtime/arith.h"

using namespace member_rules;

namespace {

constexpr int32_t kTempMax = 640;
constexpr int32_t kUseMagicIds = 512;
constexpr int32_t kFieldScene = 3;

// Bit i & 31 of word i / 32 (truncating: bit -1 is bit 31 of word 0); false
// outside the 20 words.
bool word_bit(const uint32_t* words, int32_t i) {
  const int32_t w = arm::div(i, 32);
  return w >= 0 && w < 20 && (words[w] >> (i & 31) & 1) != 0;
}
void set_word_bit(uint32_t* words, int32_t i) { words[i >> 5] |= 1u << (i & 31); }

void reset(GameClass* g) {
  g->temp_count = 0;
  g->temp_cursor = 0;
  g->temp_cursor_copy = 0;
  g->temp_row_offset = 0;
  g->temp_header = -1;
  std::fill(std::begin(g->temp_select_bits), std::end(g->temp_select_bits), 0u);
}

bool append(GameClass* g, int32_t value) {
  if (g->temp_count < 0 || g->temp_count >= kTempMax) return false;
  g->temp_entries[g->temp_count++] = value;
  return true;
}

bool use_magic(const MEMBER_STATUS& m, int32_t v) { return v >= 0 && v < kUseMagicIds && bit(m.use_magic, v); }

int32_t list_to_command(RuleCalls& r, MEMBER_STATUS& m, int32_t command, bool list_unlearned, bool skip_use_check) {
  GameClass* g = r.g();
  g->temp_count = 0;
  if (command == 0) return 0;
  const COMMANDABILITY_DATA* c = r.command(command);
  if (c == nullptr) return 0;
  const int32_t cols = 2 + (c->command_flags >> 2 & 1);
  int32_t max_count = 0;
  MEMBER_STATUS* who = member_of(g, m.id);
  MEMBER_STATUS& learner = who != nullptr ? *who : m;
  for (int32_t b = 0; b < 20; ++b) {
    if ((c->magic_category >> b & 1) == 0) continue;
    if (b == 0) {
      const int32_t* ids = guest_ptr<const int32_t>(g->bag_order);
      const int32_t* counts = guest_ptr<const int32_t>(g->bag_counts);
      if (ids == nullptr || counts == nullptr) continue;
      for (int32_t p = 0; p < kTempMax; ++p) {
        const int32_t id = ids[p];
        if (id <= 0 || id >= kItemCount || counts[id] <= 0) continue;
        const ITEM_DATA* item = r.item(id);
        if (item == nullptr) continue;
        if (r.call(GameClass_IsItemSelectForCommand, {guest_addr(c), guest_addr(item), 1}) & 0xff) append(g, id);
      }
      continue;
    }
    for (int32_t magic = 0; magic < g->magic_count; ++magic) {
      const MGC_DATA* mg = r.magic(magic);
      if (mg == nullptr || mg->category != b) continue;
      const bool learned =
          (r.call(GameClass_IsMagicLearn_member, {guest_addr(&learner), static_cast<uint32_t>(magic)}) & 0xff) != 0;
      if (learned || list_unlearned) {
        if (skip_use_check || (c->command_flags & 0x2000) == 0 || use_magic(m, magic)) {
          if (append(g, magic)) max_count = std::max(max_count, g->temp_count);
        }
      } else if ((c->flags & 8) == 0) {
        append(g, 0);
      }
    }
    g->temp_count = max_count;
    while (arm::rem(g->temp_count, cols) != 0 && append(g, 0)) {
    }
  }
  return g->temp_count;
}

// Whether the member may use magic v from the list now.
bool magic_selectable(RuleCalls& r, const MEMBER_STATUS& m, int32_t v) {
  if (!use_magic(m, v)) return false;
  const MGC_DATA* mg = r.magic(v);
  if (mg == nullptr || (mg->use_flags & 1) == 0) return false;
  if (m.mp < 0 || m.mp < mg->mp_cost) return false;
  if ((m.condition & 0xC8) != 0) return false;
  if ((m.condition & 0x20) != 0 && (mg->condition_byte != 1 || (mg->condition_mask & 0x20) == 0)) return false;
  if (mg->value[9] == 7) {
    if (r.g()->scene != kFieldScene) return false;
    const uint64_t field = guest_addr(&r.g()->field);
    GuestContext* ctx = r.context();
    guest_set_pointer(ctx, 0, field);
    r.frame().call(FieldClass_IsTeleportEnabled);
    if ((guest_uint(ctx, 0) & 0xff) == 0) return false;
  }
  return true;
}

}  // namespace

GUEST_NAMED(GameClass_InitTempList, "GameClass::InitTempList()") { game_at(ctx)->temp_count = 0; }

// Kind 4: the item bag in use, position by position (without the empty ones
// with skipEmpty). Other kinds only reset the list.
GUEST_NAMED(GameClass_MakeList, "GameClass::MakeList(int, int, bool)") {
  RuleCalls r(ctx, kPlace);
  GameClass* g = r.g();
  const int32_t kind = guest_int(ctx, 1);
  const int32_t param = guest_int(ctx, 2);
  const bool skip_empty = (guest_uint(ctx, 3) & 0xff) != 0;
  reset(g);
  g->temp_kind = kind;
  g->temp_param = param;
  const int32_t* ids = guest_ptr<const int32_t>(g->bag_order);
  if (kind == 4 && ids != nullptr) {
    const int32_t* icons = guest_ptr<const int32_t>(state_role(StateRole::kItemKindIcons));
    for (int32_t p = 0; p < kTempMax; ++p) {
      const int32_t id = ids[p];
      if (skip_empty && id == 0) continue;
      const int32_t i = g->temp_count;
      const ITEM_DATA* item = r.item(id);
      g->temp_icons[i] =
          static_cast<int16_t>(item != nullptr && item->kind < kItemKindIconCount ? icons[item->kind] : 0);
      if (item != nullptr && (item->equip_flags & 8) != 0) set_word_bit(g->temp_select_bits, i);
      append(g, id);
    }
  }
  guest_return_int(ctx, kind == 4 ? g->temp_count : 0);
}

GUEST_NAMED(GameClass_IsItemSelectForCommand,
            "GameClass::IsItemSelectForCommand(COMMANDABILITY_DATA&, ITEM_DATA&, bool)") {
  const COMMANDABILITY_DATA& c = *guest_ptr<const COMMANDABILITY_DATA>(guest_pointer(ctx, 1));
  const ITEM_DATA& item = *guest_ptr<const ITEM_DATA>(guest_pointer(ctx, 2));
  const bool restrict_kind = (guest_uint(ctx, 3) & 0xff) != 0;
  const uint32_t cf = c.command_flags;
  const uint32_t f = item.use_flags;
  const bool kind_ok = !restrict_kind || item.kind == 0 || item.kind >= 24;
  const bool takes = ((cf & 0x100) != 0 && (f & 0x4) != 0 && kind_ok) || ((cf & 0x400) != 0 && (f & 0x40) != 0) ||
                     ((cf & 0x800) != 0 && (f & 0x80) != 0) || ((cf & 0x1000) != 0 && (f & 0x100) != 0);
  guest_return_bool(ctx, takes);
}

GUEST_NAMED(GameClass_MakeListToCommand, "GameClass::MakeListToCommand(MEMBER_STATUS&, int, bool, bool)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t command = guest_int(ctx, 2);
  const bool list_unlearned = (guest_uint(ctx, 3) & 0xff) != 0;
  const bool skip_use_check = (guest_uint(ctx, 4) & 0xff) != 0;
  RuleCalls r(ctx, kPlace);
  guest_return_int(ctx, list_to_command(r, m, command, list_unlearned, skip_use_check));
}

// The learned magic of a command with the bits of those usable now; the
// count before it is rounded up to whole rows.
GUEST_NAMED(GameClass_MakeList_Mgc, "GameClass::MakeList_Mgc(MEMBER_STATUS&, int, bool)") {
  MEMBER_STATUS& m = *member_arg(ctx);
  const int32_t command = guest_int(ctx, 2);
  RuleCalls r(ctx, kPlace);
  GameClass* g = r.g();
  reset(g);
  g->temp_kind = 2;
  g->temp_cursor_copy2 = 0;
  std::fill(std::begin(g->temp_entries), std::end(g->temp_entries), 0);
  const int32_t count =
      static_cast<int32_t>(r.on(GameClass_MakeListToCommand, m, {static_cast<uint32_t>(command), 0, 1}));
  g->temp_count = count;
  const COMMANDABILITY_DATA* c = count > 0 ? r.command(command) : nullptr;
  if (c == nullptr) {
    guest_return_int(ctx, count);
    return;
  }
  const uint32_t categories = c->magic_category;
  int16_t icon = 0;
  if ((categories & 2) != 0)
    icon = 106;
  else if ((categories & 4) != 0)
    icon = 108;
  else if ((categories & 8) != 0)
    icon = 110;
  else if ((categories & 1) != 0) {
    guest_return_int(ctx, count);
    return;
  }
  g->temp_kind = (c->command_flags & 4) != 0 ? 3 : 2;
  for (int32_t j = 0; j < count && j < kTempMax; ++j) {
    g->temp_icons[j] = icon;
    if (magic_selectable(r, m, g->temp_entries[j])) set_word_bit(g->temp_select_bits, j);
  }
  while (arm::rem(g->temp_count, g->temp_kind) != 0 && g->temp_count < kTempMax) g->temp_count += 1;
  guest_return_int(ctx, count);
}

// Bit a - 1 for each selectable ability a the member's innate list or slots
// cover, itself or by a better-ranked ability of its group.
GUEST_NAMED(GameClass_MakeList_AbilitySetCheck, "GameClass::MakeList_AbilitySetCheck(MEMBER_STATUS&)") {
  const MEMBER_STATUS& m = *member_arg(ctx);
  RuleCalls r(ctx, kPlace);
  GameClass* g = r.g();
  std::fill(std::begin(g->temp_select_bits), std::end(g->temp_select_bits), 0u);
  const int32_t n = std::clamp(g->select_ability_count, 0, 128);
  const int32_t innate = std::clamp<int32_t>(m.innate_count, 0, 6);
  const int32_t slots = std::clamp<int32_t>(m.slot_count, 0, 6);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t a = g->select_ability_ids[k];
    if (a < 1) continue;
    const PASSIVEABILITY_DATA* p = r.passive(a);
    if (p == nullptr) continue;
    auto covers = [&](int32_t e) {
      if (e < 1) return false;
      if (e == a) return true;
      if (p->group == 0) return false;
      const PASSIVEABILITY_DATA* q = r.passive(e);
      return q != nullptr && q->group == p->group && p->rank < q->rank;
    };
    bool covered = false;
    for (int32_t i = 0; i < innate && !covered; ++i) covered = covers(m.innate[i]);
    for (int32_t i = 0; i < slots && !covered; ++i) covered = covers(m.slot[i]);
    if (covered && a - 1 < kTempMax) set_word_bit(g->temp_select_bits, a - 1);
  }
}

GUEST_NAMED(GameClass_IsAbilitySetCheck, "GameClass::IsAbilitySetCheck(int)") {
  guest_return_bool(ctx, word_bit(game_at(ctx)->temp_select_bits, arm::sub(guest_int(ctx, 1), 1)));
}

GUEST_NAMED(GameClass_IsListSelect, "GameClass::IsListSelect(int)") {
  guest_return_bool(ctx, word_bit(game_at(ctx)->temp_select_bits, guest_int(ctx, 1)));
}

GUEST_NAMED(GameClass_GetListPageItemNum_01, "GameClass::GetListPageItemNum_01(int, int)") {
  guest_return_int(ctx, arm::mul(2, arm::div(guest_int(ctx, 1), guest_int(ctx, 2))));
}

GUEST_NAMED(GameClass_GetListPageShowNum_01, "GameClass::GetListPageShowNum_01(int, int)") {
  const GameClass* g = game_at(ctx);
  const int32_t page = arm::mul(2, arm::div(guest_int(ctx, 1), guest_int(ctx, 2)));
  guest_return_int(ctx, std::min(arm::sub(g->temp_count, g->temp_row_offset), page));
}
