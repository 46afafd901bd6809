// The field's chara tests on the game object: a system data record with the
// chara bytes set, the player chara pointer on record 0, every record free,
// and the guest's draws answered from a queue when a test gives one.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>

#include "game/field/field_chara.h"
#include "runtime/libc_time.h"
#include "support/chara_system_bytes.h"
#include "support/game_object_fixture.h"

namespace field_test {

// Every record free, record 0 the player.
inline void free_charas(FieldClass& f) {
  for (int32_t n = 0; n < kFieldCharas; ++n) {
    FieldChara& c = f.charas[n];
    c.event_id = -1;
    c.image_slot = -1;
    c.event_index = -1;
    c.event_action_id = -1;
    c.slot = n;
    c.anime_type = 1;
  }
  f.player_chara = guest_addr(&f.charas[0]);
  f.player_anime = guest_addr(&f.chara_anime[0]);
}

// The guest's draws of rand answered from a queue while one is given.
class DrawQueue {
 public:
  void install() {
    draws_.clear();
    g_draws = &draws_;
    libc_set_rand_hook(&answer_draw);
  }
  void remove() {
    libc_set_rand_hook(nullptr);
    g_draws = nullptr;
  }
  void next(std::initializer_list<uint32_t> v) { draws_.assign(v.begin(), v.end()); }

 private:
  static inline std::deque<uint32_t>* g_draws = nullptr;
  static bool answer_draw(GuestContext*, uint32_t* out, int32_t*) {
    if (g_draws == nullptr || g_draws->empty()) return false;
    *out = g_draws->front();
    g_draws->pop_front();
    return true;
  }
  std::deque<uint32_t> draws_;
};

class CharaTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    system_.fill(0);
    fill_chara_system(system_.data());
    field().system_data = guest_addr(system_.data());
    free_charas(field());
    draws_.install();
  }
  void TearDown() override {
    draws_.remove();
    GameObjectTest::TearDown();
  }

  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  FieldChara& chara(int n) { return field().charas[n]; }
  uint64_t chara_addr(int n) { return guest_addr(&field().charas[n]); }
  int32_t* command_list(int slot) { return field().chara_commands[slot]; }

  // The guest's next draws of rand answer these values, in order.
  void next_draws(std::initializer_list<uint32_t> v) { draws_.next(v); }

  std::array<uint8_t, 512> system_{};

 private:
  DrawQueue draws_;
};

}  // namespace field_test
