// The scene-effect bit set, directly and through the script's reference;
// the fixed-type trigger setters, the diagnostic names and the battler
// records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/field/field_triggers.guest.h"
#include "game/field/reference_fixture.h"
#include "game/field/scene_effects.guest.h"

namespace {

using field_test::ReferenceTest;

// Builds on the reference fixture so that one field state can be read two ways: by a direct call
// and through the script's reference lookup.
class SceneEffectsTest : public ReferenceTest {
 protected:
  void SetUp() override {
    ReferenceTest::SetUp();
    // An envelope of 0 already counts as a running shake (bit 16), so -1 is the resting value the
    // other cases need.
    field().shake.envelope = -1;
  }
  // The script's "etc" reference of input 4, which the image's input table
  // maps to the scene-effect set.
  int32_t reference() { return ref(kEtcKind, 0, 2, 4); }

  static constexpr int32_t kEtcKind = 5;
};

// Each effect alone, then a message with a choice and a fade together.
TEST_F(SceneEffectsTest, RunningEffects) {
  struct Row {
    const char* what;
    // A plain function pointer, so the rows' lambdas can't capture; each changes only the field it
    // is handed.
    void (*set)(FieldClass&);
    int32_t want;
  };
  // Expected values are sums of effect bits. The choice row sets flags 8 | 4 to show that only
  // flag 8 matters: the extra 4 must not turn up as the sentence bit, which is also 4.
  const Row rows[] = {
      {"nothing", [](FieldClass&) {}, 0},
      {"a message window", [](FieldClass& f) { f.message.state = 2; }, 1},
      {"a choice flag without a window", [](FieldClass& f) { f.message.flags = 8; }, 0},
      {"a window with a choice", [](FieldClass& f) { f.message.state = 1, f.message.flags = 8 | 4; }, 1 | 2},
      {"every sentence slot busy",
       [](FieldClass& f) {
         // The sentence bit needs every slot busy; the next row frees slot 9 alone and the bit
         // goes away.
         for (FieldSentenceSlot& s : f.sentences) s.state = 2;
       },
       4},
      {"one sentence slot free",
       [](FieldClass& f) {
         for (FieldSentenceSlot& s : f.sentences) s.state = 2;
         f.sentences[9].state = 0;
       },
       0},
      {"a covered fade", [](FieldClass& f) { f.fade.state = 3; }, 8},
      {"a rising shake", [](FieldClass& f) { f.shake.envelope = 0; }, 16},
      {"an oblique transition", [](FieldClass& f) { f.oblique.step = 2, f.oblique.steps = 5; }, 32},
      {"an oblique transition at its end", [](FieldClass& f) { f.oblique.step = 5, f.oblique.steps = 5; }, 0},
      {"a signed oblique count", [](FieldClass& f) { f.oblique.step = -1, f.oblique.steps = 0; }, 32},
      {"a map zoom", [](FieldClass& f) { f.map_zoom.step = 0, f.map_zoom.steps = 1; }, 64},
      {"a choice message and a fade",
       [](FieldClass& f) {
         // Window 1, choice 2 and fade 8 add up to 11.
         f.message.state = 2, f.message.flags = 8;
         f.fade.state = 2;
       },
       11},
  };
  for (const Row& r : rows) {
    FieldClass& f = field();
    // All rows share one field, so each effect returns to rest before the row's setter runs;
    // otherwise an earlier row's bits would leak into the next result.
    f.message.state = 0, f.message.flags = 0;
    for (FieldSentenceSlot& s : f.sentences) s.state = 0;
    f.fade.state = 0;
    f.shake.envelope = -1;
    f.oblique = FieldViewTransition{};
    f.map_zoom = FieldViewTransition{};
    r.set(f);
    EXPECT_EQ(ask(FieldClass_GetSceneEffectActive), r.want) << r.what;
    EXPECT_EQ(reference(), r.want) << r.what << " through the reference";
  }
}

// Each setter appends its own type; on a full queue it formats the
// diagnostic with its type's name and drops the trigger.
TEST_F(SceneEffectsTest, FixedTypeTriggers) {
  constexpr uint64_t kFormat = 0x704d4;
  // Nine bytes: eight characters and the terminator.
  image().write_bytes(kFormat, "full: %s", 9);
  struct Setter {
    GuestFn fn;
    int32_t type;
    uint64_t name_at;
    const char* name;
  };
  const Setter setters[] = {
      {FieldClass_SetTriggerType27, 27, 0x70960, "boot 27"},
      {FieldClass_SetTriggerType28, 28, 0x73569, "boot 28"},
      {FieldClass_SetTriggerType29, 29, 0x7266f, "boot 29"},
  };
  for (const Setter& s : setters) image().write_bytes(s.name_at, s.name, std::strlen(s.name) + 1);
  for (const Setter& s : setters) {
    // With three triggers queued, the new one must land at index 3 and raise the count to 4.
    field().trigger_count = 3;
    on_field(s.fn, {arg(-7)});
    EXPECT_EQ(field().trigger_count, 4) << s.name;
    EXPECT_EQ(field().triggers[3].type, s.type) << s.name;
    EXPECT_EQ(field().triggers[3].value, -7) << s.name;

    // A count of 32 is a full queue. The last entry gets a marker of type 1, which none of the
    // setters writes, so an overwrite would show.
    field().trigger_count = 32;
    field().triggers[31] = FieldTrigger{1, 1};
    // Cleared for each setter, so the text checked below can only come from this call.
    std::memset(game().text_buffer, 0, sizeof game().text_buffer);
    on_field(s.fn, {arg(5)});
    EXPECT_EQ(field().trigger_count, 32) << s.name << ": dropped";
    EXPECT_EQ(field().triggers[31].type, 1) << s.name;
    EXPECT_EQ(std::string(game().text_buffer), std::string("full: ") + s.name);
  }
}

// Entries 0-3 through the offset table (relative to the table), the
// fallback for the rest, compared unsigned.
TEST_F(SceneEffectsTest, DiagnosticNames) {
  constexpr uint64_t kTable = 0x318fa0, kFallback = 0x71ef5;
  fieldimage::write_name_table(image(), kTable, "N", 4, 0x5f8000);
  image().write_bytes(kFallback, "none", 5);
  for (int32_t i : {0, 1, 3}) {
    EXPECT_EQ(std::string(guest_ptr<char>(on_field(FieldClass_GetDiagnosticName, {arg(i)}))), "N" + std::to_string(i));
  }
  // 4 is the first index past the table; -1 becomes 0xffffffff as unsigned, so the one upper bound
  // turns it away too.
  for (int32_t i : {4, -1, 0x7fffffff})
    EXPECT_EQ(std::string(guest_ptr<char>(on_field(FieldClass_GetDiagnosticName, {arg(i)}))), "none") << i;
}

TEST_F(SceneEffectsTest, BattlerRecords) {
  // Pins the guest layout in plain numbers: record 12, the last, starts at 282408 + 12 * 2112 =
  // 307752 bytes into the game object.
  const uint64_t first = game_addr() + 282408;
  for (int32_t n : {0, 1, 12})
    EXPECT_EQ(on_field(FieldClass_GetBtlAct, {arg(n)}), first + 2112 * static_cast<uint64_t>(n)) << n;
  // Outside 0 to 12 the answer is a null address, not a pointer past the array.
  for (int32_t n : {13, -1, 0x40000000}) EXPECT_EQ(on_field(FieldClass_GetBtlAct, {arg(n)}), 0u) << n;
}

}  // namespace
