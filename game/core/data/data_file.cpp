// A range of a named data file in a new bytearray.
#include "game/core/data/data_file.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/files.guest.h"
#include "runtime/guest_frame.h"

// A bytearray of `size` bytes filled from the offset of the named data file;
// returned whether or not the read succeeded.
GUEST_NAMED(GameClass_ReadDataFile, "GameClass::ReadDataFile(char const*, int, int)") {
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const uint64_t result = frame.local(0);
  guest_write<bytearray>(result, bytearray{});
  guest_set_pointer(ctx, 0, result);
  guest_set_word(ctx, 1, static_cast<uint32_t>(ctx->x[22]));
  frame.call(bytearray_new_byte);
  const bytearray made = guest_read<bytearray>(result);
  guest_set_pointer(ctx, 0, ctx->x[19]);
  guest_set_pointer(ctx, 1, ctx->x[20]);
  guest_set_word(ctx, 2, static_cast<uint32_t>(ctx->x[21]));
  guest_set_pointer(ctx, 3, made.data);
  guest_set_word(ctx, 4, static_cast<uint32_t>(ctx->x[22]));
  frame.call(GameClass_loadData);
  const bytearray b = guest_read<bytearray>(result);
  guest_return_bytearray(ctx, b.data, b.size, b.loaded);
}
