// A party member's attack turn over fuzzed records: the battlers' states
// (HP, status words, hands, counter rates and names, the step and return
// bytes), the command ability, magic and fusion records, the member's cover
// chance and the turn's command record, stepped by the dispatcher until
// every turn it starts (counters, joint attacks, protectors) has ended. The
// library's action table sends the attack, the turn, the cover, the scan,
// the walk back and the end to their machines and every other id to the
// plain end of an action. Nothing may be read outside the records; every
// turn ends.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/game_fuzz.h"

namespace {

constexpr int kCommands = 8, kMagics = 16, kFusions = 4, kParty = 4, kEnemy = 5;
constexpr int kSteps = 400;
constexpr size_t kBattlerBytes = 22, kMemberBytes = 4, kCommandBytes = 7, kMagicBytes = 3, kFusionBytes = 11;
constexpr size_t kTurnBytes = 12;
constexpr size_t kInputSize = (kParty + 1) * kBattlerBytes + kParty * kMemberBytes + kCommands * kCommandBytes +
                              kMagics * kMagicBytes + kFusions * kFusionBytes + kTurnBytes;

void write_tables(int32_t* party_count) {
  uint16_t actions[34];
  for (uint16_t& a : actions) a = 58;  // the plain end of an action
  actions[1] = 71;                     // the attack
  actions[10] = 109;                   // the command turn
  actions[13] = 121;                   // cover
  actions[15] = 125;                   // scan
  actions[16] = 173;                   // the walk back
  actions[17] = 177;                   // the end of an action
  std::memcpy(guest_image.base + 0x318396, actions, sizeof actions);
  uint16_t kinds[13] = {};
  kinds[4] = 172;  // the given enemy; every other kind the given party battler
  std::memcpy(guest_image.base + 0x3184d0, kinds, sizeof kinds);
  const int32_t counter[2] = {1, 0};
  std::memcpy(guest_image.base + 0x6f650, counter, sizeof counter);
  const uint64_t flags = 0x0000000800000201ull;
  std::memcpy(guest_image.base + 0x6f720, &flags, sizeof flags);
  const uint64_t count = guest_addr(party_count);
  std::memcpy(guest_image.base + 0x45ca60, &count, sizeof count);
}

void battler(FuzzBytes& in, BattleClass& b, GameClass& g, KelObjCtrl* objects, int i) {
  BTLACT& a = b.act[i];
  a.in_use = 1;
  a.id = i;
  a.side = i < kEnemy ? 0 : 1;
  a.hp = in.s16();
  a.max_hp = 999;
  for (uint32_t& s : a.status) s = in.u32();
  const uint8_t bytes = in.u8();
  a.dual_wield = bytes & 1;
  a.flags[kBtlCharaModel] = (bytes >> 1) & 1;
  a.flags[kBtlActMoves] = (bytes >> 2) & 1;
  a.flags[kBtlActReturns] = (bytes >> 3) & 1;
  a.effect_flag = (bytes >> 4) & 1;
  int32_t* timers = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&a) + kBtlStatusTimers);
  timers[27] = in.s8();
  timers[41] = in.s8();
  timers[34] = in.s8();
  a.base_x = 300 + 12 * i;
  a.base_y = 200;
  a.object = guest_addr(&objects[i]);
  objects[i].position = objects[i].base_position = {static_cast<float>(a.base_x), 200.f, 0.f};
  if (i >= kEnemy) return;
  MEMBER_STATUS& m = g.members[i];
  m.id = static_cast<int8_t>(i);
  m.hand_attack[0] = in.u8();
  m.hand_attack[1] = in.u8();
  m.effect[kMemberCoverChance] = in.s8();
  guest_write<uint8_t>(guest_addr(&m) + kMemberFusionBlockFlags, 0);
  a.member = guest_addr(&m);
  // The command abilities: one, then the end.
  int32_t* abilities = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&a) + 692);
  abilities[0] = in.s8() % kCommands;
  abilities[1] = -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameFuzz* w = new GameFuzz(fuzz_engine_on_colour_image());
  if (size < kInputSize) return 0;
  FuzzEngine& e = *w->engine;
  w->begin();
  static int32_t party_count = kParty;
  write_tables(&party_count);
  GameClass* g = w->game;
  BattleClass& b = g->battle;
  FuzzBytes in{data};
  std::vector<KelObjCtrl> objects(kBattlers);
  std::vector<COMMANDABILITY_DATA> commands(kCommands);
  std::vector<MGC_DATA> magics(kMagics);
  std::vector<FUSION_DATA> fusions(kFusions);
  std::memset(static_cast<void*>(&b), 0, sizeof b);
  b.action_sequence = -1;
  b.script_context = -1;
  for (int32_t& a : b.acting) a = -1;
  for (int i = 0; i < kBattlers; ++i) b.act[i].id = i;
  b.schedule[0] = 2;
  b.message_time_unit = 16;
  for (int i = 0; i < kParty; ++i) battler(in, b, *g, objects.data(), i);
  battler(in, b, *g, objects.data(), kEnemy);
  for (COMMANDABILITY_DATA& c : commands) {
    c.param5 = in.u16();         // the blocking status
    c.param7 = in.u8();          // the target flags
    c.param8 = in.u16();         // the command flags
    c.param9 = in.u8();          // the command kind
    c.magic_category = in.u8();  // the item list
  }
  for (MGC_DATA& m : magics) {
    m.category = in.u8();
    m.use_flags = in.u8();
    m.param9 = in.u8();
  }
  for (FUSION_DATA& f : fusions) {
    f.magic = in.s16();
    f.rate = in.u8();
    for (FUSION_PART& p : f.part) {
      p.kind = in.u16();
      p.id = in.s16();
    }
  }
  g->command_ability_data = guest_addr(commands.data());
  g->command_ability_count = kCommands;
  g->mgc_table = guest_addr(magics.data());
  g->magic_count = kMagics;
  g->fusion_data = guest_addr(fusions.data());
  g->fusion_count = kFusions;
  BattleActionCommand& turn = action_command(&b.act[0]);
  turn.command = in.u8() % (kCommands + 2);
  turn.count = in.u8() % 3;
  turn.ids[0] = in.s16();
  turn.ids[1] = in.s16();
  turn.target_kinds[0] = in.u8() % 13;
  turn.target_kinds[1] = in.u8() % 13;
  turn.targets[0] = guest_addr(&b.act[in.u8() % kBattlers]);
  turn.targets[1] = guest_addr(&b.act[in.u8() % kBattlers]);
  command_input(&b.act[0]).command = in.u8() % (kCommands + 2);
  command_input(&b.act[0]).kind = in.u8() % 5;
  const uint64_t self = guest_addr(&b);
  e.call(BattleClass_SetStartAction, {self, guest_addr(&b.act[0]), 10, 0});
  bool acting = true;
  for (int step = 0; step < kSteps && acting; ++step) {
    e.call(BattleClass_RecalcActionSerial, {self});
    e.call(BattleClass_ChrActionExec, {self});
    b.wait_flags = 0;
    acting = false;
    for (int32_t a : b.acting) acting = acting || a >= 0;
  }
  if (acting) std::abort();  // a turn that never ends
  e.end();
  return 0;
}
