// The endings without a victory, step by step on the turn flow's fixture:
// the defeat's message, tap wait, fade and mark; the escape's run to the
// right with its sound; the closing fade; the teleport's flash, fade and
// bars on the game's sprite list through the library's handler table; the
// schedule reaching each of them and the scene ending the battle after.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/battle/battle_endings.guest.h"
#include "game/battle/battle_main.guest.h"
#include "game/battle/battle_messages.h"
#include "game/battle/battle_phases.guest.h"
#include "game/battle/battle_scene_fixture.h"
#include "game/battle/turn_flow_fixture.h"
#include "game/core/ctrl/sprite_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"

namespace {

constexpr uint64_t kFadeColours = 0x6f8a0, kFlashColours = 0x6f8b0, kDefeatTapWait = 0x6f3f8;
constexpr uint64_t kTeleportTable = 0x3184ac;
constexpr std::array<int32_t, 4> kFade = {0x10203000, 0x40506000, 0, 240}, kFlash = {-256, -256, 200, 0};
constexpr std::array<int32_t, 2> kTapPair = {0x01000000, 6};
constexpr std::array<uint8_t, 4> kTeleportEntries = {0, 23, 35, 87};
constexpr uint32_t kNoClosingFade = 0x800, kEscaped = 0x400;
constexpr int32_t kUntouched = 77;

class BattleEndingsTest : public TurnFlowTest {
 protected:
  void SetUp() override {
    TurnFlowTest::SetUp();
    image().write(kFadeColours, kFade);
    image().write(kFlashColours, kFlash);
    image().write(kDefeatTapWait, kTapPair);
    for (uint64_t k = 0; k < kTeleportEntries.size(); ++k) image().write(kTeleportTable + k, kTeleportEntries[k]);
    for (int n = 0; n < 260; ++n) texts_.push_back("m" + std::to_string(n));
    texts_[253] = "The party has fallen.";
    bind_messages();
    battle().schedule[0] = 9;  // the state's own number plays no part in a handler
    battle().end_mode = kUntouched;
    game().sprite.last = -1;
  }
  void TearDown() override {
    game().system_messages.entries = 0;
    game().system_messages.count = 0;
    TurnFlowTest::TearDown();
  }
  void bind_messages() {
    entries_.clear();
    for (const std::string& t : texts_) entries_.push_back(guest_addr(t.c_str()));
    game().system_messages.entries = guest_addr(entries_.data());
    game().system_messages.count = static_cast<int32_t>(entries_.size());
  }
  int32_t& step() { return battle().schedule[1]; }
  ScreenEffectWork& effect(uint64_t at) { return *guest_ptr<ScreenEffectWork>(self() + at); }
  ScreenEffectWork& front() { return effect(kScreenEffectFrontAt); }
  ScreenEffectWork& bg() { return effect(kScreenEffectBgAt); }
  // A record holding other bits, so that only the low four change.
  void prime(ScreenEffectWork& e) {
    e = ScreenEffectWork{};
    e.flags = 0x5c;
    e.remaining = e.duration = kUntouched;
  }
  void expect_fade(const ScreenEffectWork& e, const std::array<int32_t, 4>& colours, int32_t steps) {
    EXPECT_EQ(e.flags, 0x53);
    EXPECT_EQ(e.colour_from, colours[0]);
    EXPECT_EQ(e.colour_to, colours[1]);
    EXPECT_EQ(e.alpha_from, colours[2]);
    EXPECT_EQ(e.alpha_to, colours[3]);
    EXPECT_EQ(e.remaining, steps);
    EXPECT_EQ(e.duration, steps);
  }
  void expect_untouched(const ScreenEffectWork& e) {
    EXPECT_EQ(e.flags, 0x5c);
    EXPECT_EQ(e.remaining, kUntouched);
  }
  // The closing front fade of `steps` with its wait, or neither.
  void expect_closing_fade(bool fades, int32_t steps) {
    if (fades)
      expect_fade(front(), kFade, steps);
    else
      expect_untouched(front());
    EXPECT_EQ(battle().wait_flags, fades ? 0x20u : 0u);
  }
  struct Box {
    float x, y, w, h;
    int32_t layer;
    uint32_t colour;
    bool operator==(const Box&) const = default;
  };
  // The filled boxes of this frame's sprite commands, then the list emptied
  // as the frame's end empties it.
  std::vector<Box> frame_boxes() {
    std::vector<Box> boxes;
    SpriteClass& s = game().sprite;
    for (int32_t k = 0; k <= s.last; ++k) {
      const SpriteRecord& r = s.records[k];
      if (r.type == kSpriteCmdFilledBox) boxes.push_back({r.x, r.y, r.width, r.height, r.layer, r.color});
    }
    s.last = -1;
    return boxes;
  }
  void clear_sound() {
    for (int t = 0; t < 3; ++t) {
      game().sound_ctrl.request[t] = 0;
      game().sound_ctrl.id[t] = -1;
    }
  }
  void run(GuestFn fn) { call(fn, {self()}); }

  std::vector<std::string> texts_;
  std::vector<uint64_t> entries_;
};

// The defeat: the message held until a tap, the fade unless the battle asks
// for none, the mark for the game unless the options keep it, the end.
TEST_F(BattleEndingsTest, TheDefeatShowsItsMessageFadesAndEnds) {
  struct Case {
    const char* name;
    uint32_t flags2, options;
    bool fades, marks;
  } cases[] = {
      {"plain", 0, 0, true, true},
      {"no closing fade", kNoClosingFade, 0, false, true},
      {"options keep the mark", 0, 0x2, true, false},
      {"both", kNoClosingFade, 0x2 | 0x8, false, false},
      {"other option bits", 0, 0x4 | 0x1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    step() = 0;
    battle().state_flags = c.flags2;
    battle().end_flags = c.options;
    battle().end_mode = kUntouched;
    battle().next_phase = 2;
    battle().wait_flags = 0;
    battle().tap_wait = 0;
    battle().top_message_shown = 0;
    battle().top_message_timer = battle().top_message_word = 5;
    prime(front());

    run(BattleClass_BattleScaduleLose);
    EXPECT_EQ(battle().top_message_shown, 1);
    EXPECT_STREQ(battle().top_message, "The party has fallen.");
    EXPECT_EQ(battle().top_message_timer, -1);
    EXPECT_EQ(battle().top_message_word, -1);
    EXPECT_EQ(battle().tap_wait, 1);
    std::array<int32_t, 2> pair{};
    std::memcpy(pair.data(), battle().tap_wait_param, sizeof pair);
    EXPECT_EQ(pair, kTapPair);
    EXPECT_EQ(battle().wait_flags, 0x1u);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(battle().next_phase, 2);

    battle().wait_flags = 0;
    run(BattleClass_BattleScaduleLose);
    expect_closing_fade(c.fades, 30);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(battle().next_phase, 2);
    EXPECT_EQ(battle().end_mode, kUntouched);

    run(BattleClass_BattleScaduleLose);
    EXPECT_EQ(battle().end_mode, c.marks ? 1 : kUntouched);
    EXPECT_EQ(battle().next_phase, 4);
    battle().next_phase = 2;
    run(BattleClass_BattleScaduleLose);
    EXPECT_EQ(battle().next_phase, 4) << "the last step repeats its request";
    EXPECT_EQ(step(), 2);
  }
}

// A message longer than the window's buffer is cut to its 255 characters;
// a step word outside 0-2 does nothing.
TEST_F(BattleEndingsTest, TheDefeatMessageIsCutAndOtherStepsWait) {
  texts_[253] = std::string(300, 'x');
  bind_messages();
  step() = 0;
  run(BattleClass_BattleScaduleLose);
  EXPECT_EQ(std::string(battle().top_message), std::string(255, 'x'));

  for (int32_t s : {3, -1, 100}) {
    SCOPED_TRACE(s);
    step() = s;
    battle().next_phase = 2;
    battle().wait_flags = 0;
    battle().top_message_shown = 0;
    run(BattleClass_BattleScaduleLose);
    EXPECT_EQ(step(), s);
    EXPECT_EQ(battle().next_phase, 2);
    EXPECT_EQ(battle().wait_flags, 0u);
    EXPECT_EQ(battle().top_message_shown, 0);
  }
}

// The escape's first step: the menu closed, the party marked escaped before
// anything else ends, and every member still standing sent to x 680 at its
// home height: walking from afar, placed when under 12 units away, held by
// its status; a fallen member stays with its status display.
TEST_F(BattleEndingsTest, TheEscapeSendsTheStandingMembersOff) {
  std::array<KelObjCtrl, 5> objects{};
  struct Member {
    const char* name;
    float x;
    uint32_t status0, status1;
    bool walks, placed, cleared;
  } members[] = {
      {"far: walks", 100.0f, 0, 0, true, false, true},
      {"near: placed", 670.5f, 0x1, 0, false, true, true},
      {"held in place", 200.0f, 0, 0x400, false, false, true},
      {"fallen", 300.0f, 0x80, 0, false, false, false},
  };
  party_count_ = 4;
  for (int i = 0; i < 5; ++i) {
    fighter(i);
    act(i).object = guest_addr(&objects[static_cast<size_t>(i)]);
    objects[static_cast<size_t>(i)].base_position = {0.0f, 210.75f + static_cast<float>(i), 0.0f};
    objects[static_cast<size_t>(i)].position = {i < 4 ? members[i].x : 50.0f, 180.0f, 3.0f};
    objects[static_cast<size_t>(i)].anime.anime_id = -7;
    objects[static_cast<size_t>(i)].flip = 5;
    act(i).shown = 1;
    act(i).status_shown = 1;
    if (i < 4) {
      st(i, 1) = members[i].status0;
      st(i, 2) = members[i].status1;
    }
  }
  battle().target_select = 1;
  battle().state_flags = 0x1;
  battle().wait_flags = 0;
  clear_sound();
  step() = 0;
  run(BattleClass_BattleScaduleEscape);

  EXPECT_EQ(battle().target_select, 0);
  EXPECT_EQ(battle().state_flags, 0x1u | kEscaped);
  EXPECT_EQ(battle().next_phase, 0) << "the battle is not ended yet";
  EXPECT_EQ(battle().wait_flags, 0x4u);
  EXPECT_EQ(game().sound_ctrl.request[1], 1);
  EXPECT_EQ(game().sound_ctrl.id[1], 11);
  EXPECT_EQ(step(), 1);
  for (int i = 0; i < 4; ++i) {
    const Member& m = members[i];
    const KelObjCtrl& o = objects[static_cast<size_t>(i)];
    SCOPED_TRACE(m.name);
    const float y = static_cast<float>(210 + i);
    EXPECT_EQ(o.moving, m.walks ? 1 : 0);
    EXPECT_EQ(act(i).shown, m.cleared ? 0 : 1);
    EXPECT_EQ(act(i).status_shown, m.cleared ? 0 : 1);
    if (m.walks) {
      EXPECT_EQ(o.move_target.x, 680.0f);
      EXPECT_EQ(o.move_target.y, y);
      EXPECT_EQ(o.move_frames, 580 / 12);
      EXPECT_EQ(o.move_end_anime, -1);
      EXPECT_EQ(o.flip, 1) << "faces the way it runs";
      EXPECT_EQ(o.anime.anime_id, 13);
    } else if (m.placed) {
      EXPECT_EQ(o.position.x, 680.0f);
      EXPECT_EQ(o.position.y, y);
      EXPECT_EQ(o.position.z, 0.0f);
      EXPECT_EQ(o.anime.anime_id, -7) << "no walk for a placed member";
      EXPECT_EQ(o.flip, 5);
    } else {
      EXPECT_EQ(o.position.x, m.x);
      EXPECT_EQ(o.position.y, 180.0f);
      EXPECT_EQ(o.anime.anime_id, -7);
    }
  }
  EXPECT_EQ(objects[4].moving, 0) << "record 4 lies beyond the party";
  EXPECT_EQ(act(4).shown, 1);
}

// The silent escape, the fade unless the battle asks for none, the top
// message closed and the end, repeated on further calls.
TEST_F(BattleEndingsTest, TheEscapeFadesAndEnds) {
  struct Case {
    const char* name;
    uint32_t layout, flags2;
    bool sound, fades;
  } cases[] = {
      {"plain", 0, 0, true, true},
      {"silent", 0x40, 0, false, true},
      {"other layout bits keep the sound", 0x10 | 0x4, 0, true, true},
      {"no closing fade", 0, kNoClosingFade, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battle().battle_flags = c.layout;
    battle().state_flags = c.flags2;
    battle().wait_flags = 0;
    battle().next_phase = 2;
    battle().top_message_shown = 1;
    clear_sound();
    prime(front());
    step() = 0;
    run(BattleClass_BattleScaduleEscape);
    EXPECT_EQ(game().sound_ctrl.request[1], c.sound ? 1 : 0);
    EXPECT_EQ(battle().state_flags, c.flags2 | kEscaped);

    battle().wait_flags = 0;
    run(BattleClass_BattleScaduleEscape);
    expect_closing_fade(c.fades, 15);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(battle().top_message_shown, 1);
    EXPECT_EQ(battle().next_phase, 2);

    run(BattleClass_BattleScaduleEscape);
    EXPECT_EQ(battle().top_message_shown, 0);
    EXPECT_EQ(battle().next_phase, 4);
    battle().next_phase = 2;
    run(BattleClass_BattleScaduleEscape);
    EXPECT_EQ(battle().next_phase, 4);
    EXPECT_EQ(battle().end_mode, kUntouched);
  }
}

// The closing of the battle: a fade unless the battle asks for none, then
// the end on every further call; another step word does nothing.
TEST_F(BattleEndingsTest, TheEndFadesAndEnds) {
  for (const uint32_t flags2 : {0u, kNoClosingFade}) {
    const bool fades = flags2 == 0;
    SCOPED_TRACE(fades ? "fade" : "no fade");
    battle().state_flags = flags2;
    battle().wait_flags = 0;
    battle().next_phase = 2;
    prime(front());
    step() = 0;
    run(BattleClass_BattleScaduleEnd);
    expect_closing_fade(fades, 15);
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(battle().next_phase, 2);
    for (int k = 0; k < 2; ++k) {
      battle().next_phase = 2;
      run(BattleClass_BattleScaduleEnd);
      EXPECT_EQ(battle().next_phase, 4);
      EXPECT_EQ(step(), 1);
    }
  }
  step() = 2;
  battle().next_phase = 2;
  run(BattleClass_BattleScaduleEnd);
  EXPECT_EQ(battle().next_phase, 2);
}

// The teleport through the library's table: the flash on the background
// record with its sound, the front fade, the bars closing 4 units a call
// until 120 with the wait for the fade, then the black screen and the end on
// every call that follows.
TEST_F(BattleEndingsTest, TheTeleportFlashesClosesTheBarsAndEnds) {
  constexpr uint32_t kBlack = 0x000000ffu;
  battle().wait_flags = 0;
  battle().next_phase = 2;
  battle().schedule[2] = 0;
  prime(bg());
  prime(front());
  clear_sound();
  step() = 0;
  run(BattleClass_BattleScaduelTelepo);
  expect_fade(bg(), kFlash, 20);
  expect_untouched(front());
  EXPECT_EQ(game().sound_ctrl.request[2], 1);
  EXPECT_EQ(game().sound_ctrl.id[2], 43);
  EXPECT_EQ(battle().wait_flags, 0x10u);
  EXPECT_EQ(step(), 1);
  EXPECT_TRUE(frame_boxes().empty());

  battle().wait_flags = 0;
  prime(bg());
  run(BattleClass_BattleScaduelTelepo);
  expect_fade(front(), kFade, 30);
  expect_untouched(bg());
  EXPECT_EQ(battle().wait_flags, 0u) << "the bars run while the fade does";
  EXPECT_EQ(step(), 2);
  EXPECT_TRUE(frame_boxes().empty());

  for (int32_t h = 4; h <= 120; h += 4) {
    SCOPED_TRACE(h);
    run(BattleClass_BattleScaduelTelepo);
    EXPECT_EQ(battle().schedule[2], h);
    const float fh = static_cast<float>(h);
    const std::vector<Box> want = {{0, 0, 640, fh, 11, kBlack}, {0, 384 - fh, 640, fh, 11, kBlack}};
    EXPECT_EQ(frame_boxes(), want);
    const bool closed = h == 120;
    EXPECT_EQ(step(), closed ? 3 : 2);
    EXPECT_EQ(battle().wait_flags, closed ? 0x20u : 0u);
    EXPECT_EQ(battle().next_phase, 2);
  }
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    clear_sound();
    battle().next_phase = 2;
    run(BattleClass_BattleScaduelTelepo);
    const std::vector<Box> want = {{0, 0, 640, 384, 11, kBlack}};
    EXPECT_EQ(frame_boxes(), want);
    EXPECT_EQ(game().sound_ctrl.request[2], 1);
    EXPECT_EQ(game().sound_ctrl.id[2], 0);
    EXPECT_EQ(battle().next_phase, 4);
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(battle().schedule[2], 120);
  }
}

// A bar height the step word meets above 120 moves on at once; step words
// outside 0-3 do nothing.
TEST_F(BattleEndingsTest, TheTeleportOutsideItsSteps) {
  step() = 2;
  battle().schedule[2] = 200;
  run(BattleClass_BattleScaduelTelepo);
  EXPECT_EQ(step(), 3);
  EXPECT_EQ(frame_boxes().size(), 2u);

  for (int32_t s : {-1, 4, 40}) {
    SCOPED_TRACE(s);
    step() = s;
    battle().next_phase = 2;
    battle().wait_flags = 0;
    clear_sound();
    run(BattleClass_BattleScaduelTelepo);
    EXPECT_EQ(step(), s);
    EXPECT_TRUE(frame_boxes().empty());
    EXPECT_EQ(game().sound_ctrl.request[2], 0);
    EXPECT_EQ(battle().wait_flags, 0u);
    EXPECT_EQ(battle().next_phase, 2);
  }
}

// An entry of the teleport's table that names no handler ends the program.
TEST_F(BattleEndingsTest, ATeleportEntryWithoutAHandlerIsFatal) {
  image().write<uint8_t>(kTeleportTable + 1, 1);
  step() = 1;
  EXPECT_EXIT(run(BattleClass_BattleScaduelTelepo), ::testing::ExitedWithCode(1),
              "jump table at \\+0x3184ad went to 0x1");
}

// The schedule reaches each ending by the library's handler table; what
// each first step leaves tells them apart.
TEST_F(BattleEndingsTest, TheScheduleRunsEachEnding) {
  constexpr uint64_t kScheduleTable = 0x3180f4;
  struct Seen {
    uint8_t tap_wait;
    bool escaped;
    int32_t track2_id, front_steps;
    bool operator==(const Seen&) const = default;
  };
  struct Case {
    const char* name;
    uint8_t entry;
    Seen seen;
  } cases[] = {
      {"defeat", 25, {1, false, -1, kUntouched}},
      {"teleport", 34, {0, false, 43, kUntouched}},
      {"escape", 145, {0, true, -1, kUntouched}},
      {"end", 154, {0, false, -1, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image().write<uint8_t>(kScheduleTable + 6, c.entry);
    battle().schedule[0] = 6;
    step() = 0;
    battle().state_flags = 0;
    battle().tap_wait = 0;
    prime(front());
    clear_sound();
    call(BattleClass_BattleScadule, {self()});
    const Seen seen = {battle().tap_wait, (battle().state_flags & kEscaped) != 0, game().sound_ctrl.id[2],
                       front().remaining};
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(step(), 1);
  }
}

// Each ending, with its fade or without, runs to its request and the
// battle scene's next step ends the battle: the defeat's mark becomes the
// game mode after the battle, the other endings leave the stored one.
TEST_F(BattleEndingsTest, EachEndingEndsTheBattle) {
  BattleSceneTest::write_phase_table(image());
  constexpr int32_t kStoredMode = 7;
  struct Case {
    const char* name;
    GuestFn handler;
    int32_t mode;
  } cases[] = {
      {"defeat", BattleClass_BattleScaduleLose, 1},
      {"escape", BattleClass_BattleScaduleEscape, kStoredMode},
      {"end", BattleClass_BattleScaduleEnd, kStoredMode},
      {"teleport", BattleClass_BattleScaduelTelepo, kStoredMode},
  };
  for (const Case& c : cases) {
    for (const uint32_t flags2 : {0u, kNoClosingFade}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << flags2);
      battle().phase = battle().next_phase = 2;
      battle().state_flags = flags2;
      battle().end_mode = kStoredMode;
      battle().schedule[2] = 0;
      step() = 0;
      game().next_scene = -1;
      int calls = 0;
      while (battle().next_phase != 4 && calls < 40) {
        run(c.handler);
        ++calls;
      }
      ASSERT_EQ(battle().next_phase, 4);
      call(BattleClass_BattleScene, {self()});
      EXPECT_EQ(battle().phase, 0) << "the battle ended";
      EXPECT_EQ(game().next_scene, c.mode);
      frame_boxes();
    }
  }
}

}  // namespace
