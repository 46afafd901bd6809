// The level cap and HP/MP limits the game's rules read in place of their own
// fixed ones. The enhancement layer binds its settings at start-up; each read
// follows the bound values, so a change of the setting shows at the next call.
// Unbound, the game's own limits hold: level index 98, HP 9999, MP 999.
#pragma once

#include <cstdint>

struct RuleLimitsSource {
  const int32_t* highest_level_index;
  const int32_t* hp_limit;
  const int32_t* mp_limit;
};

// Binds the three values (null pointers for the defaults). Start-up, main
// thread; tests bind their own.
void rule_limits_bind(const RuleLimitsSource& source);

int32_t rule_highest_level_index();
int32_t rule_hp_limit();
int32_t rule_mp_limit();

// A level table the host made longer than its count word says (the level-cap
// setting's extended table keeps the game's count): its address and the
// entries it holds. Binding another forgets the previous; 0 forgets it.
void rule_level_table_extension_set(uint64_t table, int32_t entries);
// The entries of `table` when it is that table, else 0.
int32_t rule_level_table_extension(uint64_t table);
