// The battle scene's tests: the battlers' fixture with the system messages
// the widgets take ("m<n>" for message n), the battle-script file served
// from the storage folder (or none), the phase table of the game library in
// the image, and the enhancement hooks reset after each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/battle/battle_scene.guest.h"
#include "game/battle/battlers_fixture.h"
#include "game/core/top/game_strings.guest.h"
#include "game/ui/menu_item.h"
#include "runtime/guest_hooks.h"
#include "support/bscript_builder.h"
#include "support/test_files.h"

class BattleSceneTest : public BattlersTest {
 public:
  static constexpr uint64_t kPhaseTable = 0x3180e8;
  // The handlers' entries, phases 0-5: set-up, entry, main, item result, end, pause.
  static constexpr std::array<uint8_t, 6> kPhaseEntries{0, 9, 18, 39, 3, 65};
  // The phase table (also for other fixtures that step the battle scene).
  static void write_phase_table(SyntheticImage& image) { image.write(kPhaseTable, kPhaseEntries); }

 protected:
  void SetUp() override {
    BattlersTest::SetUp();
    use_messages(503);
    write_phase_table(image());
    call(BufferControl_Set, {script_buffer(), text("btlscript.bin")});
  }
  void TearDown() override {
    guest_hook_install(GuestHook::kEnhLayout, nullptr);
    guest_hook_install(GuestHook::kEnhText, nullptr);
    call(BufferControl_Init, {script_buffer()});
    BattlersTest::TearDown();
  }

  // The system message table of `count` entries, entry n "m<n>".
  void use_messages(int32_t count) {
    texts_.clear();
    messages_.clear();
    for (int32_t n = 0; n < count; ++n) texts_.push_back("m" + std::to_string(n));
    for (const std::string& s : texts_) messages_.push_back(guest_addr(s.c_str()));
    game().system_messages.entries = guest_addr(messages_.data());
    game().system_messages.count = count;
  }
  uint64_t script_buffer() { return at(game().battle_script_buffer); }
  void use_script(const bscript::File& f) { use_script_bytes(f.str()); }
  void use_script_bytes(const std::string& bytes) { write_file(storage_path("btlscript.bin"), bytes); }

  void scene_init() { call(BattleClass_BattleSceneInit, {self()}); }
  void scene_end() { call(BattleClass_BattleSceneEnd, {self()}); }

  static std::string caption(uint64_t item) {
    const MenuItem* m = guest_ptr<MenuItem>(item);
    return m->text != 0 ? std::string(guest_ptr<const char>(m->text)) : std::string("(none)");
  }

  std::vector<std::string> texts_;
  std::vector<uint64_t> messages_;
};
