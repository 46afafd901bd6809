// The two-dimensional array allocator shared by the battle and the map
// loaders.
#include "game/battle/battle_buffers.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "runtime/arith.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"

using namespace engine;

// One _MALLOC block (current memory-list type): a table of `rows` row
// pointers followed by the rows of columns x cellSize bytes, cells not
// initialised; null when the allocation fails. Sizes in 32-bit arithmetic.
GUEST_NAMED(createArray2D, "createArray2D(int, int, int)") {
  GuestFrame frame(ctx, kPlace, 48, GuestSaves{}.x(19, 20));
  const int32_t columns = static_cast<int32_t>(guest_uint(ctx, 0));
  ctx->x[19] = guest_uint(ctx, 1);
  const int32_t cell = static_cast<int32_t>(guest_uint(ctx, 2));
  ctx->x[20] = static_cast<uint32_t>(arm::mul(columns, cell));
  const int32_t rows = static_cast<int32_t>(ctx->x[19]);
  const int32_t row_bytes = static_cast<int32_t>(ctx->x[20]);
  const uint64_t block = call_game_malloc(frame, ctx, arm::add(arm::mul(rows, 8), arm::mul(rows, row_bytes)));
  if (block == 0) {
    guest_set_pointer(ctx, 0, 0);
    return;
  }
  const int32_t n = static_cast<int32_t>(ctx->x[19]);
  const int32_t stride = static_cast<int32_t>(ctx->x[20]);
  const uint64_t cells = block + static_cast<uint64_t>(static_cast<int64_t>(arm::mul(n, 8)));
  for (int32_t i = 0; i < n; ++i)
    guest_write<uint64_t>(block + 8 * static_cast<uint64_t>(i),
                          cells + static_cast<uint64_t>(static_cast<int64_t>(arm::mul(i, stride))));
  guest_set_pointer(ctx, 0, block);
}
