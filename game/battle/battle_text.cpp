// Small operations the battle's code shares: bounded file-name formatting,
// 24-bit and two-level offset reads of data buffers, the tap wait, the
// schedule state and the battle's outcome.
#include <cstring>

#include "game/battle/battle_class.h"
#include "game/battle/battle_text.guest.h"
#include "game/engine/platform/buffers.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/scene/tracked_block.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;

// printf into the caller's buffer of `size` bytes: the text cut so that it
// and its terminator fit; nothing for a size of 0 or less. The whole text's
// length.
GUEST_NAMED(BattleFormatToBuffer, "BattleFormatToBuffer(char*, int, char const*, ...)") {
  const uint64_t out = guest_pointer(ctx, 0), format = guest_pointer(ctx, 2);
  const int32_t size = guest_int(ctx, 1);
  GuestArgSource args;
  guest_args_from_registers(&args, ctx, 3, 0);
  const uint64_t bound = size > 0 ? static_cast<uint64_t>(size) : 0;
  guest_return_int(
      ctx, guest_printf_core(bound != 0 ? guest_ptr<char>(out) : nullptr, bound, guest_ptr<const char>(format), &args));
}

GUEST_NAMED(BattleClass_GetBuffToInt3, "BattleClass::GetBuffToInt3(char*, int)") {
  const uint64_t at = guest_pointer(ctx, 1) + static_cast<uint64_t>(static_cast<int64_t>(guest_int(ctx, 2)));
  guest_return_int(ctx, static_cast<int32_t>((static_cast<uint32_t>(guest_read<uint8_t>(at)) << 16) |
                                             (static_cast<uint32_t>(guest_read<uint8_t>(at + 1)) << 8) |
                                             guest_read<uint8_t>(at + 2)));
}

// The offset from the block's start of sub-entry m of entry n, -1 for an
// index outside either table. Safe form: in a block that is a tracked
// allocation, an offset word outside it is -1 as well.
GUEST_NAMED(BattleClass_GetBuffIndexOffset, "BattleClass::GetBuffIndexOffset(char const*, int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t buf = guest_pointer(ctx, 1);
  const int32_t n = guest_int(ctx, 2), m = guest_int(ctx, 3);
  const uint64_t end = tracked_block_end(buf);
  auto inside = [&](int64_t at) { return end == 0 || (at >= 0 && static_cast<uint64_t>(at) + 4 <= end - buf); };
  auto word = [&](int64_t at) {
    return static_cast<uint32_t>(call_args(frame, ctx, GetBuffToLong, {buf, static_cast<uint32_t>(at)}));
  };
  guest_return_int(ctx, [&]() -> int32_t {
    if (n < 0 || !inside(0)) return -1;
    const int64_t slots = static_cast<int64_t>(word(0) / 4) - 1;
    if (n >= slots || !inside(4 * static_cast<int64_t>(n))) return -1;
    const uint32_t off = word(4 * static_cast<int64_t>(n));
    if (m < 0 || !inside(off)) return -1;
    const int64_t sub_slots = static_cast<int64_t>(word(off) / 4) - 1;
    const int64_t at = static_cast<int64_t>(off) + 4 * static_cast<int64_t>(m);
    if (m >= sub_slots || !inside(at)) return -1;
    return static_cast<int32_t>(off + word(at));
  }());
}

GUEST_NAMED(BattleClass_SetBtlTapWait, "BattleClass::SetBtlTapWait(int, int)") {
  BattleClass* b = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  const int32_t words[2] = {guest_int(ctx, 1), guest_int(ctx, 2)};
  b->tap_wait = 1;
  std::memcpy(b->tap_wait_param, words, sizeof words);
  b->wait_flags |= 1u;
}

GUEST_NAMED(BattleClass_SetScaduleState, "BattleClass::SetScaduleState(int)") {
  BattleClass* b = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  b->schedule[0] = guest_int(ctx, 1);
  b->schedule[1] = b->schedule[2] = b->schedule[3] = 0;
}

// 0x200 no living player, else 0x100 no living enemy, else the escaped bit.
GUEST_NAMED(BattleClass_GetBattleResult, "BattleClass::GetBattleResult()") {
  const BattleClass* b = guest_ptr<BattleClass>(guest_pointer(ctx, 0));
  int32_t players = 0, others = 0;
  for (const BTLACT& a : b->act) {
    if (a.in_use == 0 || (a.status[0] & 0xffu) >= 64) continue;
    if (a.side == 0)
      ++players;
    else
      ++others;
  }
  guest_return_int(ctx, players == 0 ? 0x200 : others == 0 ? 0x100 : static_cast<int32_t>(b->state_flags & 0x400u));
}
