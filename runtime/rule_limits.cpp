/*
 * Answers the level, HP and MP limits by reading through bound pointers at each call, with fixed
 * fallbacks while a pointer is null. The bound integers must stay alive while bound. A separate
 * pair remembers one level table's address and its extension count.
 */
#include "runtime/rule_limits.h"

#include <atomic>

namespace {

std::atomic<const int32_t*> g_level_index{nullptr};
std::atomic<const int32_t*> g_hp{nullptr};
std::atomic<const int32_t*> g_mp{nullptr};
// Main thread: set at the master data's load, read by the level rules.
uint64_t g_extended_table = 0;
int32_t g_extended_entries = 0;

int32_t read_or(const std::atomic<const int32_t*>& p, int32_t fallback) {
  const int32_t* v = p.load(std::memory_order_relaxed);
  return v != nullptr ? *v : fallback;
}

}  // namespace

void rule_limits_bind(const RuleLimitsSource& source) {
  g_level_index.store(source.highest_level_index, std::memory_order_relaxed);
  g_hp.store(source.hp_limit, std::memory_order_relaxed);
  g_mp.store(source.mp_limit, std::memory_order_relaxed);
}

int32_t rule_highest_level_index() { return read_or(g_level_index, 98); }
int32_t rule_hp_limit() { return read_or(g_hp, 9999); }
int32_t rule_mp_limit() { return read_or(g_mp, 999); }

void rule_level_table_extension_set(uint64_t table, int32_t entries) {
  g_extended_table = table;
  // A null table or a count of 0 or less is stored as 0, so an entries value of -3 reads back as
  // no extension.
  g_extended_entries = table != 0 && entries > 0 ? entries : 0;
}

int32_t rule_level_table_extension(uint64_t table) {
  return table != 0 && table == g_extended_table ? g_extended_entries : 0;
}
