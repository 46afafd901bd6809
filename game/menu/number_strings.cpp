// A number written with the game's own digit strings (system messages
// 230-239 as stored), as a text that lives until the end of the frame; the
// field's timer shows its digits with it.
//
// Bad input (the messages are the player's): a digit string is appended only
// while the text still fits the 63 bytes of its buffer, and a digit message
// outside the table is the empty text. The digits come from the unsigned
// magnitude, so INT_MIN shows 2147483648 and never names another message.
#include "game/core/data/message_tables.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/menu/menu_provider.h"
#include "game/menu/number_strings.guest.h"
#include "runtime/arith.h"
#include "runtime/guest_frame.h"
#include "runtime/libc_shims.guest.h"

namespace {

constexpr uint64_t kBuffer = 64;  // 63 bytes of text and the terminator
constexpr int32_t kFirstDigitMessage = 230;

// Appends `text` through __strcat_chk when it fits; false when it does not.
bool append(GuestFrame& frame, GuestContext* ctx, uint64_t buffer, uint64_t text) {
  const uint64_t have = engine::call_strlen(frame, ctx, buffer);
  const uint64_t add = engine::call_strlen(frame, ctx, text);
  if (have + add > kBuffer - 1) return false;
  guest_set_pointer(ctx, 0, buffer);
  guest_set_pointer(ctx, 1, text);
  guest_set_int64(ctx, 2, static_cast<int64_t>(kBuffer));
  frame.call(libc_strcat_chk);
  return true;
}

}  // namespace

// value, digit positions, keep leading zeros; only the lowest `digits`
// digits are shown, and a zero value shows one digit.
GUEST_NAMED(MenuClass_GetNumberString, "MenuClass::GetNumberString(int, int, bool)") {
  GuestFrame frame(ctx, kPlace, 16 + kBuffer);
  const int32_t value = guest_int(ctx, 1), digits = guest_int(ctx, 2);
  const bool zero_pad = (guest_uint(ctx, 3) & 0xff) != 0;
  const uint64_t buffer = frame.local(0);
  guest_write<uint8_t>(buffer, 0);
  if (value < 0) append(frame, ctx, buffer, menu_role(MenuRole::kMinusText));
  if (digits > 0) {
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint32_t divisor = 1;
    // 10 to the digits - 1, wrapping as the game's int does (0 from 10^32 on).
    for (int32_t k = 1; k < digits && divisor != 0; ++k) divisor *= 10u;
    bool shown = false;
    for (int32_t k = 0; k < digits; ++k) {
      if (divisor == 0 && !zero_pad && !shown) k = digits - 1;  // only suppressed zeros before the last
      const uint32_t d = divisor != 0 ? magnitude / divisor % 10u : 0u;
      if (d != 0 || zero_pad || shown || k == digits - 1) {
        const GameClass* g = guest_ptr<GameClass>(game_address());
        const uint64_t text = table_string(g->system_messages, kFirstDigitMessage + static_cast<int32_t>(d));
        if (!append(frame, ctx, buffer, text)) break;
        shown = true;
      }
      divisor /= 10u;
    }
  }
  guest_set_pointer(ctx, 0, buffer);
  frame.call(STRDUP_TMP_);
}
