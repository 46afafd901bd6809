// The sprite list: the stable sort by priority, seen in the list and at the
// renderer; a full list and null arguments; the managers gathered (managed
// controls only, with their own priorities) and unmanaged controls added one
// by one; each kind drawn, an unknown kind skipped; Reset's free list; the
// draw hook.
#include "game/engine/scene/sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "game/engine/graphics/images.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/obj_ctrl.guest.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/scene/sprite.guest.h"
#include "runtime/guest_hooks.h"
#include "support/anm_blob.h"
#include "support/drawing_fixture.h"

namespace {

class SpriteTest : public DrawingTest {
 protected:
  // Where color4f::ToRGBA reads its two shift counts (left by 16, by 8).
  static constexpr uint64_t kPackShifts = 0x6f6b8;

  void SetUp() override {
    DrawingTest::SetUp();
    image().write(kPackShifts, std::array<int32_t, 2>{16, 8});
    call(startMemoryCtrlUse);
    call(FREE_, {call(MALLOC_, {1})});
    tex_ = texture(16, 16, 16, 16);
    call(KelObjectAllocater_KelSprite_Create, {list(), kSpritePoolSize});
    call(KelSpriteManager_Reset, {list()});
  }
  void TearDown() override {
    call(KelObjectAllocater_KelSprite_Release, {list()});
    if (anm_.controls != 0) call(KelObjectAllocater_KelAnmCtrl_Release, {guest_addr(&anm_)});
    if (obj_.controls != 0) call(KelObjectAllocater_KelObjCtrl_Release, {guest_addr(&obj_)});
    DrawingTest::TearDown();
  }

  uint64_t list() { return guest_addr(&sprites_); }
  uint64_t entry(int i) const { return sprites_.controls + static_cast<uint64_t>(i) * sizeof(KelSprite); }
  // The entries from head along next; the prev links and tail must agree.
  std::vector<const KelSprite*> order() const {
    std::vector<const KelSprite*> out;
    uint64_t prev = 0;
    for (uint64_t s = sprites_.head; s != 0; s = guest_ptr<KelSprite>(s)->next) {
      EXPECT_EQ(guest_ptr<KelSprite>(s)->prev, prev) << "prev of entry " << out.size();
      out.push_back(guest_ptr<KelSprite>(s));
      prev = s;
      if (out.size() > 200) break;
    }
    EXPECT_EQ(sprites_.tail, prev);
    return out;
  }
  // An image entry 4 x 4 at (x, 0), anchored at its top left.
  bool add_image(int32_t priority, float x) {
    call(KelSpriteManager_SetImage, {list(), guest_addr(&tex_), static_cast<uint32_t>(priority), 0, 0xFFFFFFFFu, 9},
         {x, 0, 4, 4, 0, 0, 4, 4});
    return w0() != 0;
  }
  // The x of the first vertex of every draw, in order.
  static std::vector<float> drawn_x() {
    std::vector<float> out;
    for (const DrawRecord& d : gl_frame.draws) out.push_back(submitted(d, gl::TRIANGLE_STRIP)[0].pos[0]);
    return out;
  }

  // Animation data of one frame of one 2 x 2 cell at the origin.
  void make_pools() {
    anm_test::Anime a;
    a.frames.push_back({1, {anm_test::Cell{0, 0, 0}}});
    const anm_test::Blob b = anm_test::build({0}, {{0, 0, 0, 2, 2}}, {a});
    blob_.assign(64, 0);
    blob_.insert(blob_.end(), b.bytes.begin(), b.bytes.end());
    call(KelObjectAllocater_KelAnmCtrl_Create, {guest_addr(&anm_), 4});
    call(KelObjectAllocater_KelObjCtrl_Create, {guest_addr(&obj_), 4});
  }
  void bind(uint64_t anime) {
    call(KelAnmCtrl_SetAnimeData, {anime, guest_addr(blob_.data()) + 64, 0});
    call(KelAnmCtrl_SetImageList, {anime, 0, guest_addr(&tex_)});
  }
  KelAnmCtrl* take_anime(float x, int32_t priority) {
    KelAnmCtrl* c = guest_ptr<KelAnmCtrl>(call(KelObjectAllocater_KelAnmCtrl_Alloc, {guest_addr(&anm_)}));
    bind(guest_addr(c));
    c->position = {x, 100, 0};
    c->priority = priority;
    return c;
  }
  KelObjCtrl* take_object(float x, int32_t priority) {
    KelObjCtrl* o = guest_ptr<KelObjCtrl>(call(KelObjectAllocater_KelObjCtrl_Alloc, {guest_addr(&obj_)}));
    bind(guest_addr(&o->anime));
    o->anime.position = {x, 200, 0};
    o->priority = priority;
    return o;
  }

  KelObjectAllocater sprites_{}, anm_{}, obj_{};
  KelTexture tex_{};
  std::vector<uint8_t> blob_;
};

// Ascending priority; equal priorities keep the order in which they were
// added. Checked against a stable sort, with the links in both directions.
TEST_F(SpriteTest, SortIsStableAndAscending) {
  const std::vector<std::vector<int32_t>> cases = {
      {5, 3, 3, 1},
      {1, 2, 3, 4},
      {4, 4, 4},
      {8, 7, 6, 5, 4, 3, 2, 1},
      {2, 1, 2, 1, 0, 2, -3, 2},
      {7},
      {},
      {1, 9},
      {9, 1},
      {3, 3, 1, 1, 2, 2, 0x7fffffff, -0x7fffffff - 1},
  };
  for (const std::vector<int32_t>& priorities : cases) {
    SCOPED_TRACE(::testing::PrintToString(priorities));
    call(KelSpriteManager_Reset, {list()});
    for (size_t k = 0; k < priorities.size(); ++k) ASSERT_TRUE(add_image(priorities[k], static_cast<float>(k)));
    call(KelSpriteManager_Sort, {list()});
    std::vector<size_t> want(priorities.size());
    std::iota(want.begin(), want.end(), 0);
    std::stable_sort(want.begin(), want.end(), [&](size_t a, size_t b) { return priorities[a] < priorities[b]; });
    std::vector<size_t> got;
    for (const KelSprite* s : order()) got.push_back(static_cast<size_t>(s->x));
    EXPECT_EQ(got, want);
  }
}

// Priorities 5, 3, 3, 1 draw as 1, 3 (the second added), 3 (the third), 5.
TEST_F(SpriteTest, SortedListDrawsInPriorityOrder) {
  const int32_t priorities[] = {5, 3, 3, 1};
  for (int k = 0; k < 4; ++k) ASSERT_TRUE(add_image(priorities[k], 10.0f * static_cast<float>(k)));
  call(KelSpriteManager_Sort, {list()});
  gl_frame_clear_lists();
  call(KelSpriteManager_Draw, {list(), self()});
  EXPECT_EQ(drawn_x(), (std::vector<float>{30, 10, 20, 0}));
  // Drawing leaves the list as it was.
  gl_frame_clear_lists();
  call(KelSpriteManager_Draw, {list(), self()});
  EXPECT_EQ(drawn_x(), (std::vector<float>{30, 10, 20, 0}));
}

// 128 entries a frame: the 129th add of any kind is refused and adds
// nothing; a null texture or control adds nothing either. Reset hands out
// the last entry first again.
TEST_F(SpriteTest, FullListAndNullArguments) {
  make_pools();
  KelAnmCtrl* a = take_anime(0, 0);
  KelObjCtrl* o = take_object(0, 0);
  KelTexture fake{};  // any non-null effect control: it is not looked at
  for (GuestFn fn : {KelSpriteManager_SetAnime, KelSpriteManager_SetObject, KelSpriteManager_SetEffect}) {
    call(fn, {list(), 0, 1});
    EXPECT_EQ(w0(), 0) << "null control";
  }
  call(KelSpriteManager_SetImage, {list(), 0, 1, 0, 0xFFFFFFFFu, 9}, {0, 0, 4, 4, 0, 0, 4, 4});
  EXPECT_EQ(w0(), 0) << "null texture";
  EXPECT_TRUE(order().empty());

  for (int k = 0; k < kSpritePoolSize; ++k) ASSERT_TRUE(add_image(k, 0)) << k;
  EXPECT_EQ(sprites_.head, entry(kSpritePoolSize - 1)) << "the last entry first";
  EXPECT_EQ(sprites_.tail, entry(0));
  EXPECT_FALSE(add_image(0, 0)) << "the 129th";
  call(KelSpriteManager_SetAnime, {list(), guest_addr(a), 1});
  EXPECT_EQ(w0(), 0);
  call(KelSpriteManager_SetObject, {list(), guest_addr(o), 1});
  EXPECT_EQ(w0(), 0);
  call(KelSpriteManager_SetEffect, {list(), guest_addr(&fake), 1});
  EXPECT_EQ(w0(), 0);
  call(KelSpriteManager_SetAnimeManager, {list(), guest_addr(&anm_)});
  call(KelSpriteManager_SetObjctManager, {list(), guest_addr(&obj_)});
  EXPECT_EQ(order().size(), static_cast<size_t>(kSpritePoolSize));
  EXPECT_EQ(sprites_.free_list, 0u);

  // Reset: every entry free again, entry i's next entry i - 1; the entries
  // keep their fields and flags, and an add writes only what it sets.
  guest_ptr<KelSprite>(entry(kSpritePoolSize - 1))->x = 77;
  call(KelSpriteManager_Reset, {list()});
  EXPECT_EQ(sprites_.head | sprites_.tail, 0u);
  EXPECT_EQ(sprites_.free_list, entry(kSpritePoolSize - 1));
  for (int i = 0; i < kSpritePoolSize; ++i) {
    const KelSprite* s = guest_ptr<KelSprite>(entry(i));
    ASSERT_EQ(s->next, i == 0 ? 0 : entry(i - 1)) << i;
    ASSERT_EQ(s->prev, 0u) << i;
    ASSERT_EQ(s->allocated, 1) << i;
  }
  call(KelSpriteManager_SetAnime, {list(), guest_addr(a), static_cast<uint32_t>(-4)});
  EXPECT_EQ(w0(), 1);
  const KelSprite* s = guest_ptr<KelSprite>(sprites_.head);
  EXPECT_EQ(guest_addr(s), entry(kSpritePoolSize - 1));
  EXPECT_EQ(s->kind, kSpriteAnime);
  EXPECT_EQ(s->target, guest_addr(a));
  EXPECT_EQ(s->priority, -4);
  EXPECT_EQ(s->x, 77) << "not written by SetAnime";
}

// The managers' walks add their managed controls in list order with the
// controls' own priorities; an unmanaged control is not gathered, but added
// by itself it is drawn.
TEST_F(SpriteTest, ManagersGatherManagedControls) {
  make_pools();
  KelAnmCtrl* a0 = take_anime(0, 6);
  KelAnmCtrl* a1 = take_anime(10, 2);
  KelAnmCtrl* a2 = take_anime(20, 4);
  a1->managed = 0;
  KelObjCtrl* o0 = take_object(30, 5);
  KelObjCtrl* o1 = take_object(40, 1);
  o1->managed = 0;
  // Effect controls as the manager's walk reads them: the header and the
  // priority of a record of the effect control's size.
  std::vector<uint8_t> effects(3 * 360, 0);
  KelObjectAllocater efc{};
  for (int k = 0; k < 3; ++k) {
    const uint64_t e = guest_addr(effects.data()) + 360ull * static_cast<uint64_t>(k);
    guest_write<uint8_t>(e + 25, k == 1 ? 0 : 1);
    guest_write<int32_t>(e + kEfcCtrlPriority, 7 * k - 3);
    if (k < 2) guest_write<uint64_t>(e + 8, e + 360);
  }
  efc.head = guest_addr(effects.data());

  call(KelSpriteManager_SetAnimeManager, {list(), guest_addr(&anm_)});
  call(KelSpriteManager_SetObjctManager, {list(), guest_addr(&obj_)});
  call(KelSpriteManager_SetEffectManager, {list(), guest_addr(&efc)});
  struct Want {
    int32_t kind;
    uint64_t target;
    int32_t priority;
  };
  const std::vector<Want> want = {{kSpriteAnime, guest_addr(a0), 6},
                                  {kSpriteAnime, guest_addr(a2), 4},
                                  {kSpriteObject, guest_addr(o0), 5},
                                  {kSpriteEffect, guest_addr(effects.data()), -3},
                                  {kSpriteEffect, guest_addr(effects.data()) + 720, 11}};
  const std::vector<const KelSprite*> got = order();
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got[k]->kind, want[k].kind) << k;
    EXPECT_EQ(got[k]->target, want[k].target) << k;
    EXPECT_EQ(got[k]->priority, want[k].priority) << k;
  }

  // The animations and objects drawn in priority order, the unmanaged object
  // added by itself among them.
  call(KelSpriteManager_Reset, {list()});
  call(KelSpriteManager_SetAnimeManager, {list(), guest_addr(&anm_)});
  call(KelSpriteManager_SetObjctManager, {list(), guest_addr(&obj_)});
  call(KelSpriteManager_SetObject, {list(), guest_addr(o1), static_cast<uint32_t>(o1->priority)});
  EXPECT_EQ(w0(), 1);
  call(KelSpriteManager_Sort, {list()});
  gl_frame_clear_lists();
  call(KelSpriteManager_Draw, {list(), self()});
  EXPECT_EQ(drawn_x(), (std::vector<float>{40, 20, 30, 0}));
}

// Each kind as its own draw makes it: an image with its rectangle, flags,
// colour and mode as KelGraphics3D::DrawImageEx draws it; an animation and
// an object control by their own Draw (the object with its after-images).
// A kind of 5 is skipped, and an entry's managed flag is not consulted.
TEST_F(SpriteTest, DrawsEachKind) {
  make_pools();
  KelAnmCtrl* a = take_anime(50, 0);
  KelObjCtrl* o = take_object(60, 0);
  o->afterimage_count = 1;

  // The image as DrawImageEx draws it by itself.
  const std::initializer_list<float> rect = {12.5f, 7, 6, 3, 2, 1, 5, 4};
  gl_frame_clear_lists();
  call(KelGraphics3D_DrawImageEx, {self(), guest_addr(&tex_), 3, 0x80402010u, 0}, rect);
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  const std::vector<FrameVertex> image = submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP);

  call(KelSpriteManager_SetImage, {list(), guest_addr(&tex_), 0, 3, 0x80402010u, 0}, rect);
  ASSERT_EQ(w0(), 1);
  call(KelSpriteManager_SetAnime, {list(), guest_addr(a), 1});
  call(KelSpriteManager_SetObject, {list(), guest_addr(o), 2});
  ASSERT_TRUE(add_image(3, 90));
  guest_ptr<KelSprite>(sprites_.tail)->kind = 5;
  ASSERT_TRUE(add_image(4, 100));
  guest_ptr<KelSprite>(sprites_.tail)->managed = 0;

  gl_frame_clear_lists();
  call(KelSpriteManager_Draw, {list(), self()});
  ASSERT_EQ(gl_frame.draws.size(), 5u) << "image, animation, object and its copy, the last image";
  const std::vector<FrameVertex> first = submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP);
  ASSERT_EQ(first.size(), image.size());
  for (size_t k = 0; k < image.size(); ++k)
    EXPECT_EQ(std::memcmp(&first[k], &image[k], sizeof(FrameVertex)), 0) << "image vertex " << k;
  EXPECT_EQ(drawn_x()[1], 50) << "the animation at its position";
  EXPECT_EQ(drawn_x()[2], 60) << "the object";
  EXPECT_EQ(drawn_x()[3], 72) << "its copy";
  EXPECT_EQ(std::lround(submitted(gl_frame.draws[2], gl::TRIANGLE_STRIP)[0].col[3] * 255), 176);
  EXPECT_EQ(drawn_x()[4], 100) << "kind 5 skipped, the unmanaged entry drawn";
}

// ctrlui_draw_hook at the entry, behind the controller look's switch; a
// nonzero result draws nothing.
TEST_F(SpriteTest, DrawHook) {
  ASSERT_TRUE(add_image(0, 0));
  static uint64_t site, graphics;
  static int answer;
  guest_hook_install(GuestHook::kCtrlUiDraw, [](GuestContext* c, uint64_t at) {
    site = at;
    graphics = c->x[1];
    return answer;
  });
  guest_hook_switch_set(kHookSwitchCtrlUi, true);
  answer = 1;
  EXPECT_TRUE(gl_calls([&] { call(KelSpriteManager_Draw, {list(), self()}); }).empty());
  EXPECT_EQ(site, 0x37ba38u);
  EXPECT_EQ(graphics, self()) << "the drawing object in x1";
  answer = 0;
  gl_frame_clear_lists();
  call(KelSpriteManager_Draw, {list(), self()});
  EXPECT_EQ(gl_frame.draws.size(), 1u);
  guest_hook_switch_set(kHookSwitchCtrlUi, false);
  site = 0;
  answer = 1;
  gl_frame_clear_lists();
  call(KelSpriteManager_Draw, {list(), self()});
  EXPECT_EQ(site, 0u) << "switched off";
  EXPECT_EQ(gl_frame.draws.size(), 1u);
}

}  // namespace
