#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "game/field/field_mode.guest.h"
#include "support/game_object_fixture.h"

namespace {

class FieldModeTest : public GameObjectTest {
 protected:
  FieldClass& field() { return game().field; }
  uint64_t field_addr() { return guest_addr(&game().field); }
  void modes(uint32_t current, uint32_t requested) {
    field().mode = current;
    field().next_mode = requested;
  }
};

// A request writes the requested word and parameter only; the last request
// of a step wins.
TEST_F(FieldModeTest, RequestsWriteTheRequestedWord) {
  field().mode = 0x20000;
  field().mode_param = 7;
  call(FieldClass_SetNextMode_param, {field_addr(), 0x20100, 33});
  EXPECT_EQ(field().next_mode, 0x20100u);
  EXPECT_EQ(field().next_mode_param, 33);
  call(FieldClass_SetNextMode, {field_addr(), 0x40000});
  EXPECT_EQ(field().next_mode, 0x40000u) << "the second request wins";
  EXPECT_EQ(field().next_mode_param, 0) << "the one-argument form clears the parameter";
  EXPECT_EQ(field().mode, 0x20000u);
  EXPECT_EQ(field().mode_param, 7);
}

TEST_F(FieldModeTest, PendingChangeQueries) {
  struct Case {
    uint32_t current, requested;
    bool update, main_change, scene_change;
  };
  const Case cases[] = {
      {0x20000, 0x20000, false, false, false},  // nothing pending
      {0x20000, 0x20101, true, false, false},   // a sub-step of the same index
      {0x20000, 0x30000, true, true, false},    // into the menu pause
      {0x20000, 0x30005, true, true, false},
      {0x20000, 0x60001, true, true, false},  // into the scene pause
      {0x20000, 0x40000, true, true, true},   // into the battle pause
      {0x20000, 0x10000, true, true, true},   // a map change
      {0x20000, 0x100000, true, true, true},  // the end
      {0x30000, 0x20000, true, true, true},   // a pause back to Main
      {0x60100, 0x20000, true, true, true},
      {0x20000, 0x50000, true, true, true},  // index 5 has no handler and leaves the scene
      {0x0, 0x10002, true, true, true},      // from the idle word
  };
  for (const Case& c : cases) {
    modes(c.current, c.requested);
    const std::string what = std::to_string(c.current) + " -> " + std::to_string(c.requested);
    EXPECT_EQ(call(FieldClass_IsUpdateMode, {field_addr()}), c.update ? 1u : 0u) << what;
    EXPECT_EQ(call(FieldClass_IsUpdateNextMainMode, {field_addr()}), c.main_change ? 1u : 0u) << what;
    EXPECT_EQ(call(FieldClass_IsUpdateNextSceneChange, {field_addr()}), c.scene_change ? 1u : 0u) << what;
  }
}

TEST_F(FieldModeTest, WordParts) {
  field().mode = 0x40102;
  field().prev_mode = 0x20101;
  EXPECT_EQ(call(FieldClass_GetMode, {field_addr()}), 0x40102u);
  EXPECT_EQ(call(FieldClass_GetPrevMode, {field_addr()}), 0x20101u);
  EXPECT_EQ(call(FieldClass_GetMainMode, {field_addr()}), 0x40000u);
  EXPECT_EQ(call(FieldClass_GetSubMode, {field_addr()}), 0x102u);
  field().mode = 0xFFFFFFFF;
  EXPECT_EQ(call(FieldClass_GetMode, {field_addr()}), 0xFFFFFFFFu) << "the whole word, upper half of x0 zero";
  // The static two: their arguments from x0.
  EXPECT_EQ(call(FieldClass_ToSubMode, {0x61000}), 0x1000u);
  EXPECT_EQ(call(FieldClass_ToSubMode, {0xFFFF8001}), 0x8001u);
  struct Pair {
    uint32_t a, b;
    bool change;
  };
  for (const Pair p : {Pair{0x20000, 0x20101, false}, Pair{0x20000, 0x30000, true}, Pair{0x10003, 0x10000, false},
                       Pair{0x100000, 0x101000, false}, Pair{0x0, 0x10000, true}, Pair{0x80000000, 0x0, true}})
    EXPECT_EQ(call(FieldClass_IsMainModeChange, {p.a, p.b}), p.change ? 1u : 0u) << p.a << " " << p.b;
}

// Every listed word has a name of its own but 0x30007; other words share one.
TEST_F(FieldModeTest, ModeNames) {
  const auto name = [&](uint32_t w) {
    return std::string(guest_ptr<const char>(call(FieldClass_GetModeName, {field_addr(), w})));
  };
  const std::string other = name(0x12345);
  EXPECT_FALSE(other.empty());
  const uint32_t listed[] = {0x0,     0x10000, 0x10001, 0x10002,  0x10003,  0x20000,  0x20100,  0x20101, 0x20102,
                             0x21000, 0x30000, 0x30001, 0x30002,  0x30003,  0x30004,  0x30005,  0x30006, 0x30100,
                             0x31000, 0x40000, 0x40001, 0x40002,  0x40003,  0x40004,  0x40100,  0x41000, 0x60000,
                             0x60001, 0x60100, 0x61000, 0x100000, 0x100001, 0x100002, 0x100003, 0x101000};
  std::set<std::string> seen;
  for (const uint32_t w : listed) {
    const std::string n = name(w);
    EXPECT_NE(n, other) << std::hex << w;
    EXPECT_TRUE(seen.insert(n).second) << "two words named " << n;
  }
  EXPECT_EQ(name(0x30007), other);
  EXPECT_EQ(name(0x50000), other);
  EXPECT_EQ(name(0xFFFFFFFF), other);
}

}  // namespace
