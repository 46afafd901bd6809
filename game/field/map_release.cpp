// The release of a loaded map's arrays when the field lets the map go: the
// layers' cells, byte maps and attributes, the layer array, the chip
// attribute tables and the encounter zones. Chip image slots and their
// textures stay.
#include "game/engine/resource/resource_calls.h"
#include "game/field/field_class.h"
#include "game/field/map_records.h"
#include "game/field/map_release.guest.h"
#include "runtime/guest_frame.h"

namespace {

FieldClass* field_of(uint64_t self) { return guest_ptr<FieldClass>(self); }

}  // namespace

// The zone count keeps its value.
GUEST_NAMED(FieldClass_ReleaseMap, "FieldClass::ReleaseMap()") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19, 20));
  ctx->x[19] = guest_pointer(ctx, 0);
  FieldClass* f = field_of(ctx->x[19]);
  f->view_mode = f->requested_view_mode = 0;
  if (f->layers != 0) {
    for (ctx->x[20] = 0; static_cast<int64_t>(ctx->x[20]) < field_of(ctx->x[19])->layer_count; ++ctx->x[20]) {
      const uint64_t layer = field_of(ctx->x[19])->layers + ctx->x[20] * sizeof(FieldMapLayer);
      engine::call_game_free_at(frame, ctx, layer + offsetof(FieldMapLayer, cells));
      engine::call_game_free_at(frame, ctx, layer + offsetof(FieldMapLayer, byte_map));
      engine::call_game_free_at(frame, ctx, layer + offsetof(FieldMapLayer, floors));
    }
  }
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, layers));
  f = field_of(ctx->x[19]);
  f->layer_count = 0;
  f->map_no = 0;
  // LoadMap keeps one table pointer per chip image slot; each table there goes.
  if (f->chip_table != 0)
    for (uint64_t k = 0; k < 2; ++k) engine::call_game_free_at(frame, ctx, field_of(ctx->x[19])->chip_table + 8 * k);
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, chip_table));
  engine::call_game_free_at(frame, ctx, ctx->x[19] + offsetof(FieldClass, encounter_zones));
}
