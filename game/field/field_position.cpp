// FieldPosition, the packed cell of the field: x in bits 0-7, y in 8-15,
// height 16-19, layer 20-23, turn count 24-27. Packing masks nothing.
#include "game/field/field_position.guest.h"

namespace {

// Packs a field cell into one 32-bit word by shift and OR, and reads each part back by shift and
// mask. Layer 1, x 5, y 7, height 2 and turn count 3 give 0x3120705; shifted right by 8 and masked
// with 0xff, that yields y 7. A part too large spills into its neighbour: x 256 sets the lowest
// bit of y.
uint32_t pack(uint32_t layer, uint32_t x, uint32_t y, uint32_t z, uint32_t turn) {
  return layer << 20 | x | y << 8 | z << 16 | turn << 24;
}

// Bits [shift, shift + width) of the packed position in w1.
void unpack(GuestContext* ctx, int shift, uint32_t mask) { guest_return_word(ctx, guest_uint(ctx, 1) >> shift & mask); }

}  // namespace

GUEST_NAMED(FieldClass_CompressPosition, "FieldClass::CompressPosition(int, int, int)") {
  guest_return_word(ctx, pack(guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), 0, 0));
}

GUEST_NAMED(FieldClass_CompressPosition_turns, "FieldClass::CompressPosition(int, int, int, int, int)") {
  guest_return_word(
      ctx, pack(guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), guest_uint(ctx, 4), guest_uint(ctx, 5)));
}

// The fourth argument is the turn count, not the height, which is packed as 0.
GUEST_FUNCTION(FieldClass_CompressPositionWithTurn, 0x3cc74c,
               "FieldClass::CompressPositionWithTurn(int, int, int, int)") {
  guest_return_word(ctx, pack(guest_uint(ctx, 1), guest_uint(ctx, 2), guest_uint(ctx, 3), 0, guest_uint(ctx, 4)));
}

GUEST_NAMED(FieldClass_CompressToCellX, "FieldClass::CompressToCellX(int)") { unpack(ctx, 0, 0xff); }
GUEST_NAMED(FieldClass_CompressToCellY, "FieldClass::CompressToCellY(int)") { unpack(ctx, 8, 0xff); }
GUEST_NAMED(FieldClass_CompressToCellZ, "FieldClass::CompressToCellZ(int)") { unpack(ctx, 16, 0xf); }
GUEST_NAMED(FieldClass_CompressToLayer, "FieldClass::CompressToLayer(int)") { unpack(ctx, 20, 0xf); }
// The mask drops bits 28-31, so a turn count of 16 reads back as 0.
GUEST_NAMED(FieldClass_CompressToTurnCount, "FieldClass::CompressToTurnCount(int)") { unpack(ctx, 24, 0xf); }
