/*
 * Drives the game object's calls for drawing, file reading, save files, memory figures and
 * start-up through call(), and compares the outcome with host-side state. The drawing tests read
 * the draw records and vertices collected in gl_frame, so they clear those lists before the calls
 * they measure. The file tests work on a small scrambled pack plus one loose file, and take a
 * returned bytearray out of the guest context before the next guest call. A test frees the blocks
 * it receives, and the shared block count shows whether a call kept memory of its own. The
 * fixtures build on each other: a SetUp runs its base first, and TearDown goes the other way
 * round.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/core/top/app.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "render/frame_lists.h"
#include "render/gl_enums.h"
#include "runtime/jni.h"
#include "support/address_limit.h"
#include "support/game_object_fixture.h"
#include "support/jni_recorder.h"
#include "support/pack_builder.h"
#include "support/test_files.h"

namespace {

class GameShimsTest : public GameObjectTest {
 protected:
  void SetUp() override {
    GameObjectTest::SetUp();
    call(SetSaveDirectory);
    call(SetStorageDirectory);
    start_memory_lists();
    // The game object holds the graphics by guest address, so g() and the calls under test work on
    // the same instance and a colour set by one is seen by the other.
    game().graphics = guest_addr(&make_graphics(640, 384));
    gl_frame_clear_lists();
  }
  KelGraphics3D& g() { return *graphics_; }
  static const MemoryBlockHeader& header(uint64_t data) {
    // The header lies directly before the data, so data must be the start of a block, not 0 or an
    // address inside one.
    return *guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize);
  }
  // Every vertex of draw d in the colour.
  static void expect_draw_colour(const DrawRecord& d, uint32_t rgba) {
    // d.first indexes the vertex list shared by the whole frame, so draw d covers first to first +
    // count - 1. col[0] takes the top byte of the colour: for 0x11223344, k = 0 shifts by 24 and
    // expects 0x11 / 255, and k = 3 shifts by 0 and expects 0x44 / 255.
    for (uint32_t i = 0; i < d.count; ++i)
      for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(gl_frame.vertices[d.first + i].col[k],
                        static_cast<float>((rgba >> (24 - 8 * k)) & 0xff) / 255.0f)
            << "vertex " << i << " channel " << k;
  }
  // The App's font, built for the graphics (drawn without its shadow), as
  // the graphics' font, with the glyphs of "abAB".
  void attach_font() {
    // The order matters: App_initFont has to fill app().font before the lines after it pass that
    // address on or write through it.
    use_fonts();
    call(App_initFont, {app_addr(), graphics_addr()});
    call(KelFont_SetLanguageType, {app().font, 1});  // the stand-in face's
    // expect_draw_colour wants one colour for a whole draw, which a shadow in a second colour
    // would break.
    guest_ptr<KelFont>(app().font)->shadow = 0;
    g().font = app().font;
    // The glyphs of the texts drawn, made and uploaded as a frame's sync
    // does.
    call(KelFont_CheckStringGlyphEnable, {app().font, text("abAB"), 4, 1});
    call(KelFont_Sync, {app().font, 1});
  }
};

// drawStringColor draws in its own colour and leaves the game object's, so
// the next fillRect and drawString are in the game's colour again.
TEST_F(GameShimsTest, DrawStringColorLeavesTheColourForTheNextFill) {
  attach_font();
  // The four bytes all differ, so swapped channels cannot pass the vertex check.
  call(GameClass_setColor, {game_addr(), 0x11223344});
  EXPECT_EQ(game().color, 0x11223344u);
  EXPECT_EQ(g().color, 0x11223344u);
  gl_frame_clear_lists();

  call(GameClass_drawStringColor, {game_addr(), text("ab"), 10, 20, 0xff0000ff});
  // The two colours differ at this point: the game object keeps its own while the graphics still
  // holds the string's, until the next drawing call sets it again.
  EXPECT_EQ(game().color, 0x11223344u);
  EXPECT_EQ(g().color, 0xff0000ffu);
  // How many draws a text takes is not fixed here, so the end of the coloured string is recorded.
  // Draws 0 to text_draws - 1 are that string, draw text_draws is the rectangle, and the rest are
  // the second string.
  const size_t text_draws = gl_frame.draws.size();
  ASSERT_GE(text_draws, 1u);
  call(GameClass_fillRect, {game_addr(), 1, 2, 30, 40});
  ASSERT_EQ(gl_frame.draws.size(), text_draws + 1);
  call(GameClass_drawString, {game_addr(), text("AB"), 50, 60});
  ASSERT_GT(gl_frame.draws.size(), text_draws + 1);

  // Draw records keep the texture as a signed number, with -1 for an untextured draw, hence the
  // cast of the unsigned name.
  const int32_t atlas = static_cast<int32_t>(guest_ptr<KelFont>(app().font)->atlas.texture_name);
  for (size_t i = 0; i < text_draws; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gl_frame.draws[i].texture, atlas);
    expect_draw_colour(gl_frame.draws[i], 0xff0000ff);
  }
  const DrawRecord& rect = gl_frame.draws[text_draws];
  EXPECT_EQ(rect.texture, -1);
  EXPECT_EQ(rect.topology, kTopologyTriangles);
  EXPECT_EQ(rect.count, 6u) << "two triangles";
  expect_draw_colour(rect, 0x11223344);
  for (size_t i = text_draws + 1; i < gl_frame.draws.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gl_frame.draws[i].texture, atlas);
    expect_draw_colour(gl_frame.draws[i], 0x11223344);
  }
  EXPECT_EQ(g().color, 0x11223344u);
}

// The shapes set the graphics' colour from the game object's first, whatever
// the graphics held.
TEST_F(GameShimsTest, ShapesDrawInTheGameColour) {
  // vertices counts list entries: two triangles make 6, the four separate edges of a rectangle
  // make 8 and a single line makes 2.
  struct Case {
    const char* what;
    GuestFn fn;
    uint8_t topology;
    uint32_t vertices;
  };
  const Case cases[] = {
      {"fillRect", GameClass_fillRect, kTopologyTriangles, 6},
      {"drawRect", GameClass_drawRect, kTopologyLines, 8},
      {"drawLine", GameClass_drawLine, kTopologyLines, 2},
  };
  // Written straight to the field and not through GameClass_setColor, so the graphics does not
  // learn of it and the shape call has to carry it over.
  game().color = 0x80604020;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // White is put in first, so a shape drawn in whatever colour the graphics held would fail.
    g().color = 0xffffffff;
    gl_frame_clear_lists();
    call(c.fn, {game_addr(), 10, 20, 30, 40});
    ASSERT_EQ(gl_frame.draws.size(), 1u);
    EXPECT_EQ(g().color, 0x80604020u);
    EXPECT_EQ(gl_frame.draws[0].topology, c.topology);
    EXPECT_EQ(gl_frame.draws[0].count, c.vertices);
    expect_draw_colour(gl_frame.draws[0], 0x80604020);
  }
}

// Compares with a direct call on the same graphics and font instead of a fixed number, so the test
// does not depend on the font's metrics. Requiring want to be above 0 keeps two zero results from
// passing as agreement, while an empty text must give exactly 0.
TEST_F(GameShimsTest, StringWidthIsTheGraphicsWidth) {
  attach_font();
  const uint32_t want = static_cast<uint32_t>(call(KelGraphics3D_GetStringWidth, {graphics_addr(), text("abAB")}));
  ASSERT_GT(want, 0u);
  EXPECT_EQ(call(GameClass_stringWidth, {game_addr(), text("abAB")}), want);
  EXPECT_EQ(call(GameClass_stringWidth, {game_addr(), text("")}), 0u);
}

// ---- Files -------------------------------------------------------------------------------------

// The game's file manager over a pack that holds data.bin; loose.bin is a
// file of the storage folder only.
class GameFilesTest : public GameShimsTest {
 protected:
  void SetUp() override {
    GameShimsTest::SetUp();
    const std::filesystem::path pack = root_ / "main.obb";
    java_data_file_set(pack.c_str());
    const Pack p = pack_build({{"data.bin", "0123456789"}, {"other.bin", "abc"}}, true, 2);
    // The 0x5a used here must match the one given to SetFileInfo_ModeOnePack below, or the manager
    // could not read the table back. The pack must also be on disk before that call.
    const std::vector<uint8_t> bytes = p.scrambled(0x5a);
    write_file(pack, std::string(bytes.begin(), bytes.end()));
    write_file(storage_path("loose.bin"), "loose");
    call(KelFileManager_Initialize, {manager()});
    // A guest bool is defined in the low byte of the result only, so the mask drops the rest
    // before comparing. The tests below do the same.
    ASSERT_EQ(call(KelFileManager_SetFileInfo_ModeOnePack, {manager(), text("main.obb"), 1, 0x5a}) & 0xff, 1u);
  }
  // The manager is released before the base TearDown ends the fixture that holds it.
  void TearDown() override {
    call(KelFileManager_Release, {manager()});
    GameShimsTest::TearDown();
  }
  uint64_t manager() { return at(game().file_manager); }
};

TEST_F(GameFilesTest, DataFilesThroughTheFileManager) {
  struct Exists {
    const char* name;
    bool listed;
  };
  // The existence check answers from the pack's table alone: loose.bin is on disk yet reported
  // absent, although CreateDataBuffer further down still loads it.
  for (const Exists e :
       {Exists{"data.bin", true}, Exists{"other.bin", true}, Exists{"loose.bin", false}, Exists{"none.bin", false}})
    EXPECT_EQ(call(GameClass_isFileExist, {game_addr(), text(e.name)}) & 0xff, e.listed ? 1u : 0u) << e.name;

  // Type 2 is set before the load and read back from the block's header, which shows that the
  // block was made under the type current at that time.
  call(setMemoryListType, {2});
  call(GameClass_CreateDataBuffer, {game_addr(), text("data.bin")});
  bytearray b = guest_bytearray_result(ctx());
  ASSERT_NE(b.data, 0u);
  EXPECT_EQ(b.size, 10);
  EXPECT_TRUE(b.loaded);
  EXPECT_EQ(std::string(guest_ptr<const char>(b.data), 10), "0123456789");
  EXPECT_EQ(header(b.data).type, 2);
  call(bytearray_free, {guest_addr(&b)});

  call(GameClass_loadDataBuffer, {game_addr(), text("data.bin")});
  b = guest_bytearray_result(ctx());
  ASSERT_NE(b.data, 0u);
  EXPECT_EQ(b.size, 10);
  EXPECT_FALSE(b.loaded) << "the owned flag cleared";
  call(bytearray_free, {guest_addr(&b)});

  call(GameClass_CreateDataBuffer, {game_addr(), text("loose.bin")});
  b = guest_bytearray_result(ctx());
  ASSERT_NE(b.data, 0u) << "a file the table does not list, from the storage folder";
  EXPECT_EQ(std::string(guest_ptr<const char>(b.data), static_cast<size_t>(b.size)), "loose");
  call(bytearray_free, {guest_addr(&b)});

  call(GameClass_CreateDataBuffer, {game_addr(), text("none.bin")});
  EXPECT_EQ(guest_bytearray_result(ctx()).data, 0u);
}

// loadData and loadDataRange copy a range inside the file; anything else
// (a missing file, a range beyond its end, negative numbers, a sum beyond
// the int range) answers false or an empty bytearray and leaves nothing
// allocated.
TEST_F(GameFilesTest, RangesInsideTheFileOnly) {
  struct Case {
    const char* name;
    int32_t offset, size;
    std::string want;  // "" with ok false: refused
    bool ok;
  };
  // data.bin has 10 bytes, so a range fits when neither number is negative and offset + size is at
  // most 10. 6 + 4 and 10 + 0 just fit, while 7 + 4 = 11 and 11 + 0 do not. INT_MAX + 2 does not
  // fit in 32 bits, so a wrapped, negative sum must not be taken for a small one.
  const Case cases[] = {
      {"data.bin", 0, 4, "0123", true}, {"data.bin", 6, 4, "6789", true},    {"data.bin", 10, 0, "", true},
      {"data.bin", 7, 4, "", false},    {"data.bin", 11, 0, "", false},      {"data.bin", -1, 2, "", false},
      {"data.bin", 2, -1, "", false},   {"data.bin", INT_MAX, 2, "", false}, {"data.bin", 2, INT_MAX, "", false},
      {"none.bin", 0, 1, "", false},
  };
  call(setMemoryListType, {2});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.offset) + " " + std::to_string(c.size));
    const int32_t before = memory_lists().block_count;
    char dst[16];
    // The fill marks untouched bytes: after a 4-byte read dst[4] must still be '#', and after a
    // refused one dst[0] must be.
    std::memset(dst, '#', sizeof dst);
    const uint64_t r = call(GameClass_loadData, {game_addr(), text(c.name), static_cast<uint32_t>(c.offset),
                                                 guest_addr(dst), static_cast<uint32_t>(c.size)});
    EXPECT_EQ(r & 0xff, c.ok ? 1u : 0u);
    const std::string copied(dst, c.want.size());
    EXPECT_EQ(copied, c.want);
    EXPECT_EQ(dst[c.want.size()], '#') << "nothing beyond the range";
    EXPECT_EQ(memory_lists().block_count, before) << "the loaded file is freed";

    if (c.size == INT_MAX) continue;  // loadDataRange would allocate it first
    call(GameClass_loadDataRange,
         {game_addr(), text(c.name), static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.size)});
    bytearray b = guest_bytearray_result(ctx());
    // An accepted range of size 0 (offset 10) still returns a block, so success shows in data and
    // not in size.
    EXPECT_EQ(b.data != 0, c.ok);
    if (b.data == 0) {
      EXPECT_EQ(b.size, 0);
      EXPECT_EQ(memory_lists().block_count, before);
      continue;
    }
    EXPECT_EQ(b.size, c.size);
    EXPECT_EQ(header(b.data).type, 2) << "the current memory-list type";
    EXPECT_EQ(std::string(guest_ptr<const char>(b.data), static_cast<size_t>(b.size)), c.want);
    EXPECT_EQ(memory_lists().block_count, before + 1) << "only the new bytearray";
    call(bytearray_free, {guest_addr(&b)});
  }
}

// loadDataRange's own allocation fails: an empty bytearray, nothing kept. In a child, under an address-space limit.
class GameFilesDeathTest : public GameFilesTest {};

TEST_F(GameFilesDeathTest, AFailedRangeAllocationLoadsNothing) {
  // Runs in the child and reports by number: 1 for a result that is not empty, 2 for a block left
  // behind, 0 for success. A failed EXPECT in the child would not reach the parent, so the exit
  // code carries the answer.
  auto loaded = [&] {
    const int32_t before = memory_lists().block_count;
    // 256u << 20 is 268435456 bytes. The destination is allocated before the range is checked, so
    // the allocation is what fails first.
    call(GameClass_loadDataRange, {game_addr(), text("data.bin"), 0, 256u << 20});
    const bytearray b = guest_bytearray_result(ctx());
    if (b.data != 0 || b.size != 0) return 1;
    if (memory_lists().block_count != before) return 2;
    return 0;
  };
  // _Exit ends the child with the lambda's number and runs no destructors or exit handlers under
  // the limit.
  EXPECT_EXIT(std::_Exit(under_address_limit(64 * 1024, loaded)), testing::ExitedWithCode(0), "");
}

// Follows one 16-byte file on disk: creation fills it with zeros, then saveData puts 4 bytes at
// offset 4 in place, so bytes 0-3 and 8-15 stay zero and the length stays 16. Saving to a name
// that was not made first answers false and must not create the file.
TEST_F(GameFilesTest, SaveFileCalls) {
  EXPECT_EQ(call(GameClass_makeSaveFile, {game_addr(), text("slot.sav"), 16}) & 0xff, 1u);
  EXPECT_EQ(read_file(save_path("slot.sav")), std::string(16, '\0'));
  EXPECT_EQ(call(GameClass_saveData, {game_addr(), text("slot.sav"), 4, text("abcd"), 4}) & 0xff, 1u);
  EXPECT_EQ(read_file(save_path("slot.sav")), std::string(4, '\0') + "abcd" + std::string(8, '\0'));
  EXPECT_EQ(call(GameClass_saveData, {game_addr(), text("none.sav"), 0, text("x"), 1}) & 0xff, 0u)
      << "a file that cannot be opened";
  EXPECT_FALSE(std::filesystem::exists(save_path("none.sav")));
  EXPECT_FALSE(std::filesystem::exists(storage_path("slot.sav"))) << "save files live in the save folder";
}

// ---- Memory and the program -----------------------------------------------------------------------

TEST_F(GameShimsTest, MemoryFiguresKeyWordAndTheEnd) {
  JniRecorder jni;
  // Both answers need more than 32 bits, so a figure cut to an int would fail. Used memory is
  // total minus free: 0x300000005 - 0x100000000 = 0x200000005.
  jni.answer("getFreeMemory", [](GuestContext* c) { c->x[0] = 0x100000000ull; });
  jni.answer("getTotalMemory", [](GuestContext* c) { c->x[0] = 0x300000005ull; });
  EXPECT_EQ(call(GameClass_getUseMemorySize, {game_addr()}), 0x200000005ull);
  EXPECT_EQ(call(GameClass_getFreeMemorySize, {game_addr()}), 0x100000000ull);

  app().key_state = 0x400020;
  ctx()->x[0] = game_addr();
  EXPECT_EQ(call(GameClass_getAppKeyWord, {game_addr()}), 0x400020u);

  // A byte copy of the whole object is compared after terminate, which must change neither the
  // object nor the general registers.
  std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&game()),
                              reinterpret_cast<uint8_t*>(&game()) + sizeof(GameClass));
  ctx()->x[0] = game_addr();
  // x0 and x30 are given the values the call itself puts there, so the snapshot differs afterwards
  // only if terminate changes a register.
  ctx()->x[30] = kReturnMarker;
  const GuestContext regs = *ctx();
  call(GameClass_terminate, {game_addr()});
  EXPECT_EQ(std::memcmp(before.data(), &game(), sizeof(GameClass)), 0);
  EXPECT_EQ(std::memcmp(regs.x, ctx()->x, sizeof regs.x), 0);
}

// initWithApp stores the back pointer and builds the game object;
// releaseGame takes it apart again.
TEST_F(GameShimsTest, InitWithAppAndReleaseGame) {
  // Cleared first, because a pointer already set by the fixture would let the next check pass
  // without initWithApp doing anything.
  game().app = 0;
  call(GameClass_initWithApp, {game_addr(), guest_addr(&app())});
  EXPECT_EQ(game().app, guest_addr(&app()));
  EXPECT_EQ(game().line_width_limit, 640) << "GameClass::init ran";
  EXPECT_EQ(game().party_ids[2][7], -1);
  EXPECT_EQ(game().anm_manager.count, 1024);
  EXPECT_NE(game().anm_manager.controls, 0u);
  // releaseGame empties the managers but leaves the object's own memory in place, so its fields
  // can still be read.
  call(GameClass_releaseGame, {game_addr()});
  EXPECT_EQ(game().anm_manager.count, 0) << "GameClass::release ran";
  EXPECT_EQ(game().anm_manager.controls, 0u);
  EXPECT_EQ(game().sprite_manager.controls, 0u);
}

}  // namespace
