/*
 * Runs the guest functions of both vertex containers through the fixture's call and then checks
 * the structs, the memory behind their addresses, the memory lists and the recorded GL calls. The
 * KelPrimitive under test is a fixture member that TearDown releases if a test leaves it filled,
 * while element primitives are locals that each test constructs and releases itself. Set-up turns
 * memory control on first, as the layout tests find the element primitive's blocks by walking the
 * list of their type. Capacities are kept small so that the tests meet the exact count at which an
 * append or a shape is refused.
 */
#include "game/engine/scene/primitive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/math/math_types.h"
#include "support/engine_fixture.h"

namespace {

class PrimitiveTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Memory control on, so that the element primitive's blocks join their list.
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(FREE_, {call(MALLOC_, {1})});  // the first tracked allocation initialises the lists
  }
  void TearDown() override {
    // A test may end with arrays still allocated, as the one for single appends does. They are
    // released before the base class takes the engine down.
    if (p_.vertices != 0 || p_.normals != 0 || p_.tex_coords != 0 || p_.colors != 0)
      call(KelPrimitive_Release, {addr(&p_)});
    EngineTest::TearDown();
  }
  uint64_t addr(const void* p) const { return guest_addr(p); }

  // Blocks of a memory-list type, newest first.
  static std::vector<uint64_t> blocks(int type) {
    std::vector<uint64_t> out;
    // heads[type] is only an anchor, so the walk starts at its next and ends at 0. What is
    // collected is the address handed to the allocating code, which can be compared with the
    // struct's fields.
    for (uint64_t b = memory_lists().heads[type].next; b != 0; b = guest_ptr<MemoryBlockHeader>(b)->next)
      out.push_back(guest_ptr<MemoryBlockHeader>(b)->data);
    return out;
  }
  static int32_t index_count(const KelElementPrimitive& e, int list) {
    return guest_ptr<int32_t>(e.index_counts)[list];
  }
  static std::vector<uint16_t> indices(const KelElementPrimitive& e, int list) {
    // Two steps: the table gives the guest address of the list, and that address gives the
    // indices.
    const uint16_t* l = guest_ptr<uint16_t>(guest_ptr<uint64_t>(e.index_lists)[list]);
    // Copies as many entries as the list's counter says, so a comparison checks the count along
    // with the contents.
    return std::vector<uint16_t>(l, l + index_count(e, list));
  }
  static std::vector<float> floats(uint64_t array, int n) {
    // n counts floats and not entries: two vertices are 6, two texture coordinates 4.
    const float* f = guest_ptr<float>(array);
    return std::vector<float>(f, f + n);
  }

  // Zeroed, so that TearDown can test the array addresses even when a test never called Init.
  KelPrimitive p_{};
};

// Every single append of KelPrimitive fills up to the capacity and then
// drops, on the array the flags asked for only.
TEST_F(PrimitiveTest, SingleAppendsStopAtTheCapacity) {
  const vector3 v{7, 8, 9};
  // One row per append function. count points to the member that the function should raise, and
  // flag is the bit that creates its array; 0 stands for the vertex array, which needs none.
  struct Case {
    const char* what;
    std::function<void()> append;
    int32_t KelPrimitive::*count;
    int32_t flag;
  };
  const Case cases[] = {
      {"Vertex3f",
       [&] {
         call(KelPrimitive_Vertex3f, {addr(&p_)}, {1, 2, 3});
       },
       &KelPrimitive::vertex_count, 0},
      {"Vertex3fv",
       [&] {
         call(KelPrimitive_Vertex3fv, {addr(&p_), addr(&v)});
       },
       &KelPrimitive::vertex_count, 0},
      {"TexCoord2f",
       [&] {
         call(KelPrimitive_TexCoord2f, {addr(&p_)}, {4, 5});
       },
       &KelPrimitive::tex_coord_count, kPrimitiveTexCoords},
      {"Color4ub",
       [&] {
         call(KelPrimitive_Color4ub, {addr(&p_), 1, 2, 3, 4});
       },
       &KelPrimitive::color_count, kPrimitiveColors},
      {"Normal3f",
       [&] {
         call(KelPrimitive_Normal3f, {addr(&p_)}, {0, 0, 1});
       },
       &KelPrimitive::normal_count, kPrimitiveNormals},
      {"Normal3fv",
       [&] {
         call(KelPrimitive_Normal3fv, {addr(&p_), addr(&v)});
       },
       &KelPrimitive::normal_count, kPrimitiveNormals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With every array: three of four appends land (the fourth would write
    // past the arrays, which the sanitizer build would catch).
    call(KelPrimitive_Init, {addr(&p_), 4, 7, 3});
    // Capacity is 3, so the appends at counts 0, 1 and 2 land and the one at 3 is dropped.
    for (int k = 0; k < 4; ++k) c.append();
    EXPECT_EQ(p_.*c.count, 3);
    // Without the array's flag nothing lands.
    if (c.flag != 0) {
      // Only the bit under test is taken away: for the colours, 7 & ~2 = 5. The capacity is still
      // 3, so a count of 0 can only come from the missing array.
      call(KelPrimitive_Init, {addr(&p_), 4, static_cast<uint32_t>(7 & ~c.flag), 3});
      c.append();
      EXPECT_EQ(p_.*c.count, 0);
    }
  }
  // What the appends wrote.
  call(KelPrimitive_Init, {addr(&p_), 4, 7, 3});
  // Both vertex functions write to one array through one counter, so the second vertex has to
  // follow directly at float 3.
  call(KelPrimitive_Vertex3f, {addr(&p_)}, {1, 2, 3});
  call(KelPrimitive_Vertex3fv, {addr(&p_), addr(&v)});
  call(KelPrimitive_TexCoord2f, {addr(&p_)}, {4, 5});
  call(KelPrimitive_Normal3fv, {addr(&p_), addr(&v)});
  call(KelPrimitive_Color4ub, {addr(&p_), 0x1ff, 0xffffffff, 128, 0x100});  // the low 8 bits
  EXPECT_EQ(floats(p_.vertices, 6), (std::vector<float>{1, 2, 3, 7, 8, 9}));
  EXPECT_EQ(floats(p_.tex_coords, 2), (std::vector<float>{4, 5}));
  EXPECT_EQ(floats(p_.normals, 3), (std::vector<float>{7, 8, 9}));
  const uint8_t* rgba = guest_ptr<uint8_t>(p_.colors);
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 4), (std::vector<uint8_t>{0xff, 0xff, 0x80, 0x00}));
}

TEST_F(PrimitiveTest, InitAndReleaseOfAPrimitive) {
  const uint64_t texture = 0x1234000;  // the owner's, never read here
  // Filled with a non-zero pattern, so that the zeros checked below must come from the
  // constructor. No array is allocated yet, so nothing is lost.
  std::memset(static_cast<void*>(&p_), 0x5a, sizeof p_);
  call(KelPrimitive_ctor, {addr(&p_)});
  EXPECT_EQ(p_.vertices, 0u);
  EXPECT_EQ(p_.color[3], 0.0f) << "the constructor clears the colour too";
  p_.texture = texture;
  // Init clears this through Release but leaves texture alone; both are set here to show the
  // difference.
  p_.user_value = 99;

  // The field map's form: triangles, texture coordinates, 3,276 vertices.
  call(KelPrimitive_Init, {addr(&p_), 4, 1, 3276});
  EXPECT_EQ(p_.mode, 4);
  EXPECT_EQ(p_.flags, 1);
  EXPECT_EQ(p_.capacity, 3276);
  EXPECT_EQ(p_.user_value, 0);
  EXPECT_EQ(p_.texture, texture) << "the owner's";
  EXPECT_NE(p_.vertices, 0u);
  EXPECT_NE(p_.tex_coords, 0u);
  EXPECT_EQ(p_.normals, 0u);
  EXPECT_EQ(p_.colors, 0u);
  for (float c : p_.color) EXPECT_EQ(c, 1.0f);
  // Type 8 is where an element primitive's blocks would appear, and both lists must stay empty for
  // a KelPrimitive.
  EXPECT_TRUE(blocks(1).empty() && blocks(8).empty()) << "array new, not the memory lists";

  // Counts reset, arrays kept.
  call(KelPrimitive_Vertex3f, {addr(&p_)}, {1, 2, 3});
  call(KelPrimitive_TexCoord2f, {addr(&p_)}, {1, 2});
  // Kept for comparison: the reset must not allocate again.
  const uint64_t vertices = p_.vertices;
  call(KelPrimitive_InitPrimitiveCount, {addr(&p_)});
  EXPECT_EQ(p_.vertex_count, 0);
  EXPECT_EQ(p_.tex_coord_count, 0);
  EXPECT_EQ(p_.vertices, vertices);

  // A second Init releases the first arrays (the leak check would see them).
  call(KelPrimitive_Init, {addr(&p_), 5, 6, 8});
  // Flags 6 ask for colours and normals only, so the texture coordinate array of the first Init
  // must be gone and its field back at 0.
  EXPECT_EQ(p_.tex_coords, 0u);
  EXPECT_NE(p_.colors, 0u);
  EXPECT_NE(p_.normals, 0u);
  // A value other than the 1 that Init writes, so that the check after Release can tell a kept
  // colour from a reset one.
  p_.color[0] = 0.5f;
  call(KelPrimitive_Vertex3f, {addr(&p_)}, {1, 2, 3});
  call(KelPrimitive_Release, {addr(&p_)});
  EXPECT_EQ(p_.capacity, 0);
  EXPECT_EQ(p_.vertex_count, 0);
  EXPECT_EQ(p_.mode, 0);
  EXPECT_EQ(p_.flags, 0);
  EXPECT_TRUE(p_.vertices == 0 && p_.normals == 0 && p_.tex_coords == 0 && p_.colors == 0);
  EXPECT_EQ(p_.texture, texture);
  EXPECT_EQ(p_.color[0], 0.5f) << "Release keeps the colour";
  // Appending to a released primitive does nothing.
  call(KelPrimitive_Vertex3f, {addr(&p_)}, {1, 2, 3});
  EXPECT_EQ(p_.vertex_count, 0);
}

// Init(lists, mode, flags, capacity): the block sizes and places, all in
// memory-list type 8, the current type restored afterwards.
TEST_F(PrimitiveTest, ElementPrimitiveLayout) {
  struct Case {
    int32_t flags;
    int32_t buffer_floats;
    int64_t normals, tex_coords, colors;  // float offsets in the block, -1 = none
  };
  // All rows use a capacity of 10. With flags 7 the vertices take floats 0 to 29, normals start at
  // 30, texture coordinates at 30 + 30 = 60 and colours at 60 + 20 = 80. With flags 2 the colours
  // follow the vertices directly, and 10 x (3 + 4) = 70.
  const Case cases[] = {
      {7, 120, 30, 60, 80},  // 10 x (3 + 3 + 2 + 4)
      {1, 50, -1, 30, -1},  {2, 70, -1, -1, 30}, {4, 60, 30, -1, -1}, {0, 30, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    KelElementPrimitive e;
    // The constructor must clear every address, or the Release inside Init would try to free this
    // pattern.
    std::memset(static_cast<void*>(&e), 0x5a, sizeof e);
    call(KelElementPrimitive_ctor, {addr(&e)});
    EXPECT_EQ(e.index_counts, 0u);
    EXPECT_EQ(e.buffer, 0u);
    for (float k : e.color) EXPECT_EQ(k, 1.0f);
    // A type other than 8 is made current first, so that a missing restore in Init would show.
    call(setMemoryListType, {3});
    const int32_t type_before = memory_lists().current;
    call(KelElementPrimitive_Init, {addr(&e), 2, 4, static_cast<uint32_t>(c.flags), 10});
    EXPECT_EQ(memory_lists().current, type_before);
    EXPECT_EQ(e.list_count, 2);
    EXPECT_EQ(e.mode, 4);
    EXPECT_EQ(e.flags, c.flags);
    EXPECT_EQ(e.capacity, 10);
    EXPECT_EQ(e.buffer_floats, c.buffer_floats);
    EXPECT_EQ(e.vertices, e.buffer);
    // Turns a float offset of the table into an address, four bytes per float; -1 becomes 0, the
    // value of an absent array.
    auto at = [&](int64_t floats) { return floats < 0 ? 0 : e.buffer + static_cast<uint64_t>(floats) * 4; };
    EXPECT_EQ(e.normals, at(c.normals));
    EXPECT_EQ(e.tex_coords, at(c.tex_coords));
    EXPECT_EQ(e.colors, at(c.colors));
    EXPECT_EQ(index_count(e, 0), 0);
    EXPECT_EQ(index_count(e, 1), 0);
    // The counts, the list table, two lists and the block: type 8, sized as asked.
    const std::vector<uint64_t> eight = blocks(kElementPrimitiveMemoryType);
    ASSERT_EQ(eight.size(), 5u);
    // The header sits directly before the data, so stepping back by its size reaches the recorded
    // block size.
    auto size_of = [](uint64_t data) { return guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize)->size; };
    // The list is newest first and Init allocates the vertex block last.
    EXPECT_EQ(eight[0], e.buffer);
    EXPECT_EQ(size_of(e.buffer), c.buffer_floats * 4);
    // Two lists give 2 x 4 bytes of counts and 2 x 8 bytes of table; each index list has 10 x 2 =
    // 20 bytes.
    EXPECT_EQ(size_of(e.index_counts), 8);
    EXPECT_EQ(size_of(e.index_lists), 16);
    EXPECT_EQ(size_of(guest_ptr<uint64_t>(e.index_lists)[1]), 20);
    // Nothing may land in the type that was current before Init.
    EXPECT_TRUE(blocks(3).empty());
    // Undoes the type set at the top of this pass, so that each row starts alike.
    call(resetMemoryListType);

    call(KelElementPrimitive_Release, {addr(&e)});
    EXPECT_TRUE(blocks(kElementPrimitiveMemoryType).empty());
    EXPECT_TRUE(e.index_counts == 0 && e.index_lists == 0 && e.buffer == 0 && e.vertices == 0 && e.colors == 0);
    EXPECT_TRUE(e.list_count == 0 && e.capacity == 0 && e.mode == 0 && e.flags == 0 && e.buffer_floats == 0);
    EXPECT_EQ(e.color[0], 1.0f);
    // A second Release, of nothing, frees nothing.
    call(KelElementPrimitive_Release, {addr(&e)});
  }
}

// The capacity test: single vertices fill up to the capacity, a shape only
// when it ends below it.
TEST_F(PrimitiveTest, ShapeWritersAreStrict) {
  KelElementPrimitive e;
  call(KelElementPrimitive_ctor, {addr(&e)});
  // A capacity of 12 is exactly two rectangles, which puts the second one right on the limit of
  // the strict test.
  call(KelElementPrimitive_Init, {addr(&e), 2, 4, 1, 12});
  auto rect = [&](int list) {
    call(KelElementPrimitive_SetRectVertex, {addr(&e), static_cast<uint32_t>(list)}, {1, 2, 3, 4, 5});
  };
  auto rect_uv = [&] { call(KelElementPrimitive_SetRectTexCoord, {addr(&e)}, {0.25f, 0.5f, 0.75f, 1}); };
  // Each step expects the counts after it has run. The steps build on one another, so their order
  // matters.
  struct Step {
    const char* what;
    std::function<void()> act;
    int32_t vertices, tex_coords;
  };
  const Step steps[] = {
      {"a rectangle at 0: 0 + 6 < 12", [&] { rect(0); }, 6, 0},
      {"its coordinates", rect_uv, 6, 6},
      {"a rectangle at 6 is refused: 6 + 6 is not below 12", [&] { rect(0); }, 6, 6},
      {"coordinates at 6 likewise", rect_uv, 6, 6},
      {"a triangle at 6: 6 + 3 < 12",
       [&] {
         call(KelElementPrimitive_SetTriangleVertex, {addr(&e), 1}, {1, 2, 3, 4, 5, 6, 7});
       },
       9, 6},
      {"a triangle at 9 is refused",
       [&] {
         call(KelElementPrimitive_SetTriangleVertex, {addr(&e), 1}, {1, 2, 3, 4, 5, 6, 7});
       },
       9, 6},
      {"single vertices at 9, 10 and 11 all land, the fourth is dropped",
       [&] {
         for (int k = 0; k < 4; ++k) call(KelElementPrimitive_Vertex3f, {addr(&e), 1}, {9, 9, 9});
       },
       12, 6},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(e.vertex_count, s.vertices);
    EXPECT_EQ(e.tex_coord_count, s.tex_coords);
  }
  // The rectangle's two triangles, at z 5, numbered 0..5 in list 0; the
  // triangle and the single vertices numbered on in list 1.
  EXPECT_EQ(floats(e.vertices, 18), (std::vector<float>{1, 2, 5, 3, 2, 5, 1, 4, 5, 3, 2, 5, 3, 4, 5, 1, 4, 5}));
  // Corners (0.25, 0.5) and (0.75, 1) are split like the vertices above, so each pair belongs to
  // the vertex of the same number.
  EXPECT_EQ(floats(e.tex_coords, 12),
            (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 1, 0.75f, 0.5f, 0.75f, 1, 0.25f, 1}));
  EXPECT_EQ(indices(e, 0), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  // Numbers run through the whole block and do not restart per list: 6 to 8 are the triangle, 9 to
  // 11 the single vertices. The refused triangle and the dropped vertex left no index.
  EXPECT_EQ(indices(e, 1), (std::vector<uint16_t>{6, 7, 8, 9, 10, 11}));

  // Six single vertices at count 6 of capacity 12 all land where a rectangle
  // would not.
  call(KelElementPrimitive_InitPrimitiveCount, {addr(&e)});
  EXPECT_EQ(index_count(e, 0), 0);
  EXPECT_EQ(index_count(e, 1), 0);
  EXPECT_EQ(e.vertex_count, 0);
  EXPECT_EQ(e.tex_coord_count, 0);
  // The first rectangle brings the count to 6; the second is refused, as 6 + 6 is not below 12.
  rect(0);
  rect(0);
  EXPECT_EQ(e.vertex_count, 6);
  for (int k = 0; k < 6; ++k) call(KelElementPrimitive_Vertex3f, {addr(&e), 0}, {0, 0, 0});
  EXPECT_EQ(e.vertex_count, 12);
  // One list can hold an index for every vertex: six from the rectangle and six from the single
  // calls.
  EXPECT_EQ(index_count(e, 0), 12);
  call(KelElementPrimitive_Release, {addr(&e)});
}

TEST_F(PrimitiveTest, TrianglesAndQuadsInTheirCornerOrder) {
  KelElementPrimitive e;
  call(KelElementPrimitive_ctor, {addr(&e)});
  // Room for both shapes under the strict test: 0 + 3 < 16, then 3 + 6 < 16.
  call(KelElementPrimitive_Init, {addr(&e), 1, 4, 1, 16});
  call(KelElementPrimitive_SetTriangleVertex, {addr(&e), 0}, {1, 2, 3, 4, 5, 6, -1});
  call(KelElementPrimitive_SetTriangleTexCoord, {addr(&e)}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
  // Corners a (10, 11), b (12, 13), c (14, 15), d (16, 17); z, the ninth
  // float, on the stack.
  ctx()->sp -= 16;
  // The stack pointer was lowered by 16 to keep the alignment AArch64 requires, and it is raised
  // again after the call.
  guest_write<float>(ctx()->sp, 8.5f);
  call(KelElementPrimitive_SetQuadVertex, {addr(&e), 0}, {10, 11, 12, 13, 14, 15, 16, 17});
  ctx()->sp += 16;
  call(KelElementPrimitive_SetQuadTexCoord, {addr(&e)}, {1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(floats(e.vertices, 27), (std::vector<float>{1,  2,  -1,   3,  4,  -1,   5,  6,  -1,       // a, b, c
                                                        10, 11, 8.5f, 12, 13, 8.5f, 16, 17, 8.5f,     // a, b, d
                                                        12, 13, 8.5f, 14, 15, 8.5f, 16, 17, 8.5f}));  // b, c, d
  // After the triangle's three pairs, d (7, 8) comes third and c (5, 6) only in the second
  // triangle, which sets the quadrilateral's corner order apart from its argument order.
  EXPECT_EQ(floats(e.tex_coords, 18),
            (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 1, 2, 3, 4, 7, 8, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(indices(e, 0), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

  // Without texture coordinates the coordinate writers write nothing.
  call(KelElementPrimitive_Init, {addr(&e), 1, 4, 0, 16});
  // The capacity would allow it, but the array's address is 0 after an Init without the flag, so
  // both the shape writer and the single append drop out.
  call(KelElementPrimitive_SetQuadTexCoord, {addr(&e)}, {1, 2, 3, 4, 5, 6, 7, 8});
  call(KelElementPrimitive_TexCoord2f, {addr(&e)}, {1, 2});
  EXPECT_EQ(e.tex_coord_count, 0);
  call(KelElementPrimitive_Release, {addr(&e)});
}

TEST_F(PrimitiveTest, ElementAppendsIndicesAndColours) {
  KelElementPrimitive e;
  call(KelElementPrimitive_ctor, {addr(&e)});
  call(KelElementPrimitive_Init, {addr(&e), 2, 4, 7, 4});
  const vector3 v{4, 5, 6};
  // List 1 is filled before list 0, so that the vertex numbers can be told from positions within a
  // list.
  call(KelElementPrimitive_Vertex3f, {addr(&e), 1}, {1, 2, 3});
  call(KelElementPrimitive_Vertex3fv, {addr(&e), 1, addr(&v)});
  call(KelElementPrimitive_Vertex3f, {addr(&e), 0}, {7, 8, 9});
  EXPECT_EQ(indices(e, 1), (std::vector<uint16_t>{0, 1})) << "list 1 only";
  // The first entry of list 0 is 2, as two vertices were already in the shared block.
  EXPECT_EQ(indices(e, 0), (std::vector<uint16_t>{2}));
  EXPECT_EQ(floats(e.vertices, 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  call(KelElementPrimitive_Color4ub, {addr(&e), 255, 128, 0, 255});
  call(KelElementPrimitive_Color4ub, {addr(&e), 0xffffffff, 510, 0x1ff, 1});  // signed, not masked
  // 0xffffffff is read as -1 and gives -1/255, while 510 gives 2.0: the element primitive neither
  // masks nor clamps its channels.
  EXPECT_EQ(floats(e.colors, 8),
            (std::vector<float>{1.0f, 128 / 255.0f, 0.0f, 1.0f, -1 / 255.0f, 2.0f, 511 / 255.0f, 1 / 255.0f}));
  call(KelElementPrimitive_Normal3f, {addr(&e)}, {0, 1, 0});
  call(KelElementPrimitive_Normal3fv, {addr(&e), addr(&v)});
  EXPECT_EQ(floats(e.normals, 6), (std::vector<float>{0, 1, 0, 4, 5, 6}));
  EXPECT_EQ(e.normal_count, 2);

  // ReInit: the mode and flags of the last Init, new lists and capacity.
  const size_t before = blocks(kElementPrimitiveMemoryType).size();
  ASSERT_EQ(before, 5u);
  call(KelElementPrimitive_ReInit, {addr(&e), 3, 64});
  EXPECT_EQ(e.list_count, 3);
  EXPECT_EQ(e.capacity, 64);
  EXPECT_EQ(e.mode, 4);
  EXPECT_EQ(e.flags, 7);
  // Flags 7 were kept, so each vertex still takes 12 floats, now for 64 vertices.
  EXPECT_EQ(e.buffer_floats, 64 * 12);
  EXPECT_EQ(e.vertex_count, 0);
  EXPECT_EQ(index_count(e, 2), 0);
  // Counts, table, three index lists and the vertex block make six; blocks left over from the
  // first Init would raise the number.
  EXPECT_EQ(blocks(kElementPrimitiveMemoryType).size(), 6u) << "the old blocks freed, three lists now";
  call(KelElementPrimitive_Release, {addr(&e)});
}

TEST_F(PrimitiveTest, BindBufferPointsTheClientArraysAtTheBlock) {
  KelElementPrimitive e;
  call(KelElementPrimitive_ctor, {addr(&e)});
  // Formats a guest address as the host pointer it maps to, the form in which the recorded GL
  // calls print it.
  auto pointer = [](uint64_t p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", guest_ptr<void>(p));
    return std::string(text);
  };
  call(KelElementPrimitive_Init, {addr(&e), 1, 4, 7, 8});
  // With all flags set, each array is enabled and then given its pointer, in the order vertices,
  // colours, texture coordinates, normals. 0x1406 is GL_FLOAT.
  EXPECT_EQ(gl_calls([&] { call(KelElementPrimitive_BindBuffer, {addr(&e)}); }),
            (Lines{"glEnableClientState(0x8074)", "glVertexPointer(3, 0x1406, 0, " + pointer(e.vertices) + ")",
                   "glEnableClientState(0x8076)", "glColorPointer(4, 0x1406, 0, " + pointer(e.colors) + ")",
                   "glEnableClientState(0x8078)", "glTexCoordPointer(2, 0x1406, 0, " + pointer(e.tex_coords) + ")",
                   "glEnableClientState(0x8075)", "glNormalPointer(0x1406, 0, " + pointer(e.normals) + ")"}));
  EXPECT_EQ(gl_context.color_array.type, gl::FLOAT) << "float colours";
  call(KelElementPrimitive_Init, {addr(&e), 1, 4, 0, 8});
  // The arrays enabled by the previous bind must now be switched off explicitly, because GL keeps
  // them on from call to call.
  EXPECT_EQ(gl_calls([&] { call(KelElementPrimitive_BindBuffer, {addr(&e)}); }),
            (Lines{"glEnableClientState(0x8074)", "glVertexPointer(3, 0x1406, 0, " + pointer(e.vertices) + ")",
                   "glDisableClientState(0x8076)", "glDisableClientState(0x8078)", "glDisableClientState(0x8075)"}));
  // Both functions must leave GL untouched, as the arrays are read straight from client memory.
  EXPECT_TRUE(gl_calls([&] {
                call(KelElementPrimitive_SetBufferData, {addr(&e)});
                call(KelElementPrimitive_ResetBindBuffer, {addr(&e)});
              }).empty());
  call(KelElementPrimitive_Release, {addr(&e)});
}

}  // namespace
