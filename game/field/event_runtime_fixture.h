// The event runtime's tests: map and common events read into the field's
// event tables as LoadMap leaves them (line copies in tracked game blocks,
// a stack of 10 records and a wait row per event), the image's event
// tables, and a record of the commands MoveScript runs, taken at its entry
// hook, which may also skip chosen commands.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "game/field/chara_move_fixture.h"
#include "game/field/event_appear.guest.h"
#include "game/field/event_queries.guest.h"
#include "game/field/event_runtime.guest.h"
#include "game/field/event_tables.guest.h"
#include "game/field/event_waits.guest.h"
#include "game/field/field_events_fixture.h"
#include "game/field/field_images.guest.h"
#include "game/field/field_triggers.guest.h"
#include "game/field/script_interpreter.guest.h"
#include "runtime/guest_hooks.h"
#include "support/event_builder.h"
#include "support/field_image.h"

namespace field_test {

// One command that MoveScript ran (or was asked to run): the script event,
// its line and the opcode.
struct RanCommand {
  int32_t script, line, opcode;
  bool operator==(const RanCommand&) const = default;
};

class EventRuntimeTest : public CharaMoveTest {
 protected:
  static constexpr uint64_t kMoveScript = 0x3d292c;

  void SetUp() override {
    CharaMoveTest::SetUp();
    build_map({{"........", "........", "........", "........"}, {"........", "........", "........", "........"}});
    tables_.install(image());
    // Scripts run in the field's main mode: a request of one of its own
    // sub-steps is no scene change.
    field().mode = field().next_mode = 0x20000;
    image().write<uint64_t>(0x45cb38, guest_addr(variable_sizes_));
    image().write<uint64_t>(0x45cb30, guest_addr(flag_sizes_));
    current_ = this;
    saved_hook_ = guest_hook_slots[static_cast<int>(GuestHook::kEnhGame)].load();
    guest_hook_install(GuestHook::kEnhGame, &record_command);
  }
  void TearDown() override {
    guest_hook_install(GuestHook::kEnhGame, saved_hook_);
    current_ = nullptr;
    CharaMoveTest::TearDown();
  }

  // The map's events and the common events after them.
  void events(const std::vector<mapdata::Event>& map, const std::vector<mapdata::Event>& common = {}) {
    load_field_events([this](GuestFn fn, const std::vector<uint64_t>& x) { return call_with(fn, x); }, field_addr(),
                      map, common);
  }
  int32_t total() const { return game_const().field.event_count + game_const().field.common_event_count; }

  FieldEventInfo& record(int32_t event, int32_t slot) {
    const uint64_t stack = guest_read<uint64_t>(field().event_stacks + 8 * static_cast<uint64_t>(event));
    return *guest_ptr<FieldEventInfo>(guest_read<uint64_t>(stack + 8 * static_cast<uint64_t>(slot)));
  }
  int32_t depth(int32_t event) { return guest_read<int32_t>(field().stack_depths + 4 * static_cast<uint64_t>(event)); }
  int32_t wait_kind(int32_t event) {
    return guest_read<int32_t>(guest_read<uint64_t>(field().wait_records + 8 * static_cast<uint64_t>(event)) + 4);
  }
  uint64_t line_at(int32_t event, int32_t line) {
    const uint64_t table = guest_read<uint64_t>(field().event_lines + 8 * static_cast<uint64_t>(event));
    return guest_read<uint64_t>(table + 8 * static_cast<uint64_t>(line));
  }
  void push(int32_t event, int32_t step, int32_t parallel, int32_t script, int32_t line) {
    on_field(FieldClass_PushEventInfo, {arg(event), arg(step), arg(parallel), arg(script), arg(line)});
  }
  void step() { on_field(FieldClass_MoveEvent); }
  bool move(int32_t event, bool flag) {
    return (on_field(FieldClass_MoveEvent_event, {arg(event), flag ? 1u : 0u}) & 0xff) != 0;
  }
  void queue(int32_t type, int32_t value) { on_field(FieldClass_AddTrigger, {arg(type), arg(value)}); }
  void clear_triggers() { field().trigger_count = 0; }
  // The queued triggers as (type, value), first to last.
  std::vector<std::pair<int32_t, int32_t>> triggers() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < field().trigger_count; ++i)
      out.emplace_back(field().triggers[i].type, field().triggers[i].value);
    return out;
  }
  std::vector<RanCommand> take_ran() { return std::exchange(ran_, {}); }

  // Commands the entry hook skips: whether the one (script, line) is skipped.
  std::function<bool(const RanCommand&)> skip;
  // Runs at the entry hook before the command (the hook's guest context).
  std::function<void(const RanCommand&)> before;

 private:
  const GameClass& game_const() const { return const_cast<EventRuntimeTest*>(this)->game(); }

  static int record_command(GuestContext* ctx, uint64_t site) {
    EventRuntimeTest* t = current_;
    if (t == nullptr || site != kMoveScript) return 0;
    const FieldEventRegistry* r = guest_ptr<FieldEventRegistry>(ctx->x[2]);
    const RanCommand c{r->script, r->line, guest_read<uint8_t>(ctx->x[1])};
    t->ran_.push_back(c);
    if (t->before) t->before(c);
    return t->skip && t->skip(c) ? 1 : 0;
  }

  static inline EventRuntimeTest* current_ = nullptr;
  GuestHookFn saved_hook_ = nullptr;
  fieldimage::FieldImage tables_;
  std::vector<RanCommand> ran_;
  uint32_t flag_sizes_[5] = {4, 3, 16, 16, 1};
  uint32_t variable_sizes_[5] = {128, 32, 80, 24, 8};
};

}  // namespace field_test
