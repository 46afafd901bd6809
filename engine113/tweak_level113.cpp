// The level cap on 1.1.3 at single Thumb instructions of the player's
// library: the level read as a signed byte, the fixed HP and MP limits of
// the literal pools, the level loops, the highest-level tests and the level
// table extended at boot.
//
// Bad input (the master data and the save): the table is extended only when
// its pointer is set, its count is 99 and its 893 bytes lie in guest memory;
// a pointer that is already the extended block is left alone (a rebuild in
// place would read what it writes). The loops walk past entry 98 only on the
// extended block. AddExp's party and slot index only their tables.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine113/game_start113.h"
#include "engine113/hooks.h"
#include "engine113/log113.h"
#include "engine113/tweak_game113.h"
#include "engine113/tweak_rules113.h"
#include "enhance/tweak_level_table.h"
#include "enhance/tweak_logs.h"
#include "enhance/tweak_state.h"

using namespace tweak113;

namespace {

constexpr uint32_t kLevelIndexSites[] = {0x8DD16, 0xB3ACA, 0xB4A1C, 0xB989C, 0xB9C08, 0xBA1BA, 0xC40D0, 0xC40E4,
                                         0xC481E, 0xC5FC8, 0xC60D0, 0xC6DC0, 0xC6E10, 0xC6FAC, 0xDD280, 0xC1B66};
constexpr uint32_t kLoopSites[] = {0xC2532, 0xC44CA, 0xC6080};
constexpr uint32_t kCapSites[] = {0xBF5D2, 0xC614A, 0xC6178, 0xC6E14, 0xC40E0};
constexpr uint32_t kCeilingSites[] = {0x958D6, 0x958E6, 0x958F6, 0x958FE, 0xB7DEE, 0xB7E00, 0xB98F0, 0xB9902, 0xC26CC,
                                      0xC26DC, 0xC4FD0, 0xC4FDC, 0xDD0C2, 0xDD11C, 0xDD826, 0xDD86A, 0xDD88A};
constexpr uint32_t kLoadSites[] = {0xCCFC0, 0xCCFD4};
// BattleClass::SetMagicDamage's restore effects: the target's maximum counts.
constexpr uint32_t kRestoreSites[] = {0x958D6, 0x958E6, 0x958F6, 0x958FE};
constexpr uint32_t kBootSite = 0xBF5D2, kTopIndexSite = 0xC614A, kAddExpSite = 0xC6178, kTopTestSite = 0xC6E14,
                   kSetLvSite = 0xC40E0;
// Where the highest-level test goes on: level below the cap, and cap reached.
constexpr uint32_t kTopTestBelow = 0xC6E1A, kTopTestReached = 0xC7024;
constexpr int kEntry = 9;

uint32_t g_block = 0;  // the extended table in the host data area

uint16_t instruction_at(uint32_t address) { return guest_load_113<uint16_t>(address, "level hook"); }
// The mask drops the nine register bits, so any choice of registers matches.
bool is_ldrsb(uint16_t ins) { return (ins & 0xFE00) == 0x5600; }
// A shift of 24 sits at bit 6: 0x1000 + (24 << 6) = 0x1600, and the low six bits are the two
// registers.
bool is_asrs24(uint16_t ins) { return ins >= 0x1600 && ins <= 0x163F; }
bool is_ldr_literal(uint16_t ins) { return (ins & 0xF800) == 0x4800; }

// Built byte by byte because the table is big-endian and its 9-byte entries leave the EXP words
// unaligned.
uint32_t be32(uint32_t address) {
  const auto* p = static_cast<const uint8_t*>(guest_span_113(address, 4, "level table"));
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Runs at the boot site, where r6 holds the GameClass instance. Any failed check leaves the game
// on its own table.
void extend_table(GuestContext113* ctx) {
  const uint32_t game = ctx->r[6];
  if (game == 0) return;
  const uint32_t table = at<uint32_t>(game, kLevelTable);
  if (table == 0 || (g_block != 0 && table == g_block)) return;
  if (!guest_range_ok_113(table, kLevelTableBytes)) return;
  const auto* src = static_cast<const uint8_t*>(guest_span_113(table, kLevelTableBytes, "level table"));
  if ((src[0] << 8 | src[1]) != kLevelTableLevels) return;
  uint8_t copy[kLevelTableBytes];
  // The build reads from this copy, so its source cannot overlap the block it writes.
  std::memcpy(copy, src, sizeof copy);
  // Allocated once; a later boot that brings a fresh game table fills the same block again.
  if (g_block == 0) g_block = guest_host_data_alloc(kLevelTableExtBytes, 4);
  auto* block = static_cast<uint8_t*>(guest_span_113(g_block, kLevelTableExtBytes, "level table"));
  tweak_level_table_build(block, copy);
  // The game gets the new pointer only after the block is complete.
  put<uint32_t>(game, kLevelTable, g_block);
  const TweakLevelEntry top = tweak_level_entry(block, kLevelTableExtLevels - 1);
  log_printf_113("level: table extended to LV%d (LV%d: EXP %u), cap LV%d\n", kLevelTableExtLevels, kLevelTableExtLevels,
                 static_cast<uint32_t>(top.exp), g_tweak.level_cap);
}

// Raises the EXP limit in r1 to what the member already has, so a member above the cap's threshold
// is not cut back: with a threshold of 1000 and 1500 EXP, r1 becomes 1500. The slot comes from the
// game's stack at sp + 8.
void add_exp(GuestContext113* ctx) {
  const uint32_t game = ctx->r[4];
  if (game == 0) return;
  const int32_t party = at<int32_t>(game, kPartySet);
  const int32_t slot = guest_load_113<int32_t>(ctx->r[13] + 8, "level hook");
  if (party < 0 || party >= kParties || slot < 0 || slot >= kPartySlots) return;
  // Each party has eight 4-byte ids, hence 32 bytes a party: party 1, slot 2 is 40 bytes into the
  // ids.
  const int32_t member =
      at<int32_t>(game, kPartyIds + 32 * static_cast<uint32_t>(party) + 4 * static_cast<uint32_t>(slot));
  if (member < 0 || member >= kMemberIds) return;
  const int32_t exp = at<int32_t>(game, kMembers + kMemberSize * static_cast<uint32_t>(member) + kMemberExp);
  const int32_t ceiling = reg(ctx, 1);
  if (exp > ceiling) ctx->r[1] = static_cast<uint32_t>(exp);
  if (tweak_log_on(TweakLog::kLevel))
    log_printf_113("level: AddExp member %d exp %d -> %d (threshold LV%d %d)\n", member, exp, reg(ctx, 5),
                   g_tweak.level_cap, ceiling);
}

enum class Form { kLevel, kCeiling, kLoad };

// Hooks the site only when the caller found the expected instruction there; otherwise the game's
// code stays and the log shows what was found. The offset is also the value that the handler
// receives.
void hook_checked(uint32_t offset, bool ok, JitHookFn fn, const char* name, Form form) {
  const uint32_t address = kLibrary + offset;
  if (ok) {
    jit_hook_replace(address, fn, offset, name);
    return;
  }
  const unsigned ins = instruction_at(address);
  switch (form) {
    case Form::kLevel:
      log_printf_113("level: %#x is not ldrsb / asrs #24 (%04x), not hooked\n", offset, ins);
      break;
    case Form::kCeiling:
      log_printf_113("hp cap: %#x is not ldr rt, [pc] (%04x), not hooked\n", offset, ins);
      break;
    case Form::kLoad:
      log_printf_113("hp cap: %#x is not ldrsb (%04x), not hooked\n", offset, ins);
      break;
  }
}

bool contains(const uint32_t* begin, const uint32_t* end, uint32_t site) { return std::find(begin, end, site) != end; }

}  // namespace

// Does the instruction's work without the sign: a level byte of 200 gives 200, where ldrsb or asrs
// #24 would give -56. Registers are decoded from the instruction, so one handler serves all these
// sites.
int tweak113_level_index(GuestContext113* ctx, uint32_t address, uint64_t) {
  const uint16_t ins = instruction_at(address);
  if (is_ldrsb(ins)) {
    const uint32_t rn = ctx->r[(ins >> 3) & 7], rm = ctx->r[(ins >> 6) & 7];
    ctx->r[ins & 7] = guest_load_113<uint8_t>(rn + rm, "level hook");
  } else if (ins >= 0x1000 && ins <= 0x17FF) {
    const uint32_t n = (ins >> 6) & 31;  // 0 encodes a shift by 32
    ctx->r[ins & 7] = n == 0 ? 0 : ctx->r[(ins >> 3) & 7] >> n;
  } else {
    return kJitHookRunOriginal;
  }
  // The 16-bit instruction has been carried out here, so execution goes on behind it.
  ctx->r[15] = address + 2;
  return kJitHookContinue;
}

// Works out the level before the game's loop does and leaves it in the loop's register. EXP,
// GameClass and result are in r4, r6, r5 at 0xC2532, in r6, r5, r4 at 0xC44CA, and in r6, r4, r5
// at 0xC6080.
int tweak113_level_loop(GuestContext113* ctx, uint32_t, uint64_t value) {
  const int32_t cap = g_tweak.level_cap;
  if (cap == 99) return kJitHookRunOriginal;
  const uint32_t site = static_cast<uint32_t>(value);
  const int32_t total = reg(ctx, site == 0xC2532 ? 4 : 6);
  const uint32_t game = ctx->r[site == 0xC2532 ? 6 : site == 0xC44CA ? 5 : 4];
  if (game == 0) return kJitHookRunOriginal;
  const uint32_t table = at<uint32_t>(game, kLevelTable);
  if (table == 0) return kJitHookRunOriginal;
  // With a cap of 120 the last entry is 119 on the extended table, but 98 on the game's own, which
  // ends there.
  const int32_t last = table == g_block ? cap - 1 : std::min(cap - 1, kLevelTableLevels - 1);
  int32_t level = 1;
  for (int32_t k = 1; cap >= 2 && k <= last; ++k) {
    // Entry k holds the EXP needed for level k + 1: if entries 1 and 2 are reached and 3 is not,
    // the level is 3. The 64-bit comparison keeps a negative total below every threshold and large
    // unsigned thresholds positive.
    if (static_cast<int64_t>(total) < static_cast<int64_t>(be32(table + kEntry * static_cast<uint32_t>(k) + 7))) break;
    level = k + 1;
  }
  ctx->r[site == 0xC44CA ? 4 : 5] = static_cast<uint32_t>(level);
  return kJitHookRunOriginal;
}

int tweak113_level_cap(GuestContext113* ctx, uint32_t, uint64_t value) {
  const int32_t cap = g_tweak.level_cap;
  switch (static_cast<uint32_t>(value)) {
    case kBootSite:
      extend_table(ctx);
      break;
    case kTopIndexSite:
      // Table indexes start at 0, so a cap of 50 has top index 49.
      if (cap != 99) ctx->r[0] = static_cast<uint32_t>(cap - 1);
      break;
    case kAddExpSite:
      add_exp(ctx);
      break;
    case kTopTestSite:
      if (cap == 99) break;
      // The game's own test is skipped by choosing its branch here. With a cap of 50, level 49
      // goes below and 50 counts as reached.
      ctx->r[15] = kLibrary + (reg(ctx, 1) < cap ? kTopTestBelow : kTopTestReached);
      return kJitHookContinue;
    case kSetLvSite:
      // With a cap of 120, a value of 119 stays and 120 or more becomes 119.
      if (cap > 99 && reg(ctx, 0) >= cap) ctx->r[0] = static_cast<uint32_t>(cap - 1);
      break;
    default:
      break;
  }
  return kJitHookRunOriginal;
}

int tweak113_hp_ceiling(GuestContext113* ctx, uint32_t address, uint64_t value) {
  if (g_tweak.level_cap == 99) return kJitHookRunOriginal;
  const uint16_t ins = instruction_at(address);
  if (!is_ldr_literal(ins)) return kJitHookRunOriginal;
  // Thumb takes the pc as the instruction's address + 4, rounded down to a word. At 0x958D6 with
  // an immediate of 3, the literal is at 0x958D4 + 4 + 12 = 0x958E4.
  const int32_t literal = guest_load_113<int32_t>((address & ~3u) + 4 + 4 * (ins & 0xFFu), "hp cap");
  int32_t v = literal;
  if (literal == 9999) v = g_tweak.hp_limit;
  if (literal == 9998) v = g_tweak.hp_limit - 1;
  if (literal == 999) v = g_tweak.mp_limit;
  if (literal == 998) v = g_tweak.mp_limit - 1;
  // At the restore sites the target's own maximum replaces the configured limit, and the literal
  // is the least it can be: 9999 with a maximum of 12000 gives 12000, with 5000 it stays 9999. A
  // null target keeps the literal.
  if (contains(std::begin(kRestoreSites), std::end(kRestoreSites), static_cast<uint32_t>(value))) {
    const uint32_t target = guest_load_113<uint32_t>(ctx->r[13] + 0x14, "hp cap");
    v = literal;
    if (target != 0) v = std::max(literal, at<int32_t>(target, literal == 999 ? kMaxMp : kMaxHp));
  }
  ctx->r[(ins >> 8) & 7] = static_cast<uint32_t>(v);
  ctx->r[15] = address + 2;
  return kJitHookContinue;
}

void tweak_install_level_hooks() {
  for (const uint32_t site : kLevelIndexSites) {
    const uint16_t ins = instruction_at(kLibrary + site);
    hook_checked(site, is_ldrsb(ins) || is_asrs24(ins), tweak113_level_index, "level index (unsigned)", Form::kLevel);
  }
  for (const uint32_t site : kLoopSites)
    jit_hook_replace(kLibrary + site, tweak113_level_loop, site, "level loop (cap)");
  for (const uint32_t site : kCapSites) jit_hook_replace(kLibrary + site, tweak113_level_cap, site, "level cap");
  for (const uint32_t site : kCeilingSites)
    hook_checked(site, is_ldr_literal(instruction_at(kLibrary + site)), tweak113_hp_ceiling, "HP / MP ceiling",
                 Form::kCeiling);
  for (const uint32_t site : kLoadSites)
    hook_checked(site, is_ldrsb(instruction_at(kLibrary + site)), tweak113_level_index, "HP / MP load (unsigned)",
                 Form::kLoad);
}

#if TRX_TEST_HOOKS
uint32_t tweak113_level_block() { return g_block; }
// Forgetting the block makes the next extension allocate a new one.
void tweak113_level_reset_for_tests() { g_block = 0; }
#endif
