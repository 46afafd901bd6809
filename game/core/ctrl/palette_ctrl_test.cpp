// The palette controller on the game object: colour changes stepped by
// PaletteSync, colour events stepped by PaletteExec, the colour sets and
// fades, slot numbers outside the table, the blends against their AArch64
// reference, the colours as the renderer's texture environment gets them, and
// image loads from a pack.
#include "game/core/ctrl/palette_ctrl.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/scene_provider.h"
#include "game/math/guest_math.h"
#include "render/gl_context.h"
#include "render/gl_enums.h"
#include "render/texture_table.h"
#include "support/aarch64_reference.h"
#include "support/game_object_fixture.h"
#include "support/image_files.h"
#include "support/pack_builder.h"
#include "support/test_files.h"

#ifdef TRX_PALETTE_REF
constexpr const char* kPaletteRef = TRX_PALETTE_REF;
#else
constexpr const char* kPaletteRef = nullptr;
#endif

namespace {

constexpr int32_t kBlend = static_cast<int32_t>(gl::BLEND);
constexpr int32_t kModulate = static_cast<int32_t>(gl::MODULATE);
// Where color4f::FromRGBA reads its two shift counts (right by 16, by 8).
constexpr uint64_t kUnpackShifts = 0x6f798;

color4f rgba_of(uint32_t v) {
  return {static_cast<float>(v >> 24) / 255.0f, static_cast<float>((v >> 16) & 255) / 255.0f,
          static_cast<float>((v >> 8) & 255) / 255.0f, static_cast<float>(v & 255) / 255.0f};
}
std::vector<uint32_t> words(std::initializer_list<color4f> colours) {
  std::vector<uint32_t> w;
  for (const color4f& c : colours)
    for (float f : {c.r, c.g, c.b, c.a}) w.push_back(gmath::bits(f));
  return w;
}
bool same(const color4f& a, const color4f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The game object as App::initApp builds it: its file manager, its 512
// textures (none loaded) and its palette slots.
class PaletteCtrlTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    image().write(kUnpackShifts, std::array<int32_t, 2>{-16, -8});
    call(SetStorageDirectory);
    init_app();
  }

  uint64_t self() { return guest_addr(&game().palette_ctrl); }
  PaletteWork& slot(int n) { return game().palette_ctrl.slot[n]; }
  KelTexture& texture(int n) { return *guest_ptr<KelTexture>(call(GetTexture, {static_cast<uint32_t>(n)})); }
  // Texture n with a GL name: the palette code tests the name only.
  void name_texture(int n) { texture(n).texture_name = 0x1000u + static_cast<uint32_t>(n); }

  void sync() { call(PaletteCtrlClass_PaletteSync, {self()}); }
  void exec() { call(PaletteCtrlClass_PaletteExec, {self()}); }
  uint64_t n_arg(int32_t n) { return static_cast<uint32_t>(n); }

  void change(int32_t n, int32_t kind, uint32_t rgba, int32_t period, int32_t repeat, bool phase0) {
    call(PaletteCtrlClass_SetPaletteChange,
         {self(), n_arg(n), n_arg(kind), rgba, n_arg(period), n_arg(repeat), phase0});
  }
  void event(int32_t n, int32_t kind, uint32_t rgba, int32_t intensity, int32_t length, bool reverse, int32_t delay) {
    call(PaletteCtrlClass_SetPaletteEvent,
         {self(), n_arg(n), n_arg(kind), rgba, n_arg(intensity), n_arg(length), reverse, n_arg(delay)});
  }
  // SetPaletteEventAll's last two arguments in the caller's stack slots.
  void event_all(int32_t n, int32_t kind, uint32_t rgba, int32_t intensity, uint32_t add, int32_t add_intensity,
                 int32_t length, bool reverse, int32_t delay) {
    ctx()->sp -= 16;
    guest_write<uint64_t>(ctx()->sp, reverse ? 1 : 0);
    guest_write<uint64_t>(ctx()->sp + 8, n_arg(delay));
    call(PaletteCtrlClass_SetPaletteEventAll,
         {self(), n_arg(n), n_arg(kind), rgba, n_arg(intensity), add, n_arg(add_intensity), n_arg(length)});
    ctx()->sp += 16;
  }
  bool is_change(int32_t n) { return (call(PaletteCtrlClass_IsPaletteChange, {self(), n_arg(n)}) & 0xff) != 0; }
  bool is_event(int32_t n) { return (call(PaletteCtrlClass_IsPaletteEvent, {self(), n_arg(n)}) & 0xff) != 0; }
  int32_t change_count(int32_t n) {
    return static_cast<int32_t>(call(PaletteCtrlClass_GetPaletteChangeCount, {self(), n_arg(n)}));
  }

  // The slot's start colours 0 and target colours 1 (every component): a
  // texture coloured by an event then holds the blend amount / 255.
  void unit_blend(int n) {
    slot(n).start_colors = {kModulate, {0, 0, 0, 0}, {0, 0, 0, 0}};
    slot(n).target_colors = {kBlend, {1, 1, 1, 1}, {1, 1, 1, 1}};
  }
  // The blend amount a unit blend left on texture n.
  int amount(int n) { return static_cast<int>(std::lround(texture(n).color.r * 255.0f)); }
};

// ---- colour changes --------------------------------------------------------

// Period 4, repeat 1: the change ends at the fourth PaletteSync; with
// startPhase0 its texture then gets the target colours, without it keeps its
// own. Nothing is coloured while it runs.
TEST_F(PaletteCtrlTest, ChangeOfOnePeriodEndsAtTheFourthSync) {
  const int n = 40;
  for (bool phase0 : {true, false}) {
    SCOPED_TRACE(phase0 ? "startPhase0" : "phase 1");
    name_texture(n);
    call(PaletteCtrlClass_InitPaletteWork, {self(), n});
    const KelTexture before = texture(n);
    change(n, 1, 0x336699ccu, 4, 1, phase0);
    EXPECT_EQ(slot(n).target_colors.env_mode, kBlend);
    EXPECT_TRUE(same(slot(n).target_colors.color, rgba_of(0x336699ccu)));
    EXPECT_TRUE(same(slot(n).target_colors.add_color, color4f{0, 0, 0, 0})) << "the default add colour";
    struct Step {
      int32_t counter, phase;
      bool running;
    };
    const int32_t p = phase0 ? 0 : 1;
    const Step table[] = {{1, p, true}, {2, p, true}, {3, p, true}, {4, p, false}, {4, p, false}};
    for (int s = 0; s < 5; ++s) {
      SCOPED_TRACE(testing::Message() << "sync " << s + 1);
      sync();
      EXPECT_EQ(slot(n).counter, table[s].counter);
      EXPECT_EQ(slot(n).phase, table[s].phase);
      EXPECT_EQ(slot(n).flags & 1, table[s].running ? 1u : 0u);
      EXPECT_EQ(is_change(n), table[s].running);
      const bool coloured = !table[s].running && phase0;
      EXPECT_EQ(texture(n).env_mode, coloured ? kBlend : before.env_mode);
      EXPECT_TRUE(same(texture(n).color, coloured ? rgba_of(0x336699ccu) : before.color));
    }
    EXPECT_EQ(slot(n).repeat, 1);
    texture(n).env_mode = before.env_mode;
    texture(n).color = before.color;
  }
}

// Repeat 0 runs until ResetPaletteChange, its phase flipping at each period
// end; the reset ends it at the next PaletteSync. Counts, pauses and a slot
// whose texture has no GL name.
TEST_F(PaletteCtrlTest, EndlessChangeEndsAfterItsReset) {
  const int n = 7;
  name_texture(n);
  change(n, 0, 0x80402010u, 3, 0, true);
  EXPECT_EQ(slot(n).target_colors.env_mode, kBlend);
  EXPECT_TRUE(same(slot(n).target_colors.add_color, rgba_of(0x80402010u))) << "kind 0 adds the colour too";
  EXPECT_EQ(change_count(n), 0) << "endless";
  std::vector<int32_t> phases;
  for (int s = 0; s < 12; ++s) {
    sync();
    phases.push_back(slot(n).phase);
  }
  EXPECT_EQ(phases, (std::vector<int32_t>{0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0}));
  EXPECT_TRUE(is_change(n));
  EXPECT_EQ(slot(n).repeat, 0);

  // Paused: not counted, not "a change"; ResetPaletteChange clears the pause.
  call(PaletteCtrlClass_PausePaletteChange, {self(), n});
  EXPECT_FALSE(is_change(n));
  const int32_t counter = slot(n).counter;
  sync();
  EXPECT_EQ(slot(n).counter, counter);
  call(PaletteCtrlClass_ResetPaletteChange, {self(), n});
  EXPECT_EQ(slot(n).flags, 1u);
  EXPECT_EQ(slot(n).repeat, 1);
  EXPECT_EQ(slot(n).counter, 2);
  EXPECT_EQ(change_count(n), 1 * 3 + (3 - 2));
  const KelTexture before = texture(n);
  sync();
  EXPECT_FALSE(is_change(n));
  EXPECT_EQ(slot(n).flags, 0u);
  EXPECT_EQ(texture(n).env_mode, slot(n).phase == 0 ? kBlend : before.env_mode);
  EXPECT_EQ(change_count(n), 0) << "ended";
  // Reset of an ended change: nothing.
  call(PaletteCtrlClass_ResetPaletteChange, {self(), n});
  EXPECT_EQ(slot(n).flags, 0u);

  // Restart clears the pause bit alone; without a GL name nothing counts.
  change(n, 0, 0x80402010u, 5, 2, true);
  EXPECT_EQ(change_count(n), 2 * 5 + 5);
  call(PaletteCtrlClass_PausePaletteChange, {self(), n});
  EXPECT_EQ(slot(n).flags, 5u);
  call(PaletteCtrlClass_RestartPaletteChange, {self(), n});
  EXPECT_EQ(slot(n).flags, 1u);
  texture(n).texture_name = 0;
  sync();
  EXPECT_EQ(slot(n).counter, 0);
}

// The kinds' treatments of the target colours (the provider's table); a
// period below 1 colours the texture at once and leaves the timing alone; no
// GL name, nothing at all.
TEST_F(PaletteCtrlTest, ChangeKindsAndPeriodZero) {
  const int n = 100;
  name_texture(n);
  const uint32_t c = 0x10305070u;
  const PaletteColorSet keep = {0x1234, {0.5f, 0.25f, 0.125f, 1}, {0.75f, 0, 0, 0}};
  const PaletteColorSet with_add = {kBlend, rgba_of(c), rgba_of(c)};
  const PaletteColorSet plain = {kBlend, rgba_of(c), {0, 0, 0, 0}};
  const PaletteColorSet starting = {kModulate, {1, 1, 1, 1}, {0, 0, 0, 0}};
  struct Case {
    int32_t kind;
    PaletteColorSet target;
    int32_t phase;  // with startPhase0 false
  };
  const Case cases[] = {{-2, keep, 1}, {-1, starting, 0}, {0, with_add, 1}, {1, plain, 1},
                        {2, keep, 1},  {7, keep, 1},      {8, keep, 1},     {0x7fffffff, keep, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind);
    call(PaletteCtrlClass_InitPaletteWork, {self(), n});
    slot(n).target_colors = keep;
    change(n, k.kind, c, 6, 2, false);
    const PaletteColorSet& t = slot(n).target_colors;
    EXPECT_EQ(t.env_mode, k.target.env_mode);
    EXPECT_TRUE(same(t.color, k.target.color));
    EXPECT_TRUE(same(t.add_color, k.target.add_color));
    EXPECT_EQ(slot(n).phase, k.phase);
    EXPECT_EQ(slot(n).length, 6);
    EXPECT_EQ(slot(n).repeat, 2);
  }
  // Period 0 and -3: the target colours on the texture, flags and timing kept.
  for (int32_t period : {0, -3}) {
    call(PaletteCtrlClass_InitPaletteWork, {self(), n});
    slot(n).flags = 4;
    slot(n).counter = 9;
    change(n, 0, c, period, 5, true);
    EXPECT_EQ(slot(n).flags, 4u);
    EXPECT_EQ(slot(n).counter, 9);
    EXPECT_EQ(slot(n).repeat, 0);
    EXPECT_EQ(texture(n).env_mode, kBlend);
    EXPECT_TRUE(same(texture(n).add_color, rgba_of(c)));
  }
  // A paused slot keeps its pause bit through a new change.
  change(n, 0, c, 2, 1, true);
  EXPECT_EQ(slot(n).flags, 5u);
  // No GL name: the slot is not touched.
  call(PaletteCtrlClass_InitPaletteWork, {self(), n});
  texture(n).texture_name = 0;
  const PaletteWork idle = slot(n);
  change(n, 0, c, 2, 1, true);
  EXPECT_EQ(std::memcmp(&slot(n), &idle, sizeof idle), 0);
}

// ---- colour events ---------------------------------------------------------

// Kind 2, length 10: t = 0, 25, 51 ... 255, then 255, 230 ... 0 and again;
// kind 1 ends after its eleven steps and the texture keeps the last colours.
TEST_F(PaletteCtrlTest, EventBlendsForthAndBack) {
  const int n = 12;
  name_texture(n);
  event(n, 2, 0xffffffffu, 255, 10, false, 0);
  unit_blend(n);
  std::vector<int> seen;
  for (int s = 0; s < 25; ++s) {
    exec();
    seen.push_back(amount(n));
    EXPECT_EQ(texture(n).env_mode, kBlend);
  }
  const std::vector<int> want = {0,   25,  51,  76,  102, 127, 153, 178, 204, 229, 255, 255, 230,
                                 204, 179, 153, 128, 102, 77,  51,  26,  0,   0,   25,  51};
  EXPECT_EQ(seen, want);
  EXPECT_TRUE(is_event(n));

  // Reversed from the start, kind 1: 255 down to 0, then the event ends.
  event(n, 1, 0xffffffffu, 255, 10, true, 0);
  unit_blend(n);
  seen.clear();
  for (int s = 0; s < 11; ++s) {
    EXPECT_TRUE(is_event(n));
    exec();
    seen.push_back(amount(n));
  }
  EXPECT_EQ(seen, (std::vector<int>{255, 230, 204, 179, 153, 128, 102, 77, 51, 26, 0}));
  EXPECT_FALSE(is_event(n));
  EXPECT_EQ(slot(n).counter, 0);
  EXPECT_EQ(slot(n).length, 0);
  EXPECT_EQ(slot(n).phase, 0);
  texture(n).color.r = 0.5f;
  exec();
  EXPECT_EQ(texture(n).color.r, 0.5f) << "an ended event colours nothing";
}

// A delay of 3 leaves the texture untouched for three PaletteExec calls;
// other kinds count time without colouring; a length below 1 blends fully
// and never ends; without a GL name the timing still runs.
TEST_F(PaletteCtrlTest, EventDelaysKindsAndLengths) {
  const int n = 300;
  name_texture(n);
  event(n, 1, 0xffffffffu, 255, 4, false, 3);
  unit_blend(n);
  const KelTexture before = texture(n);
  for (int s = 0; s < 3; ++s) {
    exec();
    EXPECT_EQ(slot(n).delay, 2 - s);
    EXPECT_EQ(texture(n).env_mode, before.env_mode);
    EXPECT_TRUE(same(texture(n).color, before.color));
  }
  exec();
  EXPECT_EQ(texture(n).env_mode, kBlend);
  EXPECT_EQ(amount(n), 0);
  EXPECT_EQ(slot(n).counter, 1);

  struct Case {
    int32_t kind, length;
    bool named, colours;
    int steps_to_end;  // 0: never within 40 steps
  };
  const Case cases[] = {{3, 4, true, false, 5}, {-1, 2, true, false, 3}, {1, 0, true, true, 0},
                        {2, -5, true, true, 0}, {1, 4, false, false, 5}, {2, 1, false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", length " << c.length);
    name_texture(n);
    if (!c.named) texture(n).texture_name = 0;
    texture(n).env_mode = kModulate;
    texture(n).color = {0.5f, 0.5f, 0.5f, 0.5f};
    event(n, c.kind, 0xffffffffu, 255, c.length, false, 0);
    unit_blend(n);
    int ended = 0;
    for (int s = 1; s <= 40 && ended == 0; ++s) {
      exec();
      if (!is_event(n)) ended = s;
    }
    EXPECT_EQ(ended, c.steps_to_end);
    EXPECT_EQ(texture(n).env_mode, c.colours ? kBlend : kModulate);
    if (c.colours) {
      EXPECT_EQ(amount(n), 255);
    }
    call(PaletteCtrlClass_ResetPaletteEvent, {self(), n_arg(n)});
  }
  // ResetPaletteEvent keeps the colours.
  event(n, 2, 0x11223344u, 100, 9, true, 2);
  const PaletteColorSet target = slot(n).target_colors;
  call(PaletteCtrlClass_ResetPaletteEvent, {self(), n_arg(n)});
  EXPECT_FALSE(is_event(n));
  EXPECT_EQ(slot(n).length, 0);
  EXPECT_EQ(slot(n).delay, 0);
  EXPECT_EQ(std::memcmp(&slot(n).target_colors, &target, sizeof target), 0);
}

// The events' target colours: from one colour (lifted halfway to white,
// capped at 1; 0.4 of it added), or from two colours scaled by their
// intensities; reverse and delay; no texture needed.
TEST_F(PaletteCtrlTest, EventTargetColours) {
  const int n = 511;
  event(n, 5, 0xff804000u, 255, 20, true, 4);
  const PaletteWork& w = slot(n);
  EXPECT_EQ(w.event_kind, 5);
  EXPECT_EQ(w.length, 20);
  EXPECT_EQ(w.phase, 1);
  EXPECT_EQ(w.delay, 4);
  EXPECT_EQ(w.counter, 0);
  EXPECT_EQ(w.target_colors.env_mode, kBlend);
  const color4f c = rgba_of(0xff804000u);
  EXPECT_TRUE(same(w.target_colors.color, color4f{1.0f, (c.g + 1.0f) * 0.5f, (c.b + 1.0f) * 0.5f, 0.0f}));
  EXPECT_TRUE(same(w.target_colors.add_color, color4f{0.4f, 0.4f * c.g, 0.4f * c.b, 1.0f}));
  event(n, 1, 0xffffffffu, 510, 20, false, 0);
  EXPECT_TRUE(same(w.target_colors.color, color4f{1, 1, 1, 1})) << "capped at 1";

  event_all(n, 2, 0xff804020u, 51, 0x40ff00ffu, 255, 7, true, 9);
  EXPECT_EQ(w.event_kind, 2);
  EXPECT_EQ(w.length, 7);
  EXPECT_EQ(w.phase, 1);
  EXPECT_EQ(w.delay, 9);
  const float f = 51 / 255.0f;
  const color4f a = rgba_of(0xff804020u);
  EXPECT_TRUE(same(w.target_colors.color, color4f{a.r * f, a.g * f, a.b * f, a.a}));
  EXPECT_TRUE(same(w.target_colors.add_color, rgba_of(0x40ff00ffu)));
  event_all(n, 1, 0xffffffffu, 255, 0xffffffffu, 0, 1, false, 0);
  EXPECT_EQ(w.phase, 0);
  EXPECT_EQ(w.delay, 0);
  EXPECT_TRUE(same(w.target_colors.add_color, color4f{0, 0, 0, 1}));
}

// ---- colour sets and fades ---------------------------------------------------

// SetPaletteColor writes the picked set and the texture; the target set's
// mode becomes GL_BLEND whichever set is picked; a set outside 0-2 does
// nothing.
TEST_F(PaletteCtrlTest, SetPaletteColorPicksASet) {
  const int n = 20;
  name_texture(n);
  const uint32_t c = 0x707070ffu, add = 0x9a9a9aff;
  for (int set : {0, 1, 2}) {
    SCOPED_TRACE(testing::Message() << "set " << set);
    call(PaletteCtrlClass_InitPaletteWork, {self(), n});
    call(PaletteCtrlClass_SetPaletteColor, {self(), n, n_arg(set), c, 255, add, 128});
    PaletteColorSet* sets[3] = {&slot(n).start_colors, &slot(n).target_colors, &slot(n).spare_colors};
    const color4f want_add = {rgba_of(add).r * (128 / 255.0f), rgba_of(add).g * (128 / 255.0f),
                              rgba_of(add).b * (128 / 255.0f), 1.0f};
    EXPECT_TRUE(same(sets[set]->color, rgba_of(c)));
    EXPECT_TRUE(same(sets[set]->add_color, want_add));
    EXPECT_EQ(slot(n).target_colors.env_mode, kBlend);
    EXPECT_EQ(sets[set]->env_mode, set == 1 ? kBlend : kModulate);
    EXPECT_EQ(texture(n).env_mode, kBlend);
    EXPECT_TRUE(same(texture(n).color, rgba_of(c)));
    EXPECT_TRUE(same(texture(n).add_color, want_add));
    EXPECT_EQ(call(PaletteCtrlClass_GetPaletteColorSet, {self(), n_arg(set), n}), guest_addr(sets[set]));
  }
  for (int32_t set : {3, -1, 0x40000000}) {
    SCOPED_TRACE(testing::Message() << "set " << set);
    call(PaletteCtrlClass_InitPaletteWork, {self(), n});
    call(PaletteCtrlClass_SetOriginalPalette, {self(), n});
    const PaletteWork w = slot(n);
    const KelTexture t = texture(n);
    call(PaletteCtrlClass_SetPaletteColor, {self(), n, n_arg(set), c, 255, add, 128});
    EXPECT_EQ(std::memcmp(&slot(n), &w, sizeof w), 0);
    EXPECT_EQ(std::memcmp(&texture(n), &t, sizeof t), 0);
    EXPECT_EQ(call(PaletteCtrlClass_GetPaletteColorSet, {self(), n_arg(set), n}), 0u);
  }
}

// CreatePaletteFade(128) gives c + (1 - c) x (127 / 255) on every
// component, 0 gives white, 255 the colour; the add colour and the slot stay.
TEST_F(PaletteCtrlTest, FadesMoveTheTexturesColour) {
  const int n = 33;
  name_texture(n);
  const uint32_t c = 0x336699ccu;
  const color4f k = rgba_of(c);
  texture(n).add_color = {0.25f, 0.5f, 0.75f, 1};
  call(PaletteCtrlClass_CreatePaletteFade, {self(), n, 0, c, 128});
  const float f = 1.0f - 128 / 255.0f;
  EXPECT_EQ(texture(n).env_mode, kBlend);
  EXPECT_TRUE(same(texture(n).color,
                   color4f{k.r + (1 - k.r) * f, k.g + (1 - k.g) * f, k.b + (1 - k.b) * f, k.a + (1 - k.a) * f}));
  EXPECT_NEAR(texture(n).color.r, k.r + (1 - k.r) * (127.0 / 255.0), 1e-6);
  EXPECT_TRUE(same(texture(n).add_color, color4f{0.25f, 0.5f, 0.75f, 1}));
  call(PaletteCtrlClass_CreatePaletteFade, {self(), n, 0, c, 0});
  EXPECT_TRUE(same(texture(n).color, color4f{1, 1, 1, 1}));
  call(PaletteCtrlClass_SetPaletteFadeColor, {self(), n, 0, c, 255});
  EXPECT_TRUE(same(texture(n).color, k));
  const PaletteWork w = slot(n);
  call(PaletteCtrlClass_SetPaletteFadeColor, {self(), n, 0, c, 64});
  EXPECT_EQ(std::memcmp(&slot(n), &w, sizeof w), 0);
  // No GL name: the texture keeps its colour.
  texture(n).texture_name = 0;
  const color4f kept = texture(n).color;
  call(PaletteCtrlClass_CreatePaletteFade, {self(), n, 0, 0, 255});
  EXPECT_TRUE(same(texture(n).color, kept));
}

// SetOriginalPalette restores the texture's starting colours and resets the
// slot; ApplyTargetColors puts the target set on; the do-nothing operations
// change nothing; GetPaletteTexture is GetTexture.
TEST_F(PaletteCtrlTest, OriginalAndTargetColours) {
  const int n = 64;
  name_texture(n);
  event_all(n, 2, 0x11223344u, 255, 0x55667788u, 255, 5, true, 1);
  slot(n).flags = 5;
  slot(n).repeat = 3;
  call(PaletteCtrlClass_ApplyTargetColors, {self(), n});
  EXPECT_EQ(texture(n).env_mode, kBlend);
  EXPECT_TRUE(same(texture(n).color, rgba_of(0x11223344u)));
  EXPECT_TRUE(same(texture(n).add_color, rgba_of(0x55667788u)));
  const PaletteWork w = slot(n);
  const KelTexture t = texture(n);
  call(PaletteCtrlClass_FlushPalette, {self(), n});
  call(PaletteCtrlClass_ChangeOriginalPalette, {self(), n});
  EXPECT_EQ(std::memcmp(&slot(n), &w, sizeof w), 0);
  EXPECT_EQ(std::memcmp(&texture(n), &t, sizeof t), 0);

  call(PaletteCtrlClass_SetOriginalPalette, {self(), n});
  EXPECT_EQ(texture(n).env_mode, kModulate);
  EXPECT_TRUE(same(texture(n).color, color4f{1, 1, 1, 1}));
  EXPECT_TRUE(same(texture(n).add_color, color4f{0, 0, 0, 0}));
  PaletteWork reset{};
  reset.spare_colors = reset.start_colors = reset.target_colors = {kModulate, {1, 1, 1, 1}, {0, 0, 0, 0}};
  EXPECT_EQ(std::memcmp(&slot(n), &reset, sizeof reset), 0);

  EXPECT_EQ(call(PaletteCtrlClass_GetPaletteTexture, {self(), n}), guest_addr(&texture(n)));
  EXPECT_EQ(call(PaletteCtrlClass_GetPaletteTexture, {self(), 512}), 0u);
  // Without a GL name neither touches the texture or the slot.
  event_all(n, 2, 0x11223344u, 255, 0x55667788u, 255, 5, true, 1);
  texture(n).texture_name = 0;
  const PaletteWork w2 = slot(n);
  const KelTexture t2 = texture(n);
  call(PaletteCtrlClass_SetOriginalPalette, {self(), n});
  call(PaletteCtrlClass_ApplyTargetColors, {self(), n});
  EXPECT_EQ(std::memcmp(&slot(n), &w2, sizeof w2), 0);
  EXPECT_EQ(std::memcmp(&texture(n), &t2, sizeof t2), 0);
}

// Slot numbers come from event scripts: outside 0-511 every operation does
// nothing, the queries answer false, 0 or null, and no byte of the game
// object moves.
TEST_F(PaletteCtrlTest, SlotsOutsideTheTableDoNothing) {
  for (int n = 0; n < kPaletteSlots; ++n) name_texture(n);
  auto bytes_of = [](const void* p, size_t n) {
    return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  const std::vector<uint8_t> before = bytes_of(&game(), sizeof(GameClass));
  const std::vector<uint8_t> textures_before = bytes_of(&texture(0), kPaletteSlots * sizeof(KelTexture));
  for (int32_t n : {-1, 512, 513, 0x7fffffff, static_cast<int32_t>(0x80000000u)}) {
    SCOPED_TRACE(testing::Message() << "slot " << n);
    const uint64_t a = n_arg(n);
    change(n, 0, 0xffffffffu, 0, 1, true);
    change(n, 0, 0xffffffffu, 4, 1, true);
    call(PaletteCtrlClass_PausePaletteChange, {self(), a});
    call(PaletteCtrlClass_RestartPaletteChange, {self(), a});
    call(PaletteCtrlClass_ResetPaletteChange, {self(), a});
    event(n, 2, 0xffffffffu, 255, 4, false, 0);
    event_all(n, 2, 0xffffffffu, 255, 0xffffffffu, 255, 4, false, 0);
    call(PaletteCtrlClass_ResetPaletteEvent, {self(), a});
    for (int set = 0; set < 3; ++set) call(PaletteCtrlClass_SetPaletteColor, {self(), a, n_arg(set), 0, 255, 0, 255});
    call(PaletteCtrlClass_CreatePaletteFade, {self(), a, 0, 0, 255});
    call(PaletteCtrlClass_SetPaletteFadeColor, {self(), a, 0, 0, 255});
    call(PaletteCtrlClass_SetOriginalPalette, {self(), a});
    call(PaletteCtrlClass_ApplyTargetColors, {self(), a});
    call(PaletteCtrlClass_InitPaletteWork, {self(), a});
    call(PaletteCtrlClass_DisposeImage, {self(), a});
    call(PaletteCtrlClass_ReadResourceImageForPNG, {self(), text("img/a.png"), a});
    call(PaletteCtrlClass_ReadResourceImageForICP, {self(), text("img/b.icp"), a});
    EXPECT_FALSE(is_change(n));
    EXPECT_FALSE(is_event(n));
    EXPECT_EQ(change_count(n), 0);
    EXPECT_EQ(call(PaletteCtrlClass_GetPaletteColorSet, {self(), 0, a}), 0u);
    EXPECT_EQ(call(PaletteCtrlClass_GetPaletteTexture, {self(), a}), 0u);
  }
  sync();
  exec();
  const uint8_t* now = reinterpret_cast<uint8_t*>(&game());
  size_t first = 0;
  while (first < before.size() && before[first] == now[first]) ++first;
  EXPECT_EQ(first, before.size()) << "the game object changed at +" << first;
  EXPECT_TRUE(bytes_of(&texture(0), kPaletteSlots * sizeof(KelTexture)) == textures_before);
}

// ---- arithmetic against the AArch64 reference -----------------------------

// The event blend (one fused multiply-add a component), the events' target
// colours, the scaled colours of SetPaletteEventAll and SetPaletteColor and
// the fades, bit for bit against the same arithmetic built for AArch64.
TEST_F(PaletteCtrlTest, BlendsMatchTheAarch64Reference) {
  Aarch64Reference ref(kPaletteRef);
  if (const char* why = ref.missing()) GTEST_SKIP() << why;
  const int n = 250;
  name_texture(n);
  std::mt19937 rng(0x9a1e77e);
  auto colour_value = [&] {
    switch (rng() % 6) {
      case 0:
        return 0.0f;
      case 1:
        return 1.0f;
      case 2:
        return static_cast<float>(rng() % 256) / 255.0f;
      case 3:
        return gmath::from_bits(0x3f800000u + rng() % 0x800000u);  // 1 .. 2
      default:
        return gmath::from_bits(0x30000000u + rng() % 0xf800000u);  // tiny .. 1
    }
  };
  auto colour = [&] { return color4f{colour_value(), colour_value(), colour_value(), colour_value()}; };
  for (int i = 0; i < 400; ++i) {
    const PaletteColorSet start = {kModulate, colour(), colour()}, target = {kBlend, colour(), colour()};
    const int32_t length = i % 20 == 0 ? -static_cast<int32_t>(rng() % 3) : 1 + static_cast<int32_t>(rng() % 300);
    const int32_t counter = length >= 1 ? static_cast<int32_t>(rng() % (length + 1)) : 0;
    const int32_t phase = static_cast<int32_t>(rng() % 2);
    std::vector<uint32_t> in = words({start.color, start.add_color, target.color, target.add_color});
    in.insert(in.end(), {static_cast<uint32_t>(counter), static_cast<uint32_t>(length), static_cast<uint32_t>(phase)});
    ref.add_floats(Aarch64Reference::line("exec", in), [=, this] {
      slot(n).event_kind = 1;
      slot(n).delay = 0;
      slot(n).start_colors = start;
      slot(n).target_colors = target;
      slot(n).counter = counter;
      slot(n).length = length;
      slot(n).phase = phase;
      exec();
      return words({texture(n).color, texture(n).add_color});
    });
  }
  const int32_t intensities[] = {0, 1, 64, 127, 128, 200, 254, 255, 256, 300, 510, 1000, -1, -255};
  for (int i = 0; i < 200; ++i) {
    const uint32_t rgba = i < 4 ? std::array<uint32_t, 4>{0, 0xffffffffu, 0x336699ccu, 0x80808080u}[i] : rng();
    const uint32_t rgba2 = rng();
    const int32_t v = intensities[i % std::size(intensities)];
    const uint32_t vw = static_cast<uint32_t>(v);
    ref.add_floats(Aarch64Reference::line("event", {rgba, vw}), [=, this] {
      event(n, 1, rgba, v, 10, false, 0);
      return words({slot(n).target_colors.color, slot(n).target_colors.add_color});
    });
    ref.add_floats(Aarch64Reference::line("scaled", {rgba, vw}), [=, this] {
      event_all(n, 1, rgba, v, rgba2, 255, 10, false, 0);
      return words({slot(n).target_colors.color});
    });
    ref.add_floats(Aarch64Reference::line("scaled", {rgba2, vw}), [=, this] {
      event_all(n, 1, rgba, 255, rgba2, v, 10, false, 0);
      return words({slot(n).target_colors.add_color});
    });
    ref.add_floats(Aarch64Reference::line("scaled", {rgba, vw}), [=, this] {
      call(PaletteCtrlClass_SetPaletteColor, {self(), n, 2, rgba, vw, rgba2, vw});
      return words({slot(n).spare_colors.color});
    });
    ref.add_floats(Aarch64Reference::line("scaled", {rgba2, vw}), [=, this] {
      call(PaletteCtrlClass_SetPaletteColor, {self(), n, 0, rgba, vw, rgba2, vw});
      return words({texture(n).add_color});
    });
    for (int32_t amount : {v, 128}) {
      ref.add_floats(Aarch64Reference::line("fade", {rgba, static_cast<uint32_t>(amount)}), [=, this] {
        call(PaletteCtrlClass_CreatePaletteFade, {self(), n, 0, rgba, static_cast<uint32_t>(amount)});
        return words({texture(n).color});
      });
    }
  }
  ref.check();
}

// ---- at the renderer -------------------------------------------------------

// An event's colours as the drawing object binds the texture: GL_BLEND, the
// blended colour as the environment colour and the blended add colour as the
// vertex colour.
TEST_F(PaletteCtrlTest, EventColoursReachTheTextureEnvironment) {
  KelGraphics3D& g = make_graphics(640, 384);
  const int n = 90;
  uint32_t name = 0;
  gl("glGenTextures", {1, guest_addr(&name)});
  texture(n).texture_name = name;
  event(n, 2, 0xffffffffu, 255, 4, false, 0);
  slot(n).start_colors = {kModulate, {0.2f, 0.4f, 0.6f, 1.0f}, {0, 0, 0, 0}};
  slot(n).target_colors = {kBlend, {1.0f, 0.8f, 0.0f, 0.5f}, {0.5f, 0.25f, 0.125f, 1.0f}};
  for (int s = 0; s < 3; ++s) exec();  // t = 2 x 255 / 4 = 127
  const float u = 127 / 255.0f;
  auto mix = [u](float from, float to) { return gmath::fused(to - from, u, from); };
  const color4f want = {mix(0.2f, 1.0f), mix(0.4f, 0.8f), mix(0.6f, 0.0f), mix(1.0f, 0.5f)};
  const color4f want_add = {mix(0, 0.5f), mix(0, 0.25f), mix(0, 0.125f), mix(0, 1.0f)};
  ASSERT_TRUE(same(texture(n).color, want));
  ASSERT_TRUE(same(texture(n).add_color, want_add));
  color4f white = {1, 1, 1, 1};
  g.add_color = {0, 0, 0, 0};
  call(KelGraphics3D_BindTexture_color, {guest_addr(&g), guest_addr(&texture(n)), guest_addr(&white)});
  EXPECT_EQ(gl_context.bound_texture, name);
  EXPECT_EQ(gl_context.tex_env_mode, gl::BLEND);
  EXPECT_EQ(gl_context.tex_env_color[0], want.r);
  EXPECT_EQ(gl_context.tex_env_color[1], want.g);
  EXPECT_EQ(gl_context.tex_env_color[2], want.b);
  EXPECT_EQ(gl_context.tex_env_color[3], 1.0f);
  EXPECT_EQ(gl_context.color[0], want_add.r);
  EXPECT_EQ(gl_context.color[1], want_add.g);
  EXPECT_EQ(gl_context.color[2], want_add.b);
  EXPECT_EQ(gl_context.color[3], want.a) << "the alpha is the colour's";
  gl("glDeleteTextures", {1, guest_addr(&name)});
}

// ---- images ----------------------------------------------------------------

// The memory list current each time texels reach the GPU (the stand-in GPU
// behind it).
std::vector<int32_t>& upload_lists() {
  static std::vector<int32_t> lists;
  return lists;
}
const TextureGpuBackend* list_watching_gpu() {
  static const TextureGpuBackend backend = [] {
    TextureGpuBackend b = *FakeGpu::backend();
    b.write_texture = [](WGPUTexture t, const uint8_t* rgba, int32_t w, int32_t h) {
      upload_lists().push_back(memory_lists().current);
      FakeGpu::backend()->write_texture(t, rgba, w, h);
    };
    return b;
  }();
  return &backend;
}

// PNG and ICP images from the game's pack into their textures, under memory
// list 11 and with the list restored after, the slot reset; a missing file
// leaves the texture released.
TEST_F(PaletteCtrlTest, ImagesLoadFromThePack) {
  texture_set_gpu_backend(list_watching_gpu());
  const std::string png = png_of(3, 2, std::vector<uint8_t>(3 * 2 * 4, 0x5a));
  const std::string icp = icp_file(1, 6, 3, 8, 4, icp_png(palette_and_indices(8, 4)));
  const Pack p = pack_build({{"img/a.png", png}, {"img/b.icp", icp}}, true, 2);
  const std::vector<uint8_t> bytes = p.scrambled(0x42);
  write_file(root_ / "main.obb", std::string(bytes.begin(), bytes.end()));
  java_data_file_set((root_ / "main.obb").c_str());
  ASSERT_EQ(call(KelFileManager_SetFileInfo_ModeOnePack, {call(GetFileManager), text("main.obb"), 1, 0x42}) & 0xff, 1u);

  struct Case {
    GuestFn load;
    const char* name;
    int n;
    bool loads;
    int32_t format, width;
  };
  const Case cases[] = {{PaletteCtrlClass_ReadResourceImageForPNG, "img/a.png", 7, true, kTextureRgba, 3},
                        {PaletteCtrlClass_ReadResourceImageForICP, "img/b.icp", 12, true, kTexturePaletted, 6},
                        {PaletteCtrlClass_ReadResourceImageForPNG, "img/missing.png", 8, false, 0, 0},
                        {PaletteCtrlClass_ReadResourceImageForICP, "img/a.png", 13, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    event(c.n, 2, 0x11223344u, 255, 5, false, 0);
    slot(c.n).flags = 1;
    name_texture(c.n);
    upload_lists().clear();
    const int32_t list = memory_lists().current, depth = memory_lists().stack_count;
    call(c.load, {self(), text(c.name), n_arg(c.n)});
    EXPECT_EQ(memory_lists().current, list);
    EXPECT_EQ(memory_lists().stack_count, depth);
    EXPECT_EQ(upload_lists(), c.loads ? std::vector<int32_t>{11} : std::vector<int32_t>{});
    EXPECT_EQ(slot(c.n).flags, 0u);
    EXPECT_EQ(slot(c.n).event_kind, 0) << "the slot reset";
    const KelTexture& t = texture(c.n);
    EXPECT_EQ(t.texture_name != 0, c.loads);
    if (!c.loads) continue;
    EXPECT_EQ(t.format, c.format);
    EXPECT_EQ(t.image_width, c.width);
    EXPECT_STREQ(guest_ptr<const char>(t.file_name), c.name);
  }
  // A second load into a loaded slot releases the old texture first.
  const uint32_t old = texture(7).texture_name;
  call(PaletteCtrlClass_ReadResourceImageForPNG, {self(), text("img/a.png"), 7});
  EXPECT_NE(texture(7).texture_name, 0u);
  EXPECT_TRUE(old == texture(7).texture_name || !gl_ctx_is_texture(old)) << "the old texture deleted";
}

}  // namespace
