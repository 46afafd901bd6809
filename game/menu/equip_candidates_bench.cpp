// The optimum of a member who may hold a weapon in each hand, over a bag
// holding every one of the 639 item ids once, all of them equipment of the
// 22 slotted kinds (every seventh two-handed): seven candidate lists of 640
// slots each (the strongest weapon is two-handed, so the pair is tried),
// the three-pass sort of each and the member rebuilds. Given
// per call (per_call, in seconds: 1u is 1 us).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "game/core/data/data_tables.h"
#include "game/core/state/items.guest.h"
#include "game/core/state/job_status.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_class.h"
#include "game/menu/equip_candidates.guest.h"
#include "runtime/game_object.h"
#include "support/guest_context.h"
#include "support/synthetic_image.h"

namespace {

constexpr uint64_t kKindRules = 0x319ee7, kHandSortFlags = 0x45cbb0;
constexpr std::array<uint8_t, 23> kRules = {71, 71, 71, 71,  71,  71,  71,  71,  71,  71,  71, 71,
                                            71, 71, 0,  148, 109, 112, 112, 112, 170, 170, 170};
constexpr int16_t kDualWieldAbility = 2;
constexpr int32_t kStrongest = 7;  // a two-handed weapon

class Optimum {
 public:
  Optimum() {
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    std::memset(static_cast<void*>(game.get()), 0, sizeof(GameClass));
    app.game = guest_addr(game.get());
    image.write<uint64_t>(kGameClassPointer, guest_addr(&app));
    image.write(kKindRules, kRules);
    image.write<uint64_t>(kHandSortFlags, guest_addr(hand_flags.data()));
    jobs[0].equip_kinds = 0x7fffff;
    game->job_table = guest_addr(jobs.data());
    game->job_count = static_cast<int32_t>(jobs.size());
    passives[kDualWieldAbility].rule = 4;
    game->passive_ability_data = guest_addr(passives.data());
    game->passive_ability_count = static_cast<int32_t>(passives.size());
    call(GameClass_SetUseItemBagNo, {game_addr(), 0});
    for (int32_t id = 1; id < 640; ++id) {
      ITEM_DATA& it = game->items[id];
      int kind = id % 22 + 1;
      if (kind >= 15) kind += 1;  // no kind 15
      it.kind = static_cast<uint8_t>(kind);
      it.equip_flags = id % 7 == 0 ? 1 : 0;
      for (int k = 0; k < 4; ++k) it.power[k] = static_cast<uint16_t>((id * (37 + 11 * k)) % 255);
      game->item_count[0][id] = 1;
      game->item_list[0][id - 1] = id;
    }
    game->items[kStrongest].power[0] = 255;  // the plain fill's pick: the pair must beat it
    MEMBER_STATUS& m = game->members[3];
    m.id = 3;
    m.innate_count = 1;
    m.innate[0] = kDualWieldAbility;
    m.job_stat[0] = 100;
    call(GameClass_SetMemberEquipStatus_member, {game_addr(), guest_addr(&m)});
  }
  ~Optimum() { image.write<uint64_t>(kGameClassPointer, 0); }

  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) {
    int n = 0;
    for (uint64_t a : args) ctx->x[n++] = a;
    fn(ctx, 0);
    return ctx->x[0];
  }
  uint64_t game_addr() { return guest_addr(game.get()); }
  bool strongest() {
    return (call(MenuClass_SetEquipStrong, {guest_addr(&game->menu), guest_addr(&game->members[3])}) & 0xff) != 0;
  }

  SyntheticImage image;
  ScopedGuestContext ctx{ScopedGuestContext::kCurrent};
  App app{};
  std::unique_ptr<GameClass> game = std::make_unique<GameClass>();
  std::vector<JOB_DATA> jobs = std::vector<JOB_DATA>(1);
  std::vector<PASSIVEABILITY_DATA> passives = std::vector<PASSIVEABILITY_DATA>(4);
  std::array<int32_t, 2> hand_flags{0, 0};
};

void BM_EquipStrongDualWield(benchmark::State& state) {
  Optimum o;
  const MEMBER_STATUS& m = o.game->members[3];
  if (!o.strongest() || m.rule_flags != 4 || m.equip[0] == 0 || m.equip[1] == 0 || m.equip[0] == kStrongest)
    state.SkipWithError("the optimum did not keep a pair");
  for (auto _ : state) benchmark::DoNotOptimize(o.strongest());
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EquipStrongDualWield);

}  // namespace
