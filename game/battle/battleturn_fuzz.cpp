// Party and enemy turns over fuzzed records: the battlers' states (HP,
// status words, hands, counter rates and names, the step and return bytes),
// the command ability, magic, item, fusion and enemy records, the members'
// cover chances, the bag's stock and the turns' command records. Battler 0
// attacks, battler 1 casts or uses an item, the enemy takes its turn; each
// turn is stepped by the dispatcher, with the results shown and committed
// between the steps as the schedule does, until every turn it starts
// (counters, joint attacks, protectors, effects) has ended. The library's
// action table sends the attack, the turn, the cast, the magic's use and
// effect, the cover, the scan, the walk back and the end to their machines
// and every other id to the plain end of an action. Nothing may be read
// outside the records; every turn ends. Input shorter than the layout is
// taken with zeros after it (the fields after the attack turn's mix their
// bytes into the records, so zeros leave them as set).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/battle/battle_actions.guest.h"
#include "game/battle/battle_class.h"
#include "game/battle/battle_results.guest.h"
#include "game/battle/turn_records.h"
#include "game/core/data/data_tables.h"
#include "game/core/state/member_status.h"
#include "game/core/top/game_class.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/game_fuzz.h"

namespace {

constexpr int kCommands = 8, kMagics = 16, kFusions = 4, kParty = 4, kEnemy = 5;
constexpr int kItems = 4, kEnemyRecords = 2, kStocked = 4;
constexpr int kCaster = 1, kMagicCommand = kCommands - 1, kMagicKind = 2;
constexpr int kSteps = 400;
constexpr size_t kBattlerBytes = 22, kMemberBytes = 4, kCommandBytes = 7, kMagicBytes = 3, kFusionBytes = 11;
constexpr size_t kTurnBytes = 12;
constexpr size_t kAttackBytes = (kParty + 1) * kBattlerBytes + kParty * kMemberBytes + kCommands * kCommandBytes +
                                kMagics * kMagicBytes + kFusions * kFusionBytes + kTurnBytes;
// Record bytes after the text pointers, mixed into the records.
constexpr size_t kMagicTail = sizeof(MGC_DATA) - 16, kItemTail = sizeof(ITEM_DATA) - 16;
constexpr size_t kEnemyTail = sizeof(ENEMY_DATA) - 8;
constexpr size_t kMoreBytes =
    kMagics * kMagicTail + kItems * kItemTail + kEnemyRecords * kEnemyTail + 4 * kStocked + 2 * kTurnBytes + 1;
constexpr size_t kInputSize = kAttackBytes + kMoreBytes;
const char kName[] = "Fuzz";

void write_tables(int32_t* party_count) {
  uint16_t actions[34];
  for (uint16_t& a : actions) a = 58;  // the plain end of an action
  actions[1] = 71;                     // the attack
  actions[kMagicKind] = 75;            // the cast
  actions[10] = 109;                   // the command turn
  actions[11] = 113;                   // the magic's use
  actions[12] = 117;                   // the magic's effect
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

// Mixes n input bytes into the record at p.
void mix(FuzzBytes& in, void* p, size_t n) {
  uint8_t* b = static_cast<uint8_t*>(p);
  for (size_t k = 0; k < n; ++k) b[k] ^= in.u8();
}

// Battler i's command record from 12 input bytes.
void command_record(FuzzBytes& in, BattleClass& b, int i) {
  BattleActionCommand& turn = action_command(&b.act[i]);
  turn.command = in.u8() % (kCommands + 2);
  turn.count = in.u8() % 3;
  turn.ids[0] = in.s16();
  turn.ids[1] = in.s16();
  turn.target_kinds[0] = in.u8() % 13;
  turn.target_kinds[1] = in.u8() % 13;
  turn.targets[0] = guest_addr(&b.act[in.u8() % kBattlers]);
  turn.targets[1] = guest_addr(&b.act[in.u8() % kBattlers]);
  command_input(&b.act[i]).command = in.u8() % (kCommands + 2);
  command_input(&b.act[i]).kind = in.u8() % 5;
}

bool anyone_acting(const BattleClass& b) {
  for (int32_t a : b.acting)
    if (a >= 0) return true;
  return false;
}

// Battler i's turn stepped as the schedule steps it (the results shown
// and committed first) until nothing acts and nothing is left to commit;
// false when it never ends.
bool run_turn(FuzzEngine& e, BattleClass& b, int i) {
  const uint64_t self = guest_addr(&b);
  if (b.act[i].in_use == 0) return true;
  e.call(BattleClass_SetStartAction, {self, guest_addr(&b.act[i]), 10, 0});
  for (int step = 0; step < kSteps; ++step) {
    b.wait_flags = 0;
    if ((e.call(BattleClass_DamageActionExec, {self}) & 0xff) != 0) continue;
    if (b.action_flags[4] != 0 && (e.call(BattleClass_ReflectionDamage, {self}) & 0xff) != 0) continue;
    if (!anyone_acting(b) && b.action_flags[0] == 0 && b.action_flags[4] == 0) return true;
    e.call(BattleClass_RecalcActionSerial, {self});
    e.call(BattleClass_ChrActionExec, {self});
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameFuzz* w = new GameFuzz(fuzz_engine_on_colour_image());
  if (size < kAttackBytes) return 0;
  std::vector<uint8_t> input(kInputSize, 0);
  std::memcpy(input.data(), data, size < kInputSize ? size : kInputSize);
  FuzzEngine& e = *w->engine;
  w->begin();
  static int32_t party_count = kParty;
  write_tables(&party_count);
  GameClass* g = w->game;
  BattleClass& b = g->battle;
  FuzzBytes in{input.data()};
  std::vector<KelObjCtrl> objects(kBattlers);
  std::vector<COMMANDABILITY_DATA> commands(kCommands);
  std::vector<MGC_DATA> magics(kMagics);
  std::vector<FUSION_DATA> fusions(kFusions);
  std::vector<ENEMY_DATA> enemies(kEnemyRecords);
  std::vector<int32_t> stock(kItemCount, 0);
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
  command_record(in, b, 0);
  // The magic turn's, the item's and the enemy's records.
  for (MGC_DATA& m : magics) {
    m.name = guest_addr(kName);
    mix(in, reinterpret_cast<uint8_t*>(&m) + 16, kMagicTail);
  }
  for (int k = 0; k < kItems; ++k) {
    g->items[k].name = guest_addr(kName);
    mix(in, reinterpret_cast<uint8_t*>(&g->items[k]) + 16, kItemTail);
  }
  for (ENEMY_DATA& r : enemies) {
    r.name = guest_addr(kName);
    mix(in, reinterpret_cast<uint8_t*>(&r) + 8, kEnemyTail);
  }
  g->enemy_data = guest_addr(enemies.data());
  g->enemy_count = kEnemyRecords;
  for (int k = 0; k < kStocked; ++k) stock[static_cast<size_t>(k)] = static_cast<int32_t>(in.u32() % 4);
  g->bag_counts = guest_addr(stock.data());
  b.act[kEnemy].unit_no = in.u8() % (kEnemyRecords + 1);
  command_record(in, b, kCaster);
  command_record(in, b, kEnemy);
  // The caster's command casts: its ability pushes the cast.
  commands[kMagicCommand].param9 = kMagicKind;
  action_command(&b.act[kCaster]).command = kMagicCommand;
  action_command(&b.act[kCaster]).kind = command_input(&b.act[kCaster]).kind;
  for (int i : {0, kCaster, kEnemy})
    if (!run_turn(e, b, i)) std::abort();  // a turn that never ends
  e.end();
  return 0;
}
