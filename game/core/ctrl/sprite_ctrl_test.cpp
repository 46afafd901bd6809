// The draw-command registry: every add form's record (the fields it names,
// the others kept), refused adds (small boxes and images, a full table), the
// layout hook at BoxFSet; Draw's layer order, its replays at the renderer's
// frame lists, the records it skips (a layer outside 0..11, a texture outside
// the table or without a GL name, types that draw nothing), and the strings
// Draw and Reset free.
#include "game/core/ctrl/sprite_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/anm_ctrl.guest.h"
#include "game/engine/scene/anm_ctrl.h"
#include "game/engine/scene/scene_provider.h"
#include "runtime/guest_hooks.h"
#include "support/drawing_fixture.h"
#include "support/game_object_fixture.h"

namespace {

constexpr uint64_t kBoxFSetSite = 0x41b244;
constexpr uint32_t kRed = 0xff000080u, kGreen = 0x00ff00ffu;

// The record types the provider gives the window, the line and nothing.
int32_t draw_type(int n) { return guest_read<int32_t>(scene_role(SceneRole::kSpriteDrawTypes) + 4 * n); }

// The fields of a record, for naming the one that differs.
struct Field {
  const char* name;
  size_t at, size;
};
constexpr Field kFields[] = {
    {"type", offsetof(SpriteRecord, type), 4},
    {"x", offsetof(SpriteRecord, x), 4},
    {"y", offsetof(SpriteRecord, y), 4},
    {"u", offsetof(SpriteRecord, u), 4},
    {"v", offsetof(SpriteRecord, v), 4},
    {"layer", offsetof(SpriteRecord, layer), 4},
    {"color", offsetof(SpriteRecord, color), 4},
    {"width", offsetof(SpriteRecord, width), 4},
    {"height", offsetof(SpriteRecord, height), 4},
    {"layout_id", offsetof(SpriteRecord, layout_id), 4},
    {"texture_index", offsetof(SpriteRecord, texture_index), 4},
    {"option", offsetof(SpriteRecord, option), 4},
    {"alpha", offsetof(SpriteRecord, alpha), 4},
    {"pad0", offsetof(SpriteRecord, pad0), 4},
    {"link", offsetof(SpriteRecord, link), 8},
    {"text", offsetof(SpriteRecord, text), 8},
    {"anime", offsetof(SpriteRecord, anime), 8},
};
static_assert(offsetof(SpriteRecord, anime) + 8 == sizeof(SpriteRecord));

void expect_record(const SpriteRecord& got, const SpriteRecord& want) {
  for (const Field& f : kFields)
    EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(&got) + f.at, reinterpret_cast<const uint8_t*>(&want) + f.at,
                          f.size),
              0)
        << f.name;
}

class SpriteCtrlTest : public GameObjectOver<DrawingTest> {
 protected:
  void SetUp() override {
    GameObjectOver<DrawingTest>::SetUp();
    start_memory_lists();
    game().graphics = self();
    // The third has no GL name; the fourth lies past the table's count.
    textures_ = {texture(16, 8, 16, 16), texture(4, 4, 4, 4), KelTexture{}, texture(4, 4, 4, 4)};
    tm().textures = guest_addr(textures_.data());
    tm().texture_count = 3;
    sprite_ = &game().sprite;
    call(SpriteClass_Init, {reg()});
  }
  void TearDown() override {
    call(SpriteClass_Reset, {reg()});
    GameObjectOver<DrawingTest>::TearDown();
  }

  uint64_t reg() { return guest_addr(sprite_); }
  SpriteRecord& rec(int i) { return sprite_->records[i]; }
  int32_t last() const { return sprite_->last; }

  // A call with arguments past the eighth in the guest stack's 8-byte slots.
  void call_stack(GuestFn fn, std::initializer_list<uint64_t> x, std::initializer_list<uint64_t> stack) {
    const uint64_t area = 16 * ((stack.size() * 8 + 15) / 16);
    ctx()->sp -= area;
    uint64_t at = ctx()->sp;
    for (uint64_t v : stack) {
      guest_write<uint64_t>(at, v);
      at += 8;
    }
    call(fn, x);
    ctx()->sp += area;
  }
  static uint64_t w(int32_t v) { return static_cast<uint32_t>(v); }

  // The 4 x 4 image of texture 1 at (x, 0).
  void image_at(int32_t x, int32_t layer) { call(SpriteClass_ImgSet_opaque, {reg(), 1, w(x), 0, w(layer)}); }
  void draw() {
    gl_frame_clear_lists();
    call(SpriteClass_Draw, {reg(), self(), tm().textures});
  }
  // A game allocation holding `s`, as StrBreakSet's callers hand over.
  uint64_t game_text(const std::string& s) { return call(STRDUP_, {text(s)}); }

  // The first submitted vertex's x of every draw, in order.
  static std::vector<float> drawn_x() {
    std::vector<float> out;
    for (const DrawRecord& d : gl_frame.draws) out.push_back(gl_frame.vertices[d.first].pos[0]);
    return out;
  }
  static void expect_colour(const FrameVertex& v, uint32_t rgba) {
    for (int k = 0; k < 4; ++k)
      EXPECT_FLOAT_EQ(v.col[k], static_cast<float>((rgba >> (24 - 8 * k)) & 0xff) / 255.0f) << k;
  }

  KelTextureManager& tm() { return game().texture_manager; }

  SpriteClass* sprite_ = nullptr;
  std::vector<KelTexture> textures_;
};

// Nothing registered: -1, and Draw draws nothing. The font height is 12.
TEST_F(SpriteCtrlTest, EmptyRegistry) {
  EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetRegistry, {reg()})), -1);
  draw();
  EXPECT_TRUE(gl_frame.draws.empty());
  EXPECT_EQ(last(), -1);
  EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetFontH, {reg()})), 12);
}

// Each add form fills the next record: the fields it names and no others
// (the rest keep what the record held); forms without flags and alpha use 0
// and 255, strings without an alignment 9.
TEST_F(SpriteCtrlTest, AddFormsFillTheFieldsTheyName) {
  KelAnmCtrl anime{};
  anime.priority = 7;
  const uint64_t given = game_text("handed over");
  struct Case {
    const char* what;
    std::function<void()> add;
    std::function<void(SpriteRecord&)> want;
  };
  const Case cases[] = {
      {"EntrySet",
       [&] {
         EXPECT_EQ(call(SpriteClass_EntrySet, {reg(), 3}), guest_addr(&rec(0)));
       },
       [](SpriteRecord& r) { r.layer = 3; }},
      {"ImgSet",
       [&] {
         call(SpriteClass_ImgSet, {reg(), 5, w(-12), 20, 3, 1, 128});
       },
       [](SpriteRecord& r) {
         r.type = 2, r.x = -12, r.y = 20, r.layer = 3, r.texture_index = 5, r.option = 1, r.alpha = 128;
       }},
      {"ImgSet without flags",
       [&] {
         call(SpriteClass_ImgSet_opaque, {reg(), 5, 10, w(-20), 3});
       },
       [](SpriteRecord& r) {
         r.type = 2, r.x = 10, r.y = -20, r.layer = 3, r.texture_index = 5, r.option = 0, r.alpha = 255;
       }},
      {"ImgUVSet",
       [&] {
         call_stack(SpriteClass_ImgUVSet, {reg(), 5, 10, 20, 1, 2, 30, 40}, {3, 1, 128});
       },
       [](SpriteRecord& r) {
         r.type = 3, r.x = 10, r.y = 20, r.u = 1, r.v = 2, r.width = 30, r.height = 40, r.layer = 3,
         r.texture_index = 5, r.option = 1, r.alpha = 128;
       }},
      {"ImgUVSet without flags",
       [&] {
         call_stack(SpriteClass_ImgUVSet_opaque, {reg(), 5, 10, 20, 1, 2, 1, 1}, {4});
       },
       [](SpriteRecord& r) {
         r.type = 3, r.x = 10, r.y = 20, r.u = 1, r.v = 2, r.width = 1, r.height = 1, r.layer = 4, r.texture_index = 5,
         r.option = 0, r.alpha = 255;
       }},
      {"BoxSet",
       [&] {
         call(SpriteClass_BoxSet, {reg(), 10, 10, 5, 5, 3, 0x11223344});
       },
       [](SpriteRecord& r) {
         r.type = 4, r.x = 10, r.y = 10, r.width = 4, r.height = 4, r.layer = 3, r.color = 0x11223344;
       }},
      {"BoxFSet",
       [&] {
         call(SpriteClass_BoxFSet, {reg(), 10, 10, 5, 5, 3, 0x11223344});
       },
       [](SpriteRecord& r) {
         r.type = 5, r.x = 10, r.y = 10, r.width = 5, r.height = 5, r.layer = 3, r.color = 0x11223344;
       }},
      {"StrBreakSet",
       [&] {
         call(SpriteClass_StrBreakSet, {reg(), given, 10, 20, 3, 0x11223344, 18});
       },
       [&](SpriteRecord& r) {
         r.type = 12, r.x = 10, r.y = 20, r.layer = 3, r.color = 0x11223344, r.option = 18, r.text = given;
       }},
      {"StrBreakSet without align",
       [&] {
         call(SpriteClass_StrBreakSet_topleft, {reg(), given, 10, 20, 3, 0x11223344});
       },
       [&](SpriteRecord& r) {
         r.type = 12, r.x = 10, r.y = 20, r.layer = 3, r.color = 0x11223344, r.option = 9, r.text = given;
       }},
      {"AnmSet",
       [&] {
         call(SpriteClass_AnmSet, {reg(), guest_addr(&anime)});
       },
       [&](SpriteRecord& r) { r.type = 10, r.layer = 7, r.anime = guest_addr(&anime); }},
      {"LayoutSet",
       [&] {
         call(SpriteClass_LayoutSet, {reg(), 44, 10, w(-20), 3});
       },
       [](SpriteRecord& r) { r.type = 11, r.layout_id = 44, r.x = 10, r.y = -20, r.layer = 3; }},
  };
  SpriteRecord sentinel;
  std::memset(&sentinel, 0x5a, sizeof sentinel);
  sentinel.text = 0;  // Reset frees what it holds
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    call(SpriteClass_Init, {reg()});
    rec(0) = sentinel;
    std::memset(&rec(1), 0x5a, sizeof(SpriteRecord));
    rec(1).text = 0;
    k.add();
    EXPECT_EQ(last(), 0);
    SpriteRecord want = sentinel;
    k.want(want);
    expect_record(rec(0), want);
    rec(0).text = 0;  // the handed-over text stays the test's
  }
}

// StrSet keeps a copy made in memory-list type 1, whatever type is current;
// the current type is back afterwards.
TEST_F(SpriteCtrlTest, StrSetCopiesTheText) {
  char source[] = "copied";
  call(setMemoryListType, {4});
  call(SpriteClass_StrSet, {reg(), guest_addr(source), 10, 20, 3, 0x11223344, 18});
  call(SpriteClass_StrSet_topleft, {reg(), guest_addr(source), w(-1), 2, 5, kRed});
  EXPECT_EQ(memory_lists().current, 4);
  call(resetMemoryListType);
  std::strcpy(source, "later");
  ASSERT_EQ(last(), 1);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(rec(i).text, 0u);
    EXPECT_NE(rec(i).text, guest_addr(source));
    EXPECT_STREQ(guest_ptr<char>(rec(i).text), "copied");
    EXPECT_EQ(guest_ptr<MemoryBlockHeader>(call(getMemoryHeader, {rec(i).text}))->type, 1);
    EXPECT_EQ(rec(i).type, 7);
  }
  EXPECT_EQ(rec(0).option, 18);
  EXPECT_EQ(rec(0).x, 10);
  EXPECT_EQ(rec(0).color, 0x11223344u);
  EXPECT_EQ(rec(1).option, 9);
  EXPECT_EQ(rec(1).x, -1);
  EXPECT_EQ(rec(1).layer, 5);
}

// Boxes and UV images smaller than 1 x 1 add nothing.
TEST_F(SpriteCtrlTest, SmallBoxesAndImagesAddNothing) {
  struct Size {
    int32_t w, h;
  };
  for (const Size s : {Size{0, 5}, Size{5, 0}, Size{-1, 5}, Size{5, -3}, Size{0, 0}, Size{INT32_MIN, 1}}) {
    SCOPED_TRACE(testing::Message() << s.w << " x " << s.h);
    call(SpriteClass_BoxSet, {reg(), 10, 10, w(s.w), w(s.h), 3, kRed});
    call(SpriteClass_BoxFSet, {reg(), 10, 10, w(s.w), w(s.h), 3, kRed});
    call_stack(SpriteClass_ImgUVSet, {reg(), 0, 10, 20, 0, 0, w(s.w), w(s.h)}, {3, 0, 255});
    call_stack(SpriteClass_ImgUVSet_opaque, {reg(), 0, 10, 20, 0, 0, w(s.w), w(s.h)}, {3});
    EXPECT_EQ(last(), -1);
  }
  // 1 x 1 is enough; BoxSet then stores a 0 x 0 outline.
  call(SpriteClass_BoxSet, {reg(), 10, 10, 1, 1, 3, kRed});
  call_stack(SpriteClass_ImgUVSet_opaque, {reg(), 0, 10, 20, 0, 0, 1, 1}, {3});
  EXPECT_EQ(last(), 1);
  EXPECT_EQ(rec(0).width, 0);
  EXPECT_EQ(rec(0).height, 0);
}

// 256 adds fill the table; the 257th of every form adds nothing (StrSet
// copies nothing, EntrySet answers null). Draw replays all 256.
TEST_F(SpriteCtrlTest, TheTableHolds256Records) {
  for (int i = 0; i < kSpriteRecords; ++i) image_at(i, 0);
  ASSERT_EQ(last(), 255);
  EXPECT_EQ(static_cast<int32_t>(call(SpriteClass_GetRegistry, {reg()})), 255);
  const SpriteRecord before = rec(255);
  KelAnmCtrl anime{};
  const int32_t blocks = memory_lists().block_count;
  const uint64_t given = game_text("refused");
  const std::function<void()> adds[] = {
      [&] {
        EXPECT_EQ(call(SpriteClass_EntrySet, {reg(), 3}), 0u);
      },
      [&] {
        call(SpriteClass_ImgSet, {reg(), 0, 1, 2, 3, 0, 255});
      },
      [&] {
        call(SpriteClass_ImgSet_opaque, {reg(), 0, 1, 2, 3});
      },
      [&] {
        call_stack(SpriteClass_ImgUVSet, {reg(), 0, 1, 2, 0, 0, 4, 4}, {3, 0, 255});
      },
      [&] {
        call_stack(SpriteClass_ImgUVSet_opaque, {reg(), 0, 1, 2, 0, 0, 4, 4}, {3});
      },
      [&] {
        call(SpriteClass_BoxSet, {reg(), 1, 2, 4, 4, 3, kRed});
      },
      [&] {
        call(SpriteClass_BoxFSet, {reg(), 1, 2, 4, 4, 3, kRed});
      },
      [&] {
        call(SpriteClass_StrSet, {reg(), text("no copy"), 1, 2, 3, kRed, 9});
      },
      [&] {
        call(SpriteClass_StrSet_topleft, {reg(), text("no copy"), 1, 2, 3, kRed});
      },
      [&] {
        call(SpriteClass_StrBreakSet, {reg(), given, 1, 2, 3, kRed, 9});
      },
      [&] {
        call(SpriteClass_StrBreakSet_topleft, {reg(), given, 1, 2, 3, kRed});
      },
      [&] {
        call(SpriteClass_AnmSet, {reg(), guest_addr(&anime)});
      },
      [&] {
        call(SpriteClass_LayoutSet, {reg(), 1, 2, 3, 4});
      },
  };
  for (size_t k = 0; k < std::size(adds); ++k) {
    SCOPED_TRACE(k);
    adds[k]();
    EXPECT_EQ(last(), 255);
    expect_record(rec(255), before);
  }
  EXPECT_EQ(memory_lists().block_count, blocks + 1) << "only the test's own text";
  call(FREE_, {given});
  draw();
  ASSERT_EQ(gl_frame.draws.size(), 256u);
  std::vector<float> want(256);
  std::iota(want.begin(), want.end(), 0.0f);
  EXPECT_EQ(drawn_x(), want);
  EXPECT_EQ(last(), -1);
}

// Layer 0 first, layer 11 last; within a layer the order of adding. A record
// whose layer lies outside 0..11 (an animation's sort priority among them)
// is not drawn, and the others still are.
TEST_F(SpriteCtrlTest, LayersDrawLowestFirstInTheOrderAdded) {
  struct Case {
    const char* what;
    std::vector<int32_t> layers;  // record i is a box at x = 10 i
  };
  const Case cases[] = {
      {"A 3, B 1, C 3", {3, 1, 3}},
      {"one layer", {5, 5, 5, 5}},
      {"descending", {11, 10, 9, 2, 1, 0}},
      {"interleaved", {2, 0, 2, 0, 1, 11, 1, 0}},
      {"outside the layers", {3, 12, -1, 1, 100, INT32_MIN, 3, 11}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (size_t i = 0; i < k.layers.size(); ++i) image_at(10 * static_cast<int32_t>(i), k.layers[i]);
    std::vector<size_t> order(k.layers.size());
    std::iota(order.begin(), order.end(), 0);
    std::erase_if(order, [&](size_t i) { return k.layers[i] < 0 || k.layers[i] > 11; });
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return k.layers[a] < k.layers[b]; });
    std::vector<float> want;
    for (size_t i : order) want.push_back(10.0f * static_cast<float>(i));
    draw();
    EXPECT_EQ(drawn_x(), want);
    EXPECT_EQ(last(), -1);
  }
  // "A 3, B 1, C 3" spelled out: B, A, C.
  image_at(1, 3);
  image_at(2, 1);
  image_at(3, 3);
  draw();
  EXPECT_EQ(drawn_x(), (std::vector<float>{2, 1, 3}));

  // An animation whose priority is beyond the layers is skipped; one in
  // range draws.
  KelAnmCtrl anime[2]{};
  for (KelAnmCtrl& a : anime) call(KelAnmCtrl_Initialize, {guest_addr(&a)});
  anime[0].priority = 20;
  anime[1].priority = 2;
  uint64_t list = guest_addr(&textures_[1]);
  for (KelAnmCtrl& a : anime) {
    a.image_list = guest_addr(&list);
    a.image_rect = {0, 0, 4, 4};
    a.position = {100, 100, 0};
    call(SpriteClass_AnmSet, {reg(), guest_addr(&a)});
  }
  draw();
  ASSERT_EQ(gl_frame.draws.size(), 1u);
  EXPECT_EQ(gl_frame.vertices[gl_frame.draws[0].first].pos[0], 98) << "centred on its position";
}

// Each replay as the renderer receives it: images with their texture, size,
// source rectangle and alpha, an animation through its control. Types that
// no add operation makes other than the provider's window and line draw
// nothing, and neither do unknown types.
TEST_F(SpriteCtrlTest, ReplaysReachTheRenderer) {
  call(SpriteClass_ImgSet, {reg(), 0, 10, 20, 0, 0, 128});
  call_stack(SpriteClass_ImgUVSet, {reg(), 0, 30, 40, 4, 2, 8, 6}, {0, 0, 64});
  for (int32_t type : {draw_type(2), 0, 1, 13, 99, -1, INT32_MIN}) {
    SpriteRecord* r = guest_ptr<SpriteRecord>(call(SpriteClass_EntrySet, {reg(), 0}));
    r->type = type;
    r->x = r->y = r->u = r->v = r->width = r->height = 50;
    r->texture_index = 0;
    r->alpha = 255;
    r->anime = 0;
  }
  KelAnmCtrl anime{};
  call(KelAnmCtrl_Initialize, {guest_addr(&anime)});
  uint64_t list = guest_addr(&textures_[1]);
  anime.image_list = guest_addr(&list);
  anime.image_rect = {0, 0, 4, 4};
  anime.position = {100, 200, 0};
  anime.color = 0xffffff20u;
  anime.priority = 0;
  call(SpriteClass_AnmSet, {reg(), guest_addr(&anime)});
  draw();

  ASSERT_EQ(gl_frame.draws.size(), 3u);
  struct Want {
    uint32_t texture;
    std::vector<std::array<float, 2>> at;
    uint32_t colour;
  };
  const Want want[] = {
      {textures_[0].texture_name, {{10, 20}, {26, 20}, {10, 28}, {26, 28}}, 0xffffff80u},
      {textures_[0].texture_name, {{30, 40}, {38, 40}, {30, 46}, {38, 46}}, 0xffffff40u},
      {textures_[1].texture_name, {{98, 198}, {102, 198}, {98, 202}, {102, 202}}, 0xffffff20u},
  };
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(k);
    const DrawRecord& d = gl_frame.draws[k];
    EXPECT_EQ(d.topology, kTopologyTriangles);
    EXPECT_EQ(d.texture, static_cast<int32_t>(want[k].texture));
    const std::vector<FrameVertex> v = submitted(d, gl::TRIANGLE_STRIP);
    EXPECT_EQ(positions(v), want[k].at);
    for (const FrameVertex& f : v) expect_colour(f, want[k].colour);
  }
  // The source rectangles: the whole 16 x 8 image of a 16 x 16 texture, and
  // (4, 2, 8, 6) of it.
  const std::vector<FrameVertex> whole = submitted(gl_frame.draws[0], gl::TRIANGLE_STRIP);
  EXPECT_FLOAT_EQ(whole[0].uv[0], 0.0f);
  EXPECT_FLOAT_EQ(whole[0].uv[1], 0.0f);
  EXPECT_FLOAT_EQ(whole[3].uv[0], 1.0f);
  EXPECT_FLOAT_EQ(whole[3].uv[1], 0.5f);
  const std::vector<FrameVertex> part = submitted(gl_frame.draws[1], gl::TRIANGLE_STRIP);
  EXPECT_FLOAT_EQ(part[0].uv[0], 4 / 16.0f);
  EXPECT_FLOAT_EQ(part[0].uv[1], 2 / 16.0f);
  EXPECT_FLOAT_EQ(part[3].uv[0], 12 / 16.0f);
  EXPECT_FLOAT_EQ(part[3].uv[1], 8 / 16.0f);
  EXPECT_EQ(last(), -1);
}

// An image whose texture has no GL name, or whose index lies outside the
// texture table, is skipped; the rest of its layer draws.
TEST_F(SpriteCtrlTest, ImagesWithoutATextureAreSkipped) {
  const int32_t count = tm().texture_count;
  for (int32_t index : {2, -1, count, count + 1000, INT32_MIN}) {
    SCOPED_TRACE(index);
    call(SpriteClass_ImgSet, {reg(), w(index), 10, 0, 4, 0, 255});
    image_at(20, 4);
    call_stack(SpriteClass_ImgUVSet, {reg(), w(index), 30, 0, 0, 0, 4, 4}, {4, 0, 255});
    call(SpriteClass_ImgSet_opaque, {reg(), 1, 40, 0, 4});
    draw();
    EXPECT_EQ(drawn_x(), (std::vector<float>{20, 40}));
  }
}

// Draw and Reset free every string of the table, drawn or not (a record of
// a layer outside 0..11, a text left in a record of a type that draws
// nothing), set the pointers null and empty the registry. A leak or a second
// free shows under the sanitizers.
TEST_F(SpriteCtrlTest, DrawAndResetFreeTheStrings) {
  const int32_t blocks = memory_lists().block_count;
  for (GuestFn empty : {SpriteClass_Draw, SpriteClass_Reset}) {
    SCOPED_TRACE(empty == SpriteClass_Draw ? "Draw" : "Reset");
    call(SpriteClass_StrSet, {reg(), text("copy"), 10, 20, 12, kRed, 9});
    call(SpriteClass_StrSet_topleft, {reg(), text("copy"), 10, 20, w(-1), kRed});
    call(SpriteClass_StrBreakSet, {reg(), game_text("owned"), 10, 20, 12, kRed, 9});
    call(SpriteClass_StrBreakSet_topleft, {reg(), game_text("owned"), 10, 20, w(-1), kRed});
    guest_ptr<SpriteRecord>(call(SpriteClass_EntrySet, {reg(), 3}))->text = game_text("left in a record");
    guest_ptr<SpriteRecord>(call(SpriteClass_EntrySet, {reg(), 3}))->text = 0;
    image_at(5, 0);
    EXPECT_EQ(memory_lists().block_count, blocks + 5);
    gl_frame_clear_lists();
    call(empty, {reg(), self(), tm().textures});
    EXPECT_EQ(memory_lists().block_count, blocks);
    EXPECT_EQ(last(), -1);
    for (int i = 0; i < kSpriteRecords; ++i) EXPECT_EQ(rec(i).text, 0u) << i;
    EXPECT_EQ(gl_frame.draws.size(), empty == SpriteClass_Draw ? 1u : 0u);
  }
  // A text pointer in a record past `last` is freed too.
  rec(200).text = game_text("stale");
  call(SpriteClass_Draw, {reg(), self(), tm().textures});
  EXPECT_EQ(rec(200).text, 0u);
  EXPECT_EQ(memory_lists().block_count, blocks);
}

// BoxFSet calls the layout hook first, behind the enhancements' switch: a
// hook that widens an edge box changes the record's x and width (and so what
// is drawn); nonzero adds nothing.
TEST_F(SpriteCtrlTest, BoxFSetLayoutHook) {
  static std::vector<uint64_t> sites;
  static int answer;
  guest_hook_install(GuestHook::kEnhLayout, [](GuestContext* c, uint64_t site) {
    sites.push_back(site);
    if (site != kBoxFSetSite) return 0;  // the fill's own site at the replay
    int32_t x = guest_int(c, 1), width = guest_int(c, 3);
    if (x <= 0) x -= 40, width += 40;
    if (x + width > 639) width += 40;
    guest_set_word(c, 1, static_cast<uint32_t>(x));
    guest_set_word(c, 3, static_cast<uint32_t>(width));
    return answer;
  });
  // Switched off: no call.
  guest_hook_switch_set(kHookSwitchEnhance, false);
  call(SpriteClass_BoxFSet, {reg(), 0, 10, 100, 20, 0, kRed});
  EXPECT_TRUE(sites.empty());
  EXPECT_EQ(rec(0).x, 0);
  EXPECT_EQ(rec(0).width, 100);
  // On, answering 0: the widened arguments are stored.
  guest_hook_switch_set(kHookSwitchEnhance, true);
  answer = 0;
  call(SpriteClass_BoxFSet, {reg(), 0, 10, 100, 20, 0, kRed});
  call(SpriteClass_BoxFSet, {reg(), 600, 30, 40, 20, 0, kRed});
  call(SpriteClass_BoxFSet, {reg(), 300, 50, 40, 20, 0, kRed});
  EXPECT_EQ(sites, (std::vector<uint64_t>(3, kBoxFSetSite)));
  ASSERT_EQ(last(), 3);
  EXPECT_EQ(rec(1).x, -40);
  EXPECT_EQ(rec(1).width, 140);
  EXPECT_EQ(rec(2).x, 600);
  EXPECT_EQ(rec(2).width, 80);
  EXPECT_EQ(rec(3).x, 300);
  EXPECT_EQ(rec(3).width, 40);
  EXPECT_EQ(rec(1).y, 10);
  EXPECT_EQ(rec(1).height, 20);
  // The size is checked after the hook: a box it widens from -30 to 10 is added.
  call(SpriteClass_BoxFSet, {reg(), 0, 70, w(-30), 20, 0, kRed});
  ASSERT_EQ(last(), 4);
  EXPECT_EQ(rec(4).x, -40);
  EXPECT_EQ(rec(4).width, 10);
  // Answering 1: nothing added.
  answer = 1;
  call(SpriteClass_BoxFSet, {reg(), 0, 90, 100, 20, 0, kRed});
  EXPECT_EQ(last(), 4);
}

}  // namespace

// Outlines, fills and lines in the record's colour (the game's current
// colour afterwards), at positions and sizes truncated toward zero: BoxSet's
// 5 x 5 as a 4 x 4 outline, BoxFSet's as 5 x 5, the provider's line type
// from (x, y) to (u, v).
TEST_F(SpriteCtrlTest, BoxesAndLinesInTheirColours) {
  call(SpriteClass_BoxSet, {reg(), 10, 10, 5, 5, 0, kRed});
  call(SpriteClass_BoxFSet, {reg(), 10, 10, 5, 5, 0, kGreen});
  SpriteRecord* l = guest_ptr<SpriteRecord>(call(SpriteClass_EntrySet, {reg(), 0}));
  l->type = draw_type(1);
  l->x = 1.9f, l->y = -2.9f, l->u = 30.5f, l->v = 40.99f;
  l->color = 0x10203040u;
  SpriteRecord* f = guest_ptr<SpriteRecord>(call(SpriteClass_EntrySet, {reg(), 0}));
  f->type = kSpriteCmdFilledBox;
  f->x = -3.7f, f->y = 7.2f, f->width = 6.9f, f->height = 2.5f;
  f->color = kRed;
  draw();

  ASSERT_EQ(gl_frame.draws.size(), 4u);
  struct Want {
    uint32_t mode;
    uint8_t topology;
    std::vector<std::array<float, 2>> at;
    uint32_t colour;
  };
  const Want want[] = {
      {gl::LINE_LOOP, kTopologyLines, {{10.25f, 10.25f}, {13.75f, 10.25f}, {13.75f, 13.75f}, {10.25f, 13.75f}}, kRed},
      {gl::TRIANGLE_STRIP, kTopologyTriangles, {{10, 10}, {15, 10}, {10, 15}, {15, 15}}, kGreen},
      {gl::LINES, kTopologyLines, {{1, -2}, {30, 40}}, 0x10203040u},
      {gl::TRIANGLE_STRIP, kTopologyTriangles, {{-3, 7}, {3, 7}, {-3, 9}, {3, 9}}, kRed},
  };
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(k);
    const DrawRecord& d = gl_frame.draws[k];
    EXPECT_EQ(d.topology, want[k].topology);
    EXPECT_EQ(d.texture, -1);
    const std::vector<FrameVertex> v = submitted(d, want[k].mode);
    EXPECT_EQ(positions(v), want[k].at);
    for (const FrameVertex& x : v) expect_colour(x, want[k].colour);
  }
  EXPECT_EQ(game().color, kRed) << "the last colour set";
}
