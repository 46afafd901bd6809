// Magic learning: what a member learned itself, what the party of the item
// bag in use knows, what counts as learned through the master data's
// magic-link section, and the usable set rebuilt with the member's status.
//
// Bad input (the link section is the player's master data): the walk visits
// each magic once, so a cyclic link table ends; entries past the section's
// copy (its tracked block) are not read, and a table that is no tracked
// block gives no links.
#include <algorithm>
#include <bitset>

#include "game/core/data/data_tables.guest.h"
#include "game/core/state/magic.guest.h"
#include "game/core/top/game_class.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/tracked_block.h"
#include "runtime/guest_frame.h"

using engine::call_args;

namespace {

constexpr int32_t kLearnedIds = 256;

GameClass* game_at(GuestContext* ctx) { return guest_ptr<GameClass>(guest_pointer(ctx, 0)); }
MEMBER_STATUS& member_of(GameClass* g, int32_t id) { return g->members[id]; }
bool bit(const uint8_t* set, int32_t m) { return (set[m >> 3] >> (m & 7) & 1) != 0; }
void set_bit(uint8_t* set, int32_t m, bool on) {
  if (on)
    set[m >> 3] |= static_cast<uint8_t>(1u << (m & 7));
  else
    set[m >> 3] &= static_cast<uint8_t>(~(1u << (m & 7)));
}
bool learnable(int32_t m) { return m >= 0 && m < kLearnedIds; }
uint8_t* global_set(GameClass* g) { return g->spell_bits[g->item_bag]; }

uint16_t read_be16(uint64_t at) {
  return static_cast<uint16_t>(guest_read<uint8_t>(at) << 8 | guest_read<uint8_t>(at + 1));
}

class LearnTest {
 public:
  LearnTest(GuestFrame& frame, GuestContext* ctx, GameClass* g) : frame_(frame), ctx_(ctx), g_(g) {
    const uint64_t table = g->magic_link_table;
    const uint64_t end = table != 0 ? tracked_block_end(table) : 0;
    if (end >= table + 2) {
      const int32_t count = static_cast<int16_t>(read_be16(table));
      const int64_t room = static_cast<int64_t>((end - table - 2) / 4);
      links_ = table + 2;
      link_count_ = count <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(count, room));
    }
  }

  bool learned(const MEMBER_STATUS& member, int32_t m) {
    if (!learnable(m)) return false;
    visited_.set(static_cast<size_t>(m));
    if (bit(global_set(g_), m) || bit(member.learn_magic, m)) return true;
    const uint64_t record = call_args(frame_, ctx_, GameClass_GetMgcData, {guest_addr(g_), static_cast<uint32_t>(m)});
    if (record == 0) return false;
    const uint8_t category = guest_ptr<const MGC_DATA>(record)->category;
    if (category < 1 || category > 13) return false;
    for (int32_t k = 0; k < link_count_; ++k) {
      const uint64_t entry = links_ + 4 * static_cast<uint64_t>(k);
      if (static_cast<int16_t>(read_be16(entry)) != m) continue;
      const int32_t source = static_cast<int16_t>(read_be16(entry + 2));
      if (learnable(source) && visited_.test(static_cast<size_t>(source))) continue;
      if (learned(member, source)) return true;
    }
    return false;
  }

 private:
  GuestFrame& frame_;
  GuestContext* ctx_;
  GameClass* g_;
  uint64_t links_ = 0;
  int32_t link_count_ = 0;
  std::bitset<kLearnedIds> visited_;
};

bool is_learned(GuestContext* ctx, GuestCaller caller, const MEMBER_STATUS& member, int32_t m) {
  GuestFrame frame(ctx, caller, 16);
  GameClass* g = game_at(ctx);
  LearnTest test(frame, ctx, g);
  return test.learned(member, m);
}

void learn(MEMBER_STATUS& member, int32_t m, bool on) {
  if (learnable(m)) set_bit(member.learn_magic, m, on);
}

}  // namespace

// Learned by the member or the party, or through a link from a learned
// magic (categories 1-13 only); false above 255.
GUEST_NAMED(GameClass_IsMagicLearn_member, "GameClass::IsMagicLearn(MEMBER_STATUS&, int)") {
  const MEMBER_STATUS& member = *guest_ptr<const MEMBER_STATUS>(guest_pointer(ctx, 1));
  guest_return_bool(ctx, is_learned(ctx, kPlace, member, guest_int(ctx, 2)));
}

GUEST_NAMED(GameClass_IsMagicLearn, "GameClass::IsMagicLearn(int, int)") {
  const MEMBER_STATUS& member = member_of(game_at(ctx), guest_int(ctx, 1));
  guest_return_bool(ctx, is_learned(ctx, kPlace, member, guest_int(ctx, 2)));
}

GUEST_NAMED(GameClass_LearnMagic, "GameClass::LearnMagic(int, int)") {
  learn(member_of(game_at(ctx), guest_int(ctx, 1)), guest_int(ctx, 2), true);
}

GUEST_NAMED(GameClass_LearnMagic_member, "GameClass::LearnMagic(MEMBER_STATUS&, int)") {
  learn(*guest_ptr<MEMBER_STATUS>(guest_pointer(ctx, 1)), guest_int(ctx, 2), true);
}

GUEST_NAMED(GameClass_ForgetMagic, "GameClass::ForgetMagic(int, int)") {
  learn(member_of(game_at(ctx), guest_int(ctx, 1)), guest_int(ctx, 2), false);
}

GUEST_NAMED(GameClass_IsLearnMagicGlobal, "GameClass::IsLearnMagicGlobal(int)") {
  const int32_t m = guest_int(ctx, 1);
  guest_return_bool(ctx, learnable(m) && bit(global_set(game_at(ctx)), m));
}

GUEST_NAMED(GameClass_LearnMagicGlobal, "GameClass::LearnMagicGlobal(int)") {
  const int32_t m = guest_int(ctx, 1);
  if (learnable(m)) set_bit(global_set(game_at(ctx)), m, true);
}

GUEST_NAMED(GameClass_ForgetMagicGlobal, "GameClass::ForgetMagicGlobal(int)") {
  const int32_t m = guest_int(ctx, 1);
  if (learnable(m)) set_bit(global_set(game_at(ctx)), m, false);
}

GUEST_NAMED(GameClass_GetLearnMagicGlobal, "GameClass::GetLearnMagicGlobal()") {
  guest_return_pointer(ctx, guest_addr(global_set(game_at(ctx))));
}

GUEST_NAMED(GameClass_IsUseMagic_member, "GameClass::IsUseMagic(MEMBER_STATUS&, int)") {
  const MEMBER_STATUS& member = *guest_ptr<const MEMBER_STATUS>(guest_pointer(ctx, 1));
  guest_return_bool(ctx, bit(member.use_magic, guest_int(ctx, 2)));
}

GUEST_NAMED(GameClass_IsUseMagic, "GameClass::IsUseMagic(int, int)") {
  guest_return_bool(ctx, bit(member_of(game_at(ctx), guest_int(ctx, 1)).use_magic, guest_int(ctx, 2)));
}

// The usable set: each learned magic whose level is 0 or in its category's
// level mask, counted by category.
GUEST_NAMED(GameClass_SetMemberUseMagic, "GameClass::SetMemberUseMagic(MEMBER_STATUS&)") {
  GuestFrame frame(ctx, kPlace, 16);
  GameClass* g = game_at(ctx);
  MEMBER_STATUS& member = *guest_ptr<MEMBER_STATUS>(guest_pointer(ctx, 1));
  std::fill(std::begin(member.use_magic), std::end(member.use_magic), uint8_t{0});
  std::fill(std::begin(member.use_magic_count), std::end(member.use_magic_count), uint16_t{0});
  // The record its id names; a record without a valid id stands for itself.
  const MEMBER_STATUS& learner = member.id >= 0 && member.id < kMemberRecords ? member_of(g, member.id) : member;
  for (int32_t m = 0; m < g->magic_count; ++m) {
    LearnTest test(frame, ctx, g);
    if (!test.learned(learner, m)) continue;
    const uint64_t record = call_args(frame, ctx, GameClass_GetMgcData, {guest_addr(g), static_cast<uint32_t>(m)});
    const MGC_DATA& magic = *guest_ptr<const MGC_DATA>(record);
    const int32_t c = magic.category;
    const int32_t l = magic.level;
    if (c >= 20) continue;
    const int32_t mask = static_cast<int16_t>(member.magic_level_mask[c]);
    if (l != 0 && ((mask >> ((l - 1) & 31)) & 1) == 0) continue;
    set_bit(member.use_magic, m, true);
    member.use_magic_count[c] += 1;
  }
}
