// KelEfcCtrl, KelEfcEventCtrl and KelEfcManager: the reset values; the three
// data setters (memory-list type 9, the 64-bit array sizes); the slot and
// anchor setters; Exec and Draw with the draw hook; the manager's step (an
// effect of length 30 returned in the Exec that evaluated time 29), its
// switches, events, drawing and counts; Finalize giving back animation and
// nested effect controls and reference textures; the manager's walk when a
// finished effect returns the control after it.
#include "game/engine/scene/efc_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "runtime/guest_hooks.h"
#include "support/anm_blob.h"
#include "support/efc_fixture.h"

namespace {

using efc_test::Effect;
using efc_test::Layer;
using efc_test::Track;

class EfcCtrlTest : public EfcTest {
 protected:
  void SetUp() override {
    EfcTest::SetUp();
    call(KelObjectAllocater_KelEfcCtrl_Create, {pool(), 4});
  }
  void TearDown() override {
    call(KelObjectAllocater_KelEfcCtrl_Release, {pool()});
    EfcTest::TearDown();
  }
  uint64_t pool() { return guest_addr(&pool_); }
  // A control taken from the pool, its pool set, bound to `e` (outside the
  // memory lists).
  KelEfcCtrl* take(const Effect* e = nullptr) {
    KelEfcCtrl* c = guest_ptr<KelEfcCtrl>(call(KelObjectAllocater_KelEfcCtrl_Alloc, {pool()}));
    c->pool = pool();
    if (e != nullptr) call(KelEfcCtrl_SetEffectData, {guest_addr(c), untracked(efc_test::build(*e)), 0});
    return c;
  }
  std::vector<uint64_t> active() const {
    std::vector<uint64_t> out;
    for (uint64_t c = pool_.head; c != 0 && out.size() <= 8; c = guest_ptr<KelEfcCtrl>(c)->next) out.push_back(c);
    return out;
  }
  std::vector<uint64_t> free_list() const {
    std::vector<uint64_t> out;
    for (uint64_t c = pool_.free_list; c != 0 && out.size() <= 8; c = guest_ptr<KelEfcCtrl>(c)->next) out.push_back(c);
    return out;
  }
  void exec(uint64_t events = 0) { call(KelEfcManager_Exec, {pool(), events}); }
  bool playing() { return (call(KelEfcManager_IsPlaying, {pool()}) & 0xff) != 0; }
  bool not_check_playing() { return (call(KelEfcManager_IsNotCheckPlaying, {pool()}) & 0xff) != 0; }

  KelObjectAllocater pool_{};
};

// An effect of `length` with one rectangle layer.
Effect rect_effect(uint32_t length) {
  Effect e;
  e.length = length;
  Layer l;
  l.content_type = efc_blob::kRect;
  l.tracks = {Track{{{0, 0, 0}}}};
  e.layers = {l};
  e.rects = {efc_test::rect(1, 1, 2, 2)};
  return e;
}

// An event layer raising event number `number` and a tint at time 0 and on.
Effect event_effect(uint32_t length, int16_t number, uint32_t tint, int16_t at = 0) {
  Effect e;
  e.length = length;
  Layer ev;
  ev.kind = efc_blob::kEventLayer;
  ev.tracks = {Track{}, Track{{{at, 0, 0}}}, Track{}, Track{{{0, 0, 0}}}};
  e.layers = {ev};
  e.event_numbers = {number};
  e.event_colours = {{0, tint}};
  return e;
}

TEST_F(EfcCtrlTest, ResetValues) {
  KelEfcCtrl* c = control();
  EXPECT_TRUE(c->playing);
  EXPECT_FALSE(c->no_anchor || c->persistent);
  EXPECT_EQ(c->color, 0xFFFFFFFFu);
  EXPECT_EQ(c->time, 0.0f);
  EXPECT_EQ(c->speed, 1.0f);
  EXPECT_EQ(c->check_flags, 0u);
  EXPECT_EQ(c->env_index, -1);
  EXPECT_EQ(c->efc_data.data | c->refs | c->params | c->events | c->base_obj, 0u);
  EXPECT_EQ(c->efc_data.screen_width, 0);
  for (uint8_t b : c->spare) EXPECT_EQ(b, 0);
  EXPECT_EQ(c->allocated, 0x5a) << "the header is not touched";
  EXPECT_EQ(c->managed, 0x5a);
  EXPECT_EQ(c->pool, 0u) << "not reset (the fixture cleared it)";
  c->pool = 1234;
  call(KelEfcCtrl_Initialize, {guest_addr(c)});
  EXPECT_EQ(c->pool, 1234u);
  c->pool = 0;

  KelEfcEventCtrl e;
  std::memset(&e, 0x5a, sizeof e);
  call(KelEfcEventCtrl_Initialize, {guest_addr(&e)});
  EXPECT_EQ(e.flag_a | e.flag_b, 0);
  EXPECT_EQ(e.word, 0);
  EXPECT_EQ(e.color.a, 1.0f);
  EXPECT_FALSE(e.tint_set || e.event_set);
  EXPECT_EQ(e.tint.r, 1.0f);
  EXPECT_EQ(e.event_number, 0);
}

// The three data setters: arrays of 32 and 180 bytes a layer in memory-list
// type 9; a copied binding never owns its blob; a file's blob is the
// control's and goes with it; arrays past the int range are refused.
TEST_F(EfcCtrlTest, DataSetters) {
  const Effect e = rect_effect(30);
  Effect three = e;
  three.layers = {e.layers[0], e.layers[0], e.layers[0]};
  const efc_test::Blob blob = efc_test::build(three);
  KelEfcCtrl* c = control();
  const int32_t blocks = memory_lists().block_count;
  call(setMemoryListType, {4});
  call(KelEfcCtrl_SetEffectData, {guest_addr(c), tracked(blob), 0});
  EXPECT_EQ(memory_lists().current, 4) << "type 9 pushed and popped";
  ASSERT_NE(c->refs, 0u);
  for (auto [array, size] : {std::pair{c->refs, 3 * 32}, std::pair{c->params, 3 * 180}}) {
    const MemoryBlockHeader h = guest_read<MemoryBlockHeader>(array - kMemoryBlockHeaderSize);
    EXPECT_EQ(h.type, kEfcArrayMemoryType);
    EXPECT_EQ(h.size, size);
  }
  EXPECT_FALSE(c->efc_data.owns_data);
  EXPECT_EQ(memory_lists().block_count, blocks + 3);

  // From a file: owned; a copy of that binding does not own it.
  call(KelEfcCtrl_SetEffectDataForFile, {guest_addr(c), file(blob), 0});
  EXPECT_EQ(w0() & 0xff, 1);
  EXPECT_TRUE(c->efc_data.owns_data);
  EXPECT_EQ(memory_lists().block_count, blocks + 4) << "the old arrays freed, the file and new arrays";
  KelEfcCtrl* copy = control();
  call(KelEfcCtrl_SetEffectData_data, {guest_addr(copy), guest_addr(&c->efc_data)});
  EXPECT_EQ(copy->efc_data.data, c->efc_data.data);
  EXPECT_EQ(copy->efc_data.layer_count, 3u);
  EXPECT_FALSE(copy->efc_data.owns_data);
  EXPECT_NE(copy->params, c->params);
  call(KelEfcCtrl_Release, {guest_addr(copy)});
  EXPECT_EQ(memory_lists().block_count, blocks + 4) << "the copy's arrays only";
  call(KelEfcCtrl_SetEffectData_data, {guest_addr(copy), 0});
  EXPECT_EQ(copy->efc_data.data, 0u);

  // A missing file, or a null buffer, leaves the control released.
  call(KelEfcCtrl_SetEffectDataForFile, {guest_addr(c), text("missing.efc"), 0});
  EXPECT_EQ(w0() & 0xff, 0);
  EXPECT_EQ(c->efc_data.data | c->refs | c->params, 0u);
  EXPECT_EQ(memory_lists().block_count, blocks + 1) << "only the first blob, which the control never owned";
  call(KelEfcCtrl_SetEffectData, {guest_addr(c), tracked(blob), 0});
  call(KelEfcCtrl_SetEffectData, {guest_addr(c), 0, 0});
  EXPECT_EQ(c->efc_data.data | c->refs | c->params, 0u);

  // Layer counts whose parameter array passes the int range: no data, even
  // for a blob outside the memory lists.
  for (uint32_t layers : {12000000u, 0xFFFFFFFFu}) {
    efc_test::Blob big = blob;
    big.put<uint32_t>(big.word[0] + 4, layers);
    const int32_t before = memory_lists().block_count;
    call(KelEfcCtrl_SetEffectData, {guest_addr(c), untracked(big), 0});
    EXPECT_EQ(c->efc_data.data | c->refs | c->params, 0u) << layers;
    EXPECT_EQ(memory_lists().block_count, before);
  }
  call(resetMemoryListType);
}

// Slot setters: the four fields of slot `layer`; -1, layerCount and a
// control without data change nothing. SetBaseObj and SetTargetObj record
// the object's position at that moment; null keeps the previous ones.
TEST_F(EfcCtrlTest, SlotAndAnchorSetters) {
  Effect e = rect_effect(30);
  e.layers = {e.layers[0], e.layers[0]};
  KelEfcCtrl* c = control();
  const uint64_t marker = 0xABCD00;
  struct Setter {
    GuestFn fn;
    size_t field;
  };
  const Setter setters[] = {{KelEfcCtrl_SetImage, offsetof(EfcRefObj, image)},
                            {KelEfcCtrl_SetAnmCtrl, offsetof(EfcRefObj, anime)},
                            {KelEfcCtrl_SetEfcCtrl, offsetof(EfcRefObj, effect)},
                            {KelEfcCtrl_SetObjCtrl, offsetof(EfcRefObj, object)}};
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.field);
    call(s.fn, {guest_addr(c), 0, marker});  // no data: nothing
    call(KelEfcCtrl_SetEffectData, {guest_addr(c), untracked(efc_test::build(e)), 0});
    for (uint32_t layer : {static_cast<uint32_t>(-1), 2u}) call(s.fn, {guest_addr(c), layer, marker});
    call(s.fn, {guest_addr(c), 1, marker + 1});
    const uint8_t* refs = guest_ptr<uint8_t>(c->refs);
    for (size_t k = 0; k < 64; ++k) {
      if (k < 32 + s.field || k >= 40 + s.field) {
        EXPECT_EQ(refs[k], 0) << k;
      }
    }
    EXPECT_EQ(guest_read<uint64_t>(c->refs + 32 + s.field), marker + 1);
    call(KelEfcCtrl_Release, {guest_addr(c)});
  }

  KelObjCtrl a{}, b{};
  a.position = {1, 2, 3};
  b.position = {4, 5, 6};
  call(KelEfcCtrl_SetBaseObj, {guest_addr(c), guest_addr(&a)});
  call(KelEfcCtrl_SetTargetObj, {guest_addr(c), guest_addr(&b)});
  a.position = {9, 9, 9};
  call(KelEfcCtrl_SetBaseObj, {guest_addr(c), 0});
  call(KelEfcCtrl_SetTargetObj, {guest_addr(c), 0});
  EXPECT_EQ(c->base_obj, guest_addr(&a));
  EXPECT_EQ(c->base_pos.y, 2.0f) << "the position when it was set";
  EXPECT_EQ(c->target_obj, guest_addr(&b));
  EXPECT_EQ(c->target_pos.z, 6.0f);
}

// The control's own Exec: evaluated at its time toward zero into its own
// event record, then stepped while playing; nothing without data.
TEST_F(EfcCtrlTest, OwnExec) {
  KelEfcCtrl* c = control();
  c->time = 3;
  call(KelEfcCtrl_Exec, {guest_addr(c)});
  EXPECT_EQ(c->time, 3.0f) << "no data";
  const Effect e = event_effect(100, 42, 0x112233FFu, 2);
  call(KelEfcCtrl_SetEffectData, {guest_addr(c), untracked(efc_test::build(e)), 0});
  KelEfcEventCtrl events{};
  c->events = guest_addr(&events);
  struct Case {
    float time, speed;
    bool playing, raised;
    float after;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{2.75f, 0.5f, true, true, 3.25f}, {1.5f, 1, true, false, 2.5f}, {-0.5f, 1, true, false, 0.5f},
                        {2, 1, false, true, 2},           {nan, 1, true, false, nan},   {3e9f, 1, true, false, 3e9f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.time);
    call(KelEfcEventCtrl_Initialize, {guest_addr(&events)});
    c->time = k.time;
    c->speed = k.speed;
    c->playing = k.playing;
    call(KelEfcCtrl_Exec, {guest_addr(c)});
    EXPECT_EQ(events.event_set, k.raised) << "an event at 2 exactly";
    EXPECT_TRUE(events.tint_set);
    if (std::isnan(k.after)) {
      EXPECT_TRUE(std::isnan(c->time));
    } else {
      EXPECT_EQ(c->time, k.after);
    }
  }
}

// Length 30 at speed 1: evaluated at 0 .. 29, returned to the pool (reset)
// in the Exec that evaluated 29, which raised its event.
TEST_F(EfcCtrlTest, FinishedEffectReturnedToItsPool) {
  const Effect e = event_effect(30, 29, 0xFFFFFFFFu, 29);
  KelEfcCtrl* c = take(&e);
  KelEfcEventCtrl events{};
  for (int step = 0; step < 30; ++step) {
    ASSERT_EQ(active(), std::vector<uint64_t>{guest_addr(c)}) << step;
    EXPECT_EQ(c->time, static_cast<float>(step));
    call(KelEfcEventCtrl_Initialize, {guest_addr(&events)});
    exec(guest_addr(&events));
    EXPECT_EQ(events.event_set, step == 29) << step;
  }
  EXPECT_EQ(events.event_number, 29);
  EXPECT_TRUE(active().empty());
  EXPECT_EQ(pool_.free_list, guest_addr(c));
  EXPECT_EQ(c->prev, 0u);
  EXPECT_EQ(c->efc_data.data | c->refs | c->params, 0u) << "finalised";
  EXPECT_EQ(c->time, 0.0f) << "reset";
  EXPECT_EQ(c->pool, pool()) << "pool is not reset";
  EXPECT_FALSE(playing());
}

// The switches: persistent, no pool, unmanaged, not waited for (checkFlags
// bit 0), a NaN time, and no data at all.
TEST_F(EfcCtrlTest, ManagerSwitches) {
  struct Case {
    const char* what;
    std::function<void(KelEfcCtrl*)> set;
    bool playing, not_check;  // the counts at the start
    bool returned;            // after 10 steps
    float time;               // its time after 10 steps (when not returned)
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"plain", [](KelEfcCtrl*) {}, true, false, true, 0},
      {"persistent", [](KelEfcCtrl* c) { c->persistent = true; }, false, false, false, 10},
      {"no pool", [](KelEfcCtrl* c) { c->pool = 0; }, true, false, false, 10},
      {"unmanaged", [](KelEfcCtrl* c) { c->managed = 0; }, false, false, false, 0},
      {"not waited for", [](KelEfcCtrl* c) { c->check_flags = 3; }, false, true, true, 0},
      {"NaN time", [nan](KelEfcCtrl* c) { c->time = nan; }, true, false, false, nan},
      {"no data: returned at its first step", [this](KelEfcCtrl* c) { call(KelEfcCtrl_Release, {guest_addr(c)}); },
       true, false, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Effect e = rect_effect(5);
    KelEfcCtrl* c = take(&e);
    k.set(c);
    EXPECT_EQ(playing(), k.playing);
    EXPECT_EQ(not_check_playing(), k.not_check);
    exec();
    gl_frame_clear_lists();
    call(KelEfcManager_Draw, {pool(), self(), 0});
    EXPECT_EQ(gl_frame.draws.size(), c->managed != 0 && c->efc_data.data != 0 ? 1u : 0u);
    for (int step = 1; step < 10; ++step) exec();
    EXPECT_EQ(active().empty(), k.returned);
    if (k.returned) {
      EXPECT_EQ(pool_.free_list, guest_addr(c));
      EXPECT_FALSE(playing());
      EXPECT_FALSE(not_check_playing());
      continue;
    }
    if (std::isnan(k.time)) {
      EXPECT_TRUE(std::isnan(c->time));
    } else {
      EXPECT_EQ(c->time, k.time);
    }
    c->managed = 1;
    call(KelObjectAllocater_KelEfcCtrl_Free, {pool(), guest_addr(c)});
  }
}

// The manager's event record takes the events of every managed effect, the
// last one's winning; the controls' own records are not used.
TEST_F(EfcCtrlTest, ManagerEventsFromTheLastEffect) {
  const Effect red = event_effect(50, 1, 0xFF0000FFu), green = event_effect(50, 2, 0x00FF00FFu),
               blue = event_effect(50, 3, 0x0000FFFFu);
  KelEfcCtrl* a = take(&red);
  KelEfcCtrl* b = take(&green);
  KelEfcCtrl* skipped = take(&blue);
  skipped->managed = 0;
  KelEfcEventCtrl own{}, events{};
  call(KelEfcEventCtrl_Initialize, {guest_addr(&own)});
  a->events = b->events = guest_addr(&own);
  call(KelEfcEventCtrl_Initialize, {guest_addr(&events)});
  exec(guest_addr(&events));
  EXPECT_TRUE(events.event_set);
  EXPECT_EQ(events.event_number, 2);
  EXPECT_EQ(events.tint.g, 1.0f);
  EXPECT_EQ(events.tint.r, 0.0f);
  EXPECT_FALSE(own.event_set || own.tint_set);
  EXPECT_EQ(skipped->time, 0.0f);
}

// Finalize gives back what the key-frame layers hold: animation controls
// (with their reference textures when releaseImages) to their pools, nested
// effects to theirs (finalised in turn), reference textures to their
// manager; the rest stays.
TEST_F(EfcCtrlTest, FinalizeGivesBack) {
  KelTextureManager textures{};
  call(KelTextureManager_Create, {guest_addr(&textures), 8});
  call(KelTextureManager_InitReferenceWork, {guest_addr(&textures), 0, 7});
  auto reference = [&](int32_t id) {
    return guest_ptr<KelTexture>(
        call(KelTextureManager_AllocReferenceWork, {guest_addr(&textures), static_cast<uint32_t>(id)}));
  };
  KelTexture* anime_tex = reference(1);
  KelTexture* image_tex = reference(2);
  KelTexture* kept_tex = reference(3);
  KelTexture plain = texture(4, 4, 4, 4);

  KelObjectAllocater anm_pool{};
  call(KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&anm_pool), 4});
  const anm_test::Blob ab = anm_test::build({0, 1}, {{0, 0, 0, 2, 2}}, {});
  std::vector<uint8_t> anm_bytes(64, 0);
  anm_bytes.insert(anm_bytes.end(), ab.bytes.begin(), ab.bytes.end());
  auto anime = [&](bool release_images, bool pooled) {
    KelAnmCtrl* a = guest_ptr<KelAnmCtrl>(call(KelObjectAllocater_KelAnmCtrl_Alloc, {guest_addr(&anm_pool)}));
    call(KelAnmCtrl_SetAnimeData, {guest_addr(a), guest_addr(anm_bytes.data()) + 64, 0});
    a->release_images = release_images;
    a->pool = pooled ? guest_addr(&anm_pool) : 0;
    return a;
  };
  KelAnmCtrl* given = anime(true, true);
  call(KelAnmCtrl_SetImageList, {guest_addr(given), 0, guest_addr(anime_tex)});
  call(KelAnmCtrl_SetImageList, {guest_addr(given), 1, guest_addr(&plain)});
  KelAnmCtrl* object_layer = anime(false, true);
  call(KelAnmCtrl_SetImageList, {guest_addr(object_layer), 0, guest_addr(kept_tex)});
  KelAnmCtrl* unpooled = anime(true, false);
  const uint64_t spare = anm_pool.free_list;

  KelEfcCtrl* nested = take();
  const Effect inner = rect_effect(10);
  KelEfcCtrl* inner_nested = take(&inner);
  call(KelEfcCtrl_SetEffectData, {guest_addr(nested), untracked(efc_test::build([] {
                                    Effect e = rect_effect(10);
                                    e.layers[0].content_type = efc_blob::kEffect;
                                    e.nesteds = {efc_test::nested(1, 0, 0, 0, 1)};
                                    return e;
                                  }())),
                                  0});
  call(KelEfcCtrl_SetEfcCtrl, {guest_addr(nested), 0, guest_addr(inner_nested)});

  Effect e;
  auto layer = [](int16_t type, uint16_t kind = 0) {
    Layer l;
    l.kind = kind;
    l.content_type = type;
    return l;
  };
  e.layers = {layer(efc_blob::kImage),  layer(efc_blob::kAnime), layer(efc_blob::kObject),
              layer(efc_blob::kEffect), layer(efc_blob::kAnime), layer(efc_blob::kImage, 2)};
  KelEfcCtrl* c = take(&e);
  call(KelEfcCtrl_SetImage, {guest_addr(c), 0, guest_addr(image_tex)});
  call(KelEfcCtrl_SetAnmCtrl, {guest_addr(c), 1, guest_addr(given)});
  call(KelEfcCtrl_SetAnmCtrl, {guest_addr(c), 2, guest_addr(object_layer)});
  call(KelEfcCtrl_SetEfcCtrl, {guest_addr(c), 3, guest_addr(nested)});
  call(KelEfcCtrl_SetAnmCtrl, {guest_addr(c), 4, guest_addr(unpooled)});
  call(KelEfcCtrl_SetImage, {guest_addr(c), 5, guest_addr(kept_tex)});
  const int32_t blocks = memory_lists().block_count;
  call(KelEfcCtrl_Finalize, {guest_addr(c)});

  EXPECT_EQ(image_tex->reference_count, 0) << "the image layer's texture given back";
  EXPECT_EQ(anime_tex->reference_count, 0) << "the animation's texture given back";
  EXPECT_EQ(kept_tex->reference_count, 1) << "releaseImages clear, and a layer of another kind";
  std::set<uint64_t> anm_free;
  for (uint64_t a = anm_pool.free_list; a != 0; a = guest_ptr<KelAnmCtrl>(a)->next) anm_free.insert(a);
  EXPECT_EQ(anm_free, (std::set<uint64_t>{guest_addr(given), guest_addr(object_layer), spare}));
  EXPECT_EQ(given->image_list, 0u) << "finalised";
  EXPECT_EQ(unpooled->in_use, 1);
  EXPECT_NE(unpooled->image_list, 0u) << "no pool: kept";
  const std::vector<uint64_t> returned = free_list();
  const std::set<uint64_t> efc_free(returned.begin(), returned.end());
  EXPECT_TRUE(efc_free.count(guest_addr(nested)) && efc_free.count(guest_addr(inner_nested)))
      << "the nested effect and, through its Finalize, its own";
  EXPECT_EQ(nested->efc_data.data, 0u);
  EXPECT_EQ(c->efc_data.data | c->refs | c->params, 0u);
  EXPECT_EQ(active(), std::vector<uint64_t>{guest_addr(c)}) << "Finalize does not unlink the control itself";
  EXPECT_LT(memory_lists().block_count, blocks);
  call(KelAnmCtrl_Release, {guest_addr(unpooled)});
  call(KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&anm_pool)});
  call(KelTextureManager_Release, {guest_addr(&textures)});
}

// Two effects whose nested slots name each other (damaged data): giving one
// back gives the other back too, each once, and stops.
TEST_F(EfcCtrlTest, EffectsNamingEachOtherAreGivenBackOnce) {
  Effect e = rect_effect(10);
  e.layers[0].content_type = efc_blob::kEffect;
  e.nesteds = {efc_test::nested(1, 0, 0, 0, 1)};
  KelEfcCtrl* a = take(&e);
  KelEfcCtrl* b = take(&e);
  call(KelEfcCtrl_SetEfcCtrl, {guest_addr(a), 0, guest_addr(b)});
  call(KelEfcCtrl_SetEfcCtrl, {guest_addr(b), 0, guest_addr(a)});
  call(KelObjectAllocater_KelEfcCtrl_Free, {pool(), guest_addr(a)});
  EXPECT_TRUE(active().empty());
  const std::vector<uint64_t> free = free_list();
  EXPECT_EQ(std::count(free.begin(), free.end(), guest_addr(a)), 1);
  EXPECT_EQ(std::count(free.begin(), free.end(), guest_addr(b)), 1);
}

// A finished effect whose Finalize returns its nested effect, taken from
// the same pool right after it: the walk does not follow the returned
// control into the free list, whose controls (used before, their pool set)
// would otherwise be returned a second time.
TEST_F(EfcCtrlTest, WalkStopsAtReturnedControls) {
  for (int k = 0; k < 4; ++k) take();
  exec();  // no data: all four back, their pool set
  ASSERT_TRUE(active().empty());
  Effect outer = rect_effect(1);
  outer.layers[0].content_type = efc_blob::kEffect;
  outer.nesteds = {efc_test::nested(1, 0, 0, 0, 1)};
  const Effect inner = rect_effect(100);
  KelEfcCtrl* parent = take(&outer);
  KelEfcCtrl* child = take(&inner);
  child->managed = 0;
  call(KelEfcCtrl_SetEfcCtrl, {guest_addr(parent), 0, guest_addr(child)});
  exec();
  EXPECT_TRUE(active().empty());
  const std::vector<uint64_t> free = free_list();
  EXPECT_EQ(free.size(), 4u);
  EXPECT_EQ(std::set<uint64_t>(free.begin(), free.end()).size(), 4u) << "each control once";
  EXPECT_EQ(free[0], guest_addr(parent));
  EXPECT_EQ(free[1], guest_addr(child));
  std::set<uint64_t> taken;
  for (int k = 0; k < 4; ++k) taken.insert(call(KelObjectAllocater_KelEfcCtrl_Alloc, {pool()}));
  EXPECT_EQ(taken.size(), 4u);
  EXPECT_EQ(call(KelObjectAllocater_KelEfcCtrl_Alloc, {pool()}), 0u);
}

// KelEfcCtrl::Draw: the layout hook at its entry behind the enhancements'
// switch, nonzero drawing nothing; the manager's Draw never calls it.
TEST_F(EfcCtrlTest, DrawAndHook) {
  const Effect e = rect_effect(30);
  KelEfcCtrl* a = take(&e);
  KelEfcCtrl* b = take(&e);
  b->position = {50, 0, 0};
  b->no_anchor = true;
  exec();
  gl_frame_clear_lists();
  call(KelEfcManager_Draw, {pool(), self(), 0});
  ASSERT_EQ(gl_frame.draws.size(), 2u);
  EXPECT_EQ(submitted(gl_frame.draws[1], gl::TRIANGLE_STRIP)[0].pos[0], 49) << "list order, b's fields";

  static uint64_t site;
  static int answer, calls;
  // The rectangles' FillRect has a site of its own: only this entry counts.
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext*, uint64_t at) {
    if (at != 0x36cd44u) return 0;
    site = at;
    ++calls;
    return answer;
  });
  guest_hook_switch_set(kHookSwitchEnhance, true);
  answer = 1;
  calls = 0;
  EXPECT_TRUE(gl_calls([&] { call(KelEfcCtrl_Draw, {guest_addr(a), self(), 0}); }).empty());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(site, 0x36cd44u);
  answer = 0;
  gl_frame_clear_lists();
  call(KelEfcCtrl_Draw, {guest_addr(a), self(), 0});
  EXPECT_EQ(gl_frame.draws.size(), 1u);
  calls = 0;
  call(KelEfcManager_Draw, {pool(), self(), 0});
  EXPECT_EQ(calls, 0) << "the manager draws without the hook";
  guest_hook_switch_set(kHookSwitchEnhance, false);
  call(KelEfcCtrl_Draw, {guest_addr(a), self(), 0});
  EXPECT_EQ(calls, 0) << "switched off";
  // Without data nothing is drawn.
  call(KelEfcCtrl_Release, {guest_addr(a)});
  EXPECT_TRUE(gl_calls([&] { call(KelEfcCtrl_Draw, {guest_addr(a), self(), 0}); }).empty());
}

}  // namespace
