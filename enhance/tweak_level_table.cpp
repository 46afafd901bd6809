// The extended level table both games' level-cap hooks build.
#include "enhance/tweak_level_table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kEntry = 9;

void entry_put(uint8_t* table, int index, const TweakLevelEntry& e) {
  // Skips the two-byte count: index 98, level 99, fills bytes 884 to 892, the last of the game's
  // 893.
  uint8_t* p = table + 2 + kEntry * index;
  const uint32_t exp = static_cast<uint32_t>(e.exp);
  const uint8_t bytes[kEntry] = {
      static_cast<uint8_t>(e.hp >> 8), static_cast<uint8_t>(e.hp),     static_cast<uint8_t>(e.mp >> 8),
      static_cast<uint8_t>(e.mp),      static_cast<uint8_t>(e.stat),   static_cast<uint8_t>(exp >> 24),
      static_cast<uint8_t>(exp >> 16), static_cast<uint8_t>(exp >> 8), static_cast<uint8_t>(exp)};
  std::memcpy(p, bytes, kEntry);
}

// Level 99's value continued A levels at the rate from level 90, within 1..top.
int32_t continued(int32_t at99, int32_t at90, int a, int32_t top) {
  // Multiplied before dividing, so the fraction is lost only once: a gain of 10 over the nine
  // levels gives 10 at a = 9, where dividing first would give 9.
  const int64_t v = at99 + (static_cast<int64_t>(at99) - at90) * a / 9;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 1, top));
}

}  // namespace

TweakLevelEntry tweak_level_entry(const uint8_t* table, int index) {
  const uint8_t* p = table + 2 + kEntry * index;
  // The int16_t casts bring back the sign, and p[5] is made unsigned before its shift by 24 so
  // that a byte of 0x80 or more does not overflow int.
  return {static_cast<int16_t>(p[0] << 8 | p[1]), static_cast<int16_t>(p[2] << 8 | p[3]), p[4],
          static_cast<int64_t>(static_cast<uint32_t>(p[5]) << 24 | p[6] << 16 | p[7] << 8 | p[8])};
}

void tweak_level_table_build(uint8_t* dst, const uint8_t* src) {
  std::memset(dst, 0, kLevelTableExtBytes);
  std::memcpy(dst, src, kLevelTableBytes);
  const TweakLevelEntry l89 = tweak_level_entry(src, 88), l90 = tweak_level_entry(src, 89),
                        l98 = tweak_level_entry(src, 97), l99 = tweak_level_entry(src, 98);
  const int64_t step = l99.exp - l98.exp;
  // How much the EXP step itself grew over the nine levels from 90 to 99; each further level adds
  // a ninth of it.
  const int64_t growth = step - (l90.exp - l89.exp);
  int64_t exp = l99.exp;
  for (int a = 1; a <= kLevelTableExtLevels - kLevelTableLevels; ++a) {
    // Summed in 64 bits, so the value can pass the ceiling before it is cut to it.
    exp = std::min<int64_t>(exp + step + a * growth / 9, 2147483647);
    entry_put(dst, kLevelTableLevels - 1 + a,
              {continued(l99.hp, l90.hp, a, 32767), continued(l99.mp, l90.mp, a, 32767),
               continued(l99.stat, l90.stat, a, 255), exp});
  }
}
