// KelEfcData on blobs from the test suite's builder: key frames held,
// interpolated (fused) and not yet started, whole KeyFrameParam records
// compared; the key search and loop folding; anchors on the screen and at
// the anchor objects, noAnchor, an orbit; the event layer's tint and numbers;
// objects driven by their layers; broken blobs binding empty; files.
#include "game/engine/scene/efc_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/file_manager.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_data.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "support/efc_fixture.h"

namespace {

using efc_test::Blob;
using efc_test::Effect;
using efc_test::Key;
using efc_test::Layer;
using efc_test::Track;

float lerp(float from, float to, float f) { return std::fmaf(to - from, f, from); }

// One layer without content of its own: content from time 2; position keys
// at 0 and 10 interpolating; rotation held; scale from time 3; colour keys
// at 0 and 3 interpolating toward the record after key 0's; blend modes,
// never interpolated.
TEST_F(EfcTest, KeyFramesAtTimes) {
  Effect e;
  Layer l;
  l.tracks = {
      Track{{{2, 0, 0}}},              // content (type 6: nothing copied)
      Track{},                         // no anchor keys
      Track{{{0, 1, 0}, {10, 1, 2}}},  // position: v0 toward v1, then v2
      Track{},                         // no orbit
      Track{{{0, 0, 0}, {10, 0, 1}}},  // rotation held
      Track{{{3, 0, 0}}},              // scale
      Track{{{0, 1, 0}, {3, 1, 2}}},   // colour
      Track{{{0, 1, 0}, {10, 1, 1}}},  // blend mode
  };
  e.layers = {l};
  e.positions = {{0.1f, 0.2f, -0.3f}, {10.7f, 20, 30}, {100, 100, 100}};
  e.rotations = {30, 60};
  e.scales = {{2, 2, 2}};
  e.colours = {{0.1f, 0.2f, 0.3f, 0.4f}, {0.7f, 0.9f, 0.35f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
  e.blends = {2, 3};
  KelEfcData d = bind(untracked(efc_test::build(e)));
  ASSERT_NE(d.data, 0u);

  const vector3 v0{0.1f, 0.2f, -0.3f}, v1{10.7f, 20, 30}, v2{100, 100, 100};
  const color4f c0{0.1f, 0.2f, 0.3f, 0.4f}, c1{0.7f, 0.9f, 0.35f, 1}, c2{0.5f, 0.5f, 0.5f, 0.5f};
  for (int32_t t : {-1, 0, 1, 2, 3, 5, 9, 10, 12}) {
    KeyFrameParam want = reset_param();
    if (t >= 2) want.content_time = static_cast<float>(t), want.content_key_time = 2;
    if (t >= 10) {
      want.position = v2;
    } else if (t >= 0) {
      const float f = static_cast<float>(t) / 10.0f;
      want.position = {lerp(v0.x, v1.x, f), lerp(v0.y, v1.y, f), lerp(v0.z, v1.z, f)};
    }
    want.world_position = want.position;
    if (t >= 0) want.rotation = t >= 10 ? 60 : 30;
    if (t >= 3) want.scale = {2, 2, 2};
    if (t >= 3) {
      want.color = c2;
    } else if (t >= 0) {
      const float f = static_cast<float>(t) / 3.0f;
      want.color = {lerp(c0.r, c1.r, f), lerp(c0.g, c1.g, f), lerp(c0.b, c1.b, f), lerp(c0.a, c1.a, f)};
    }
    if (t >= 0) want.blend_mode = t >= 10 ? 3 : 2;
    std::vector<KeyFrameParam> params;
    evaluate(d, params, t);
    expect_param(params[0], want, "time " + std::to_string(t));
  }
}

// Content records: a rectangle's three floats and a circle's radius,
// segments (rounded toward zero) and alpha factors move toward the next
// key's own record; an image record is copied, never interpolated.
TEST_F(EfcTest, ContentInterpolation) {
  Effect e;
  auto layer = [](int16_t type) {
    Layer l;
    l.content_type = type;
    l.tracks = {Track{{{0, 1, 0}, {10, 1, 2}}}};
    return l;
  };
  e.layers = {layer(efc_blob::kRect), layer(efc_blob::kCircle), layer(efc_blob::kImage)};
  e.rects = {efc_test::rect(1, 1, 10, 20, 1), efc_test::rect(9, 9, 99, 99, 99), efc_test::rect(1, 0, 30, 40, 2)};
  e.circles = {efc_test::circle(1, 1, 10, 8, 1, 0.5f), efc_test::circle(0, 0, 0, 0, 0, 0),
               efc_test::circle(1, 1, 20, 13, 0, 1)};
  e.images = {efc_test::image(1, 1, 2, 3, 4, 5), efc_test::image(0, 0, 0, 0, 0, 0), efc_test::image(1, 9, 9, 9, 9, 9)};
  KelEfcData d = bind(untracked(efc_test::build(e)));
  std::vector<KeyFrameParam> params;
  evaluate(d, params, 5);
  auto f32 = [&](int layer, int at) {
    float v;
    std::memcpy(&v, params[layer].content + at, 4);
    return v;
  };
  auto i32 = [&](int layer, int at) {
    int32_t v;
    std::memcpy(&v, params[layer].content + at, 4);
    return v;
  };
  EXPECT_EQ(i32(0, 0), 1) << "visible from key 0";
  EXPECT_EQ(i32(0, 4), 1) << "filled from key 0";
  EXPECT_EQ(f32(0, 8), 20.0f);
  EXPECT_EQ(f32(0, 12), 30.0f);
  EXPECT_EQ(f32(0, 16), 1.5f);
  EXPECT_EQ(f32(1, 8), 15.0f);
  EXPECT_EQ(i32(1, 12), 10) << "8 + 5 x 0.5 = 10.5, toward zero";
  EXPECT_EQ(f32(1, 16), 0.5f);
  EXPECT_EQ(f32(1, 20), 0.75f);
  EXPECT_EQ(std::memcmp(params[2].content, efc_test::image(1, 1, 2, 3, 4, 5).data(), 24), 0);
  for (int k = 24; k < 64; ++k) EXPECT_EQ(params[2].content[k], 0) << k;
}

// Keys at 0, 10 and 20 in a track whose keys do not start the table; loop
// records fold the time first.
TEST_F(EfcTest, KeySearchAndLoops) {
  Effect e;
  Layer l;
  l.tracks = {Track{{{0, 0, 0}, {5, 0, 0}}}, Track{{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, {{0, 8, 0}}}, Track{},
              Track{{}, {{8, 16, 40}, {50, 60, 0}}}};
  e.layers = {l};
  KelEfcData d = bind(untracked(efc_test::build(e)));
  auto key = [&](int32_t track, int32_t t) {
    call(KelEfcData_GetKeyIndex, {guest_addr(&d), static_cast<uint32_t>(track), static_cast<uint32_t>(t)});
    return w0();
  };
  auto loop = [&](int32_t track, int32_t t) {
    call(KelEfcData_GetLoopTime, {guest_addr(&d), static_cast<uint32_t>(track), static_cast<uint32_t>(t)});
    return w0();
  };
  const std::pair<int32_t, int32_t> keys[] = {{-5, -1}, {0, 2}, {9, 2}, {10, 3}, {15, 3}, {20, 4}, {999, 4}};
  for (auto [t, want] : keys) EXPECT_EQ(key(1, t), want) << t;
  EXPECT_EQ(key(2, 5), -1) << "no keys";
  EXPECT_EQ(key(0, 3), 0);
  const std::pair<int32_t, int32_t> loops[] = {{20, 4}, {7, 7}, {-3, -3}};
  for (auto [t, want] : loops) EXPECT_EQ(loop(1, t), want) << t;
  EXPECT_EQ(loop(3, 30), 14);
  EXPECT_EQ(loop(3, 41), 41) << "past the limit, and 50 lies beyond";
  EXPECT_EQ(loop(3, 65), 55);
  EXPECT_EQ(loop(2, 30), 30) << "no loops";
}

class EfcAnchorTest : public EfcTest {
 protected:
  void SetUp() override {
    EfcTest::SetUp();
    for (KelObjCtrl* o : {&base_, &target_}) {
      std::memset(static_cast<void*>(o), 0, sizeof *o);
      call(KelObjCtrl_Initialize, {guest_addr(o)});
    }
    base_.base_position = {100, 50, 0};
    base_.position = {7, 9, 0};
    base_.anchor_width = 40;
    base_.anchor_height = 20;
    target_.base_position = {-30, 10, 0};
    target_.position = {300, 200, 0};
    target_.anchor_width = 60;
    target_.anchor_height = 80;
  }
  KelObjCtrl base_{}, target_{};
};

// Anchor values: 0, 5 and 6 the screen; 1 and 2 the live objects' base
// positions; 3 and 4 the positions recorded when they were set; the objects'
// anchor sizes; a missing object or a value outside 0..6 gives point and
// size 0.
TEST_F(EfcAnchorTest, AnchorPositions) {
  KelEfcData d{};
  d.screen_width = 640;
  d.screen_height = 384;
  d.base_obj = guest_addr(&base_);
  d.target_obj = guest_addr(&target_);
  d.base_pos = base_.position;
  d.target_pos = target_.position;
  struct Case {
    AnchorData a;
    float x, y;
    const char* what;
  };
  const Case cases[] = {
      {{0, 1, 0, 1}, 0, 0, "screen, centred"},
      {{0, 0, 0, 0}, -320, -192, "screen, left and top edge"},
      {{0, 2, 0, 2}, 320, 192, "screen, right and bottom edge"},
      {{5, 1, 6, 0}, 0, -192, "5 and 6: the screen"},
      {{1, 1, 1, 1}, -220, -142, "base object, live: its basePosition"},
      {{1, 0, 1, 0}, -240, -152, "base object, live, edges: half its anchor size"},
      {{2, 2, 2, 2}, -320, -142, "target object, live"},
      {{3, 1, 3, 1}, -313, -183, "base object, recorded"},
      {{4, 0, 4, 0}, -50, -32, "target object, recorded"},
      {{7, 2, -1, 2}, -320, -192, "values outside 0..6: point and size 0"},
      {{0, 1, 1, 1}, 0, -142, "the axes apart"},
  };
  for (const Case& c : cases) {
    uint32_t packed;
    std::memcpy(&packed, &c.a, 4);
    call(KelEfcData_CalcAnchorPosition, {guest_addr(&d), packed});
    EXPECT_EQ(guest_float(ctx(), 0), c.x) << c.what;
    EXPECT_EQ(guest_float(ctx(), 1), c.y) << c.what;
    EXPECT_EQ(guest_float(ctx(), 2), 0.0f) << c.what;
  }
  // Without the objects the object behaviours give 0.
  d.base_obj = d.target_obj = 0;
  for (int8_t v : {1, 2, 3, 4}) {
    const AnchorData a{v, 2, v, 2};
    uint32_t packed;
    std::memcpy(&packed, &a, 4);
    call(KelEfcData_CalcAnchorPosition, {guest_addr(&d), packed});
    EXPECT_EQ(guest_float(ctx(), 0), -320.0f) << int{v};
    EXPECT_EQ(guest_float(ctx(), 1), -192.0f) << int{v};
  }
  // Halves toward zero.
  d.screen_width = 641;
  d.screen_height = -5;
  const AnchorData a{0, 0, 0, 1};
  uint32_t packed;
  std::memcpy(&packed, &a, 4);
  call(KelEfcData_CalcAnchorPosition, {guest_addr(&d), packed});
  EXPECT_EQ(guest_float(ctx(), 0), -320.5f);
  EXPECT_EQ(guest_float(ctx(), 1), 0.0f);
}

// Anchor keys through SetViewParam (the control's anchor fields copied, the
// key interpolating toward the next key's own anchor), skipped by noAnchor;
// an orbit of radius (0, 10) at 90 degrees and one of (10, 0) at 0.
TEST_F(EfcAnchorTest, AnchorKeysAndOrbit) {
  Effect e;
  Layer l;
  l.tracks = {Track{}, Track{{{0, 1, 0}, {10, 1, 1}}}, Track{{{0, 0, 0}}}, Track{{{0, 0, 0}, {4, 0, 1}}}};
  e.layers = {l};
  e.anchors = {{0, 0, 0, 1}, {0, 2, 0, 1}};
  e.positions = {{5, 5, 1}};
  e.orbits = {{90, 0, 10}, {0, 10, 0}};
  KelEfcCtrl* c = control();
  c->screen_width = 640;
  c->screen_height = 384;
  call(KelEfcCtrl_SetBaseObj, {guest_addr(c), guest_addr(&base_)});
  KelEfcData d = bind(untracked(efc_test::build(e)));
  std::vector<KeyFrameParam> params;
  evaluate(d, params, 2, guest_addr(c));
  EXPECT_EQ(d.screen_width, 640) << "copied from the control";
  EXPECT_EQ(d.base_obj, guest_addr(&base_));
  EXPECT_EQ(d.base_pos.x, 7.0f);
  KeyFrameParam want = reset_param();
  want.anchor = {0, 0, 0, 1};
  want.anchor_position = {lerp(-320, 320, 0.2f), 0, 0};
  want.anchor_set = true;
  want.position = {5, 5, 1};
  want.orbit_angle = 90;
  want.orbit_radius = {0, 10};
  want.world_position = {5, -5, 1};
  expect_param(params[0], want, "time 2");
  EXPECT_EQ(params[0].anchor_position.x, -192.0f);

  evaluate(d, params, 4, guest_addr(c), 0, true);
  want = reset_param();
  want.position = {5, 5, 1};
  want.orbit_radius = {10, 0};
  want.world_position = {15, 5, 1};
  expect_param(params[0], want, "noAnchor, orbit (10, 0) at 0");

  evaluate(d, params, 0);
  EXPECT_EQ(d.screen_width, 0) << "no control: the anchor fields cleared";
  EXPECT_EQ(d.base_obj, 0u);
  EXPECT_EQ(params[0].anchor_position.x, 0.0f) << "screen of size 0";
  EXPECT_TRUE(params[0].anchor_set);
}

// The event layer (layer 0, kind 1): event numbers only at their keys' exact
// (folded) times, a tint interpolating toward the next key's own colour
// record, a tint of another kind raising nothing.
TEST_F(EfcTest, EventLayer) {
  Effect e;
  Layer ev;
  ev.kind = efc_blob::kEventLayer;
  ev.tracks = {Track{}, Track{{{5, 0, 0}, {8, 0, 1}}, {{0, 10, 0}}}, Track{}, Track{{{0, 1, 0}, {10, 1, 1}}}};
  Layer other_kind;
  other_kind.kind = efc_blob::kEventLayer;
  e.layers = {ev, other_kind};
  e.event_colours = {{0, 0xFF000080u}, {0, 0x00FF00FFu}, {1, 0x0000FFFFu}};
  e.event_numbers = {7, 9};
  KelEfcData d = bind(untracked(efc_test::build(e)));
  ASSERT_NE(d.data, 0u);
  KelEfcEventCtrl events{};
  const color4f from{1, 0, 0, 128 / 255.0f}, to{0, 1, 0, 1};
  struct Case {
    int32_t t;
    bool event;
    int32_t number;
    float f;  // the tint's fraction toward key 1
  };
  const Case cases[] = {{0, false, 0, 0},   {5, true, 7, 0.5f}, {6, false, 0, 0.6f}, {7, false, 0, 0.7f},
                        {8, true, 9, 0.8f}, {15, true, 7, 1},   {18, true, 9, 1},    {4, false, 0, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    call(KelEfcEventCtrl_Initialize, {guest_addr(&events)});
    std::vector<KeyFrameParam> params;
    evaluate(d, params, c.t, 0, guest_addr(&events));
    EXPECT_EQ(events.event_set, c.event);
    EXPECT_EQ(events.event_number, c.number);
    EXPECT_TRUE(events.tint_set);
    const color4f want = c.f >= 1 ? to
                                  : color4f{lerp(from.r, to.r, c.f), lerp(from.g, to.g, c.f), lerp(from.b, to.b, c.f),
                                            lerp(from.a, to.a, c.f)};
    EXPECT_EQ(std::memcmp(&events.tint, &want, sizeof want), 0)
        << events.tint.r << " " << events.tint.g << " " << events.tint.a;
  }
  // A tint of kind 1 raises nothing; neither does an effect without events.
  Effect k1 = e;
  k1.layers[0].tracks[1] = Track{};
  k1.layers[0].tracks[3] = Track{{{0, 0, 2}}};
  KelEfcData d1 = bind(untracked(efc_test::build(k1)));
  call(KelEfcEventCtrl_Initialize, {guest_addr(&events)});
  std::vector<KeyFrameParam> params;
  evaluate(d1, params, 3, 0, guest_addr(&events));
  EXPECT_FALSE(events.tint_set);
  EXPECT_EQ(events.tint.r, 1.0f);
  // Layer 0 must be the event layer.
  Effect later = e;
  std::swap(later.layers[0], later.layers[1]);
  later.layers[0].kind = efc_blob::kKeyFrameLayer;
  KelEfcData d2 = bind(untracked(efc_test::build(later)));
  evaluate(d2, params, 5, 0, guest_addr(&events));
  EXPECT_FALSE(events.event_set);
}

// Objects following their layers: placed back in top-left coordinates (a
// child after its parent's anchor and world position), tinted, turned and
// scaled; an object layer's animation timed by the content record, its
// flip inverted for a mirrored object, UpdateParam only while visible.
TEST_F(EfcTest, DrivenObjects) {
  Effect e;
  Layer parent;
  parent.content_type = efc_blob::kObject;
  parent.tracks = {Track{{{2, 0, 0}}}, Track{{{0, 0, 0}}}, Track{{{0, 0, 0}}}, Track{},
                   Track{{{0, 0, 0}}}, Track{{{0, 0, 0}}}, Track{{{0, 0, 0}}}};
  Layer child;
  child.content_type = efc_blob::kObject;
  child.child = 1;
  child.tracks = {Track{{{0, 0, 1}}}, Track{}, Track{{{0, 0, 1}}}};
  Layer hidden;
  hidden.content_type = efc_blob::kObject;
  hidden.tracks = {Track{{{0, 0, 2}}}};
  Layer anime;
  anime.content_type = efc_blob::kAnime;
  anime.tracks = {Track{{{0, 0, 0}}}};
  e.layers = {parent, child, hidden, anime};
  e.animes = {efc_test::anime(1, 0, 4, 10, 2, 2.0f), efc_test::anime(1, 1, 5, 3, 0, 9.0f),
              efc_test::anime(0, 0, 6, 0, 0, 1.0f)};
  e.anchors = {{0, 0, 0, 0}};
  e.positions = {{50, 60, 7}, {1, 2, 3}};
  e.rotations = {45};
  e.scales = {{2, 3, 4}};
  e.colours = {{1, 0.5f, 0.25f, 1}};
  KelEfcCtrl* c = control();
  call(KelEfcCtrl_SetEffectData, {guest_addr(c), untracked(efc_test::build(e)), 0});
  ASSERT_NE(c->efc_data.data, 0u);
  c->screen_width = 640;
  c->screen_height = 384;
  KelObjCtrl objects[4];
  for (KelObjCtrl& o : objects) {
    std::memset(static_cast<void*>(&o), 0, sizeof o);
    call(KelObjCtrl_Initialize, {guest_addr(&o)});
    o.position = {-1, -1, -1};
    o.anime.position = {-2, -2, -2};
    o.anime.anime_id = 77;
  }
  objects[0].mirrored = 1;
  for (uint32_t i = 0; i < 4; ++i) call(KelEfcCtrl_SetObjCtrl, {guest_addr(c), i, guest_addr(&objects[i])});
  auto eval = [&](int32_t t, bool no_anchor) {
    call(KelEfcData_SetViewParam,
         {guest_addr(&c->efc_data), c->params, static_cast<uint32_t>(t), guest_addr(c), 0, no_anchor ? 1u : 0u});
  };

  eval(1, false);
  EXPECT_EQ(objects[0].position.x, -1.0f) << "before its content key the layer drives nothing";
  EXPECT_EQ(objects[0].anime.anime_id, 77);

  eval(5, false);
  const KelObjCtrl& o = objects[0];
  EXPECT_EQ(o.position.x, 50.0f);
  EXPECT_EQ(o.position.y, 60.0f);
  EXPECT_EQ(o.position.z, 0.0f);
  EXPECT_EQ(o.rotation, 45.0f);
  EXPECT_EQ(o.scale.y, 3.0f);
  EXPECT_EQ(o.color.g, 0.5f);
  EXPECT_TRUE(o.anime.visible);
  EXPECT_EQ(o.anime.anime_id, 4);
  EXPECT_EQ(o.anime.time, 16.0f) << "10 + (5 - 2) x 2";
  EXPECT_EQ(o.flip, 3) << "2 inverted: mirrored";
  EXPECT_EQ(o.anime.flip, 3);
  EXPECT_EQ(o.anime.position.x, 50.0f) << "UpdateParam";
  EXPECT_EQ(o.anime.color, 0xFF7F3FFFu);
  EXPECT_EQ(o.anime.scale2.z, 4.0f);

  const KelObjCtrl& ch = objects[1];
  EXPECT_EQ(ch.position.x, 51.0f) << "1 + parent's anchor -320 and world 50, + 320";
  EXPECT_EQ(ch.position.y, 62.0f);
  EXPECT_EQ(ch.position.z, 0.0f);
  EXPECT_EQ(ch.anime.time, 3.0f) << "time mode 1 holds the start";
  EXPECT_EQ(ch.anime.anime_id, 5);
  EXPECT_EQ(ch.flip, 0);
  EXPECT_EQ(ch.color.a, 1.0f) << "reset colour";

  EXPECT_FALSE(objects[2].anime.visible);
  EXPECT_EQ(objects[2].anime.anime_id, 6);
  EXPECT_EQ(objects[2].anime.position.x, -2.0f) << "no UpdateParam while invisible";
  EXPECT_EQ(objects[2].position.x, 320.0f);

  EXPECT_EQ(objects[3].position.x, 320.0f) << "an animation layer's object follows";
  EXPECT_EQ(objects[3].anime.anime_id, 77) << "but its animation is not touched";

  eval(5, true);
  EXPECT_EQ(objects[0].position.x, 370.0f) << "noAnchor: no anchor, still back in top-left coordinates";
  EXPECT_EQ(objects[0].position.y, 252.0f);

  // Run from the key: start + elapsed x rate, the product rounded before the
  // sum.
  Effect one;
  one.layers = {parent};
  one.layers[0].tracks = {Track{{{0, 0, 0}}}};
  one.animes = {efc_test::anime(1, 0, 4, 1, 0, 1.1f)};
  KelEfcCtrl* k = control();
  call(KelEfcCtrl_SetEffectData, {guest_addr(k), untracked(efc_test::build(one)), 0});
  call(KelEfcCtrl_SetObjCtrl, {guest_addr(k), 0, guest_addr(&objects[2])});
  call(KelEfcData_SetViewParam, {guest_addr(&k->efc_data), k->params, 7, guest_addr(k), 0, 0});
  const float elapsed = 7 * 1.1f;
  EXPECT_EQ(objects[2].anime.time, 1 + elapsed);
  EXPECT_NE(objects[2].anime.time, std::fmaf(7, 1.1f, 1)) << "two roundings, not one";
}

// In a game allocation or a file, every offset, range, value record and the
// presets must lie inside: each broken blob binds empty, SetDataForFile
// refuses it (the binding as it was, the block freed), and a control gets
// no data. The whole blob binds in all three ways.
TEST_F(EfcTest, BrokenBlobsBindEmpty) {
  Effect e;
  Layer ev;
  ev.kind = efc_blob::kEventLayer;
  ev.tracks = {Track{}, Track{{{5, 0, 0}}}, Track{}, Track{{{0, 1, 0}, {10, 1, 1}}}};
  Layer l;
  l.content_type = efc_blob::kRect;
  l.tracks = {Track{{{0, 1, 0}, {10, 0, 1}}, {{0, 20, 0}}}, Track{}, Track{{{0, 1, 0}, {10, 0, 2}}}};
  e.layers = {ev, l};
  e.rects = {efc_test::rect(1, 1, 4, 4), efc_test::rect(1, 1, 8, 8)};
  e.positions = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
  e.event_colours = {{0, 0xFFFFFFFFu}, {0, 0x000000FFu}};
  e.event_numbers = {3};
  e.presets = {{1, {1, 0, 0, 1}, {0, 0, 0, 0}}};
  const Blob good = efc_test::build(e);
  // Layer 1's tracks are 4..6; its position track's first key is key 5.
  const uint32_t position_track = 4 + 2, position_key = 5;
  // The last whole position record inside the blob.
  const int16_t last = static_cast<int16_t>((good.bytes.size() - good.word[14]) / 12 - 1);

  struct Case {
    const char* what;
    std::function<void(Blob&)> brk;
    size_t short_by = 0;
  };
  const Case cases[] = {
      {"a header offset past the end",
       [](Blob& b) { b.put<int32_t>(4 * 2, static_cast<int32_t>(b.bytes.size()) + 1); }},
      {"a negative header offset", [](Blob& b) { b.put<int32_t>(4 * 13, -4); }},
      {"a content table past the end", [](Blob& b) { b.put<int32_t>(4 * 10, 1 << 20); }},
      {"the block ends inside the header", [](Blob& b) { b.bytes.resize(80); }},
      {"the info record past the end", [](Blob& b) { b.put<int32_t>(0, static_cast<int32_t>(b.bytes.size()) - 4); }},
      {"more layers than the table holds", [](Blob& b) { b.put<uint32_t>(b.word[0] + 4, 100000); }},
      {"a huge layer count", [](Blob& b) { b.put<uint32_t>(b.word[0] + 4, 0xFFFFFFFFu); }},
      {"a track range past the end", [](Blob& b) { b.put<int16_t>(b.layer(1) + 8, 30000); }},
      {"a negative first track", [](Blob& b) { b.put<int16_t>(b.layer(1) + 10, -1); }},
      {"a key range past the end", [=](Blob& b) { b.put<int16_t>(b.track(position_track) + 2, 30000); }},
      {"a negative first key", [=](Blob& b) { b.put<int16_t>(b.track(position_track) + 4, -3); }},
      {"a loop range past the end", [](Blob& b) { b.put<int16_t>(b.track(4) + 6, 30000); }},
      {"a negative first loop", [](Blob& b) { b.put<int16_t>(b.track(4) + 8, -1); }},
      {"a value past the end", [=](Blob& b) { b.put<int16_t>(b.key(position_key + 1) + 4, 30000); }},
      {"a negative value", [=](Blob& b) { b.put<int16_t>(b.key(position_key + 1) + 4, -1); }},
      {"an interpolating key's next record past the end",
       [=](Blob& b) { b.put<int16_t>(b.key(position_key) + 4, last); }},
      {"a content record past the end", [](Blob& b) { b.put<int16_t>(b.key(3) + 4, 30000); }},
      {"an event number past the end", [](Blob& b) { b.put<int16_t>(b.key(0) + 4, 30000); }},
      {"an event colour past the end", [](Blob& b) { b.put<int16_t>(b.key(2) + 4, 30000); }},
      {"more presets than fit", [](Blob& b) { b.put<int32_t>(b.word[23], 1000); }},
      {"the block ends inside the last preset", [](Blob&) {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Blob b = good;
    c.brk(b);
    KelEfcData d = bind(tracked(b, c.short_by));
    EXPECT_EQ(d.data, 0u);
    EXPECT_EQ(d.layer_count, 0u);
    EXPECT_EQ(d.effect_length, 0u);
    EXPECT_EQ(d.layer_table | d.key_table | d.position_table | d.env_presets, 0u);
    Blob f = b;
    f.bytes.resize(f.bytes.size() - c.short_by);
    const int32_t blocks = memory_lists().block_count;
    KelEfcData kept = bind(untracked(good));
    const KelEfcData before = kept;
    call(KelEfcData_SetDataForFile, {guest_addr(&kept), file(f), 0});
    EXPECT_EQ(w0() & 0xff, 0);
    EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0) << "the binding as it was";
    EXPECT_EQ(memory_lists().block_count, blocks) << "the loaded block freed";
    KelEfcCtrl* ctl = control();
    call(KelEfcCtrl_SetEffectData, {guest_addr(ctl), tracked(b, c.short_by), 0});
    EXPECT_EQ(ctl->efc_data.data, 0u);
    EXPECT_EQ(ctl->refs | ctl->params, 0u);
  }
  // A hold key may name the last record, and so may a key whose
  // interpolation is neither 0 nor 1: it does not interpolate either.
  for (uint16_t interpolation : {0, 2}) {
    SCOPED_TRACE(interpolation);
    Blob hold = good;
    hold.put<uint16_t>(hold.key(position_key) + 2, interpolation);
    hold.put<int16_t>(hold.key(position_key) + 4, last);
    EXPECT_NE(bind(tracked(hold)).data, 0u);
  }
  // Whole, and at an offset inside its block.
  for (int32_t offset : {0, 12}) {
    Blob b;
    b.bytes.assign(static_cast<size_t>(offset), 0xEE);
    b.bytes.insert(b.bytes.end(), good.bytes.begin(), good.bytes.end());
    const uint64_t buffer = tracked(b);
    KelEfcData d = bind(buffer, offset);
    EXPECT_EQ(d.data, buffer + static_cast<uint64_t>(offset));
    EXPECT_EQ(d.layer_count, 2u);
    EXPECT_EQ(d.env_preset_count, 1);
    EXPECT_EQ(d.env_presets, d.data + good.word[23] + 4);
  }
  EXPECT_EQ(bind(tracked(good), static_cast<int32_t>(good.bytes.size()) - 8).data, 0u)
      << "an offset that puts the header past its block";
}

// A loose file, through the file manager or without one, is the binding's
// own and Release frees it; a missing file leaves the binding as it was. A
// blob outside the memory lists is bound as it is.
TEST_F(EfcTest, FilesAndUntrackedBlobs) {
  Effect e;
  Layer l;
  l.tracks = {Track{{{0, 0, 0}}}};
  e.layers = {l, l, l};
  e.length = 44;
  const Blob b = efc_test::build(e);
  KelFileManager files{};
  call(KelFileManager_Initialize, {guest_addr(&files)});
  for (uint64_t manager : {uint64_t{0}, guest_addr(&files)}) {
    SCOPED_TRACE(manager);
    const int32_t blocks = memory_lists().block_count;
    KelEfcData d{};
    call(KelEfcData_SetDataForFile, {guest_addr(&d), file(b), manager});
    EXPECT_EQ(w0() & 0xff, 1);
    EXPECT_TRUE(d.owns_data);
    EXPECT_EQ(d.effect_length, 44u);
    EXPECT_EQ(d.layer_count, 3u);
    EXPECT_EQ(memory_lists().block_count, blocks + 1);
    const KelEfcData before = d;
    call(KelEfcData_SetDataForFile, {guest_addr(&d), text("missing.efc"), manager});
    EXPECT_EQ(w0() & 0xff, 0);
    EXPECT_EQ(std::memcmp(&d, &before, sizeof d), 0);
    call(KelEfcData_Release, {guest_addr(&d)});
    EXPECT_EQ(memory_lists().block_count, blocks);
    EXPECT_EQ(d.data, 0u);
    EXPECT_FALSE(d.owns_data);
  }
  // Untracked: trusted, as the game trusts it.
  Blob many = b;
  many.put<uint32_t>(many.word[0] + 4, 1000);
  KelEfcData d = bind(untracked(many));
  EXPECT_EQ(d.layer_count, 1000u);
  EXPECT_FALSE(d.owns_data);
  // Initialize keeps the anchor fields.
  d.screen_width = 9;
  call(KelEfcData_Initialize, {guest_addr(&d)});
  EXPECT_EQ(d.data, 0u);
  EXPECT_EQ(d.layer_count, 0u);
  EXPECT_EQ(d.screen_width, 9);
}

// InitKeyFrameParam sets what it resets and leaves the rest; CopyKeyFrameParam
// copies all 180 bytes.
TEST_F(EfcTest, InitAndCopyKeyFrameParam) {
  KeyFrameParam p;
  std::memset(&p, 0x77, sizeof p);
  call(KelEfcData_InitKeyFrameParam, {guest_addr(&p)});
  KeyFrameParam want = reset_param();
  std::memset(want.unused, 0x77, sizeof want.unused);
  std::memset(&want.content_key_time, 0x77, 4);
  std::memset(want.pad, 0x77, sizeof want.pad);
  expect_param(p, want, "reset");
  KeyFrameParam q;
  std::memset(&q, 0, sizeof q);
  p.world_position.y = 3;
  call(KelEfcData_CopyKeyFrameParam, {guest_addr(&q), guest_addr(&p)});
  EXPECT_EQ(std::memcmp(&q, &p, sizeof p), 0);
}

}  // namespace
