// The game object's thin platform layer: drawing in its current colour,
// string width, file existence, the save-file calls, data-file reads, memory
// figures and the program's end.
//
// Safe forms (data files are the player's): loadData and loadDataRange copy
// only a range that lies inside the loaded file (offset and size not negative,
// their sum in 64 bits at most the file's size); loadData answers false for
// any other, loadDataRange an empty bytearray. makeSaveFile keeps a copy of
// a file that holds bytes but not the size asked for (the player's slots of
// a save of another size) aside before the file is made anew.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/core/top/game_class.h"
#include "game/core/top/game_object.guest.h"
#include "game/core/top/game_shims.guest.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/graphics/images.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/platform_functions.guest.h"
#include "game/engine/platform/platform_state.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "host/save_checks.h"
#include "runtime/guest_frame.h"
#include "runtime/log.h"

using namespace engine;

namespace {

GameClass* game_of(uint64_t self) { return guest_ptr<GameClass>(self); }

// The graphics object's current colour, then `draw` on it with x1.. as given.
void in_colour(GuestFrame& frame, GuestContext* ctx, uint64_t graphics, uint32_t colour, GuestFn draw) {
  guest_ptr<KelGraphics3D>(graphics)->color = colour;
  guest_set_pointer(ctx, 0, graphics);
  frame.call(draw);
}

// A four-int shape in the game object's colour on its graphics.
void shape(GuestContext* ctx, GuestCaller caller, GuestFn draw) {
  GuestFrame frame(ctx, caller, 16);
  const GameClass* g = game_of(guest_pointer(ctx, 0));
  in_colour(frame, ctx, g->graphics, g->color, draw);
}

// DrawString of the text at (x, y), left-aligned (9), on the application's
// game object's graphics in `colour`.
void draw_text(GuestContext* ctx, GuestCaller caller, uint32_t colour) {
  GuestFrame frame(ctx, caller, 16);
  guest_set_word(ctx, 4, 9);
  in_colour(frame, ctx, game_of(game_address())->graphics, colour, KelGraphics3D_DrawString);
}

// CreateDataBuffer(name) of the game object into the bytearray at `out`.
void load_file(GuestFrame& frame, GuestContext* ctx, uint64_t self, uint64_t name, uint64_t out) {
  guest_set_pointer(ctx, 0, self);
  guest_set_pointer(ctx, 1, name);
  frame.call(GameClass_CreateDataBuffer);
  guest_write<bytearray>(out, guest_bytearray_result(ctx));
}

void free_bytes(GuestFrame& frame, GuestContext* ctx, uint64_t array) {
  guest_set_pointer(ctx, 0, array);
  frame.call(bytearray_free);
}

// A file of the save folder that holds bytes but not `size` of them is about
// to be replaced by zeros: a copy is kept aside first.
void keep_other_size_aside(const char* name, uint32_t size) {
  const std::string path = std::string(platform_state().save_directory) + "/" + name;
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 || st.st_size == off_t{size}) return;
  log_printf("[save] %s has %lld bytes, not %u: a copy is kept before the game makes a fresh one\n", path.c_str(),
             static_cast<long long>(st.st_size), size);
  save_keep_aside(path.c_str());
}

// Whether [offset, offset + size) lies inside a file of `loaded` bytes.
bool inside(int32_t offset, int32_t size, int32_t loaded) {
  return offset >= 0 && size >= 0 && int64_t{offset} + size <= loaded;
}

}  // namespace

// ---- Drawing -----------------------------------------------------------------------------

GUEST_NAMED(GameClass_setColor, "GameClass::setColor(int)") {
  GameClass* g = game_of(guest_pointer(ctx, 0));
  g->color = guest_uint(ctx, 1);
  guest_ptr<KelGraphics3D>(g->graphics)->color = g->color;
}

GUEST_NAMED(GameClass_fillRect, "GameClass::fillRect(int, int, int, int)") {
  shape(ctx, kPlace, KelGraphics3D_FillRect);
}

GUEST_NAMED(GameClass_drawRect, "GameClass::drawRect(int, int, int, int)") {
  shape(ctx, kPlace, KelGraphics3D_DrawRect);
}

GUEST_NAMED(GameClass_drawLine, "GameClass::drawLine(int, int, int, int)") {
  shape(ctx, kPlace, KelGraphics3D_DrawLine_int);
}

GUEST_FUNCTION(GameClass_drawString, 0x3ad634, "GameClass::drawString(char*, int, int)") {
  draw_text(ctx, kOffset, game_of(guest_pointer(ctx, 0))->color);
}

// In the given colour; the game object's colour stays as it was.
GUEST_NAMED(GameClass_drawStringColor, "GameClass::drawStringColor(char*, int, int, int)") {
  draw_text(ctx, kPlace, guest_uint(ctx, 4));
}

GUEST_NAMED(GameClass_stringWidth, "GameClass::stringWidth(char*)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_set_pointer(ctx, 0, game_of(game_address())->graphics);
  frame.call(KelGraphics3D_GetStringWidth);
}

// ---- Files -------------------------------------------------------------------------------

// The named file through the game object's file manager: the whole file,
// data 0 when it cannot be loaded.
GUEST_NAMED(GameClass_CreateDataBuffer, "GameClass::CreateDataBuffer(char const*)") {
  GuestFrame frame(ctx, kPlace, 16);
  guest_set_pointer(ctx, 0, guest_pointer(ctx, 0) + offsetof(GameClass, file_manager));
  frame.call(KelFileManager_LoadFile);
}

GUEST_NAMED(GameClass_isFileExist, "GameClass::isFileExist(char*)") {
  GuestFrame frame(ctx, kPlace, 32, GuestSaves{}.x(19));
  ctx->x[19] = guest_pointer(ctx, 1);
  frame.call(GetFileManager);
  guest_set_pointer(ctx, 1, ctx->x[19]);
  frame.call(KelFileManager_IsFileExist);
}

GUEST_NAMED(GameClass_makeSaveFile, "GameClass::makeSaveFile(char*, unsigned int)") {
  GuestFrame frame(ctx, kPlace, 16);
  keep_other_size_aside(guest_ptr<const char>(guest_pointer(ctx, 1)), guest_uint(ctx, 2));
  guest_set_pointer(ctx, 0, guest_pointer(ctx, 1));
  guest_set_word(ctx, 1, guest_uint(ctx, 2));
  frame.call(makeSaveFile);
}

// size bytes of data at offset of the save file; whether it could be opened.
GUEST_NAMED(GameClass_saveData, "GameClass::saveData(char*, int, void*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t name = guest_pointer(ctx, 1), data = guest_pointer(ctx, 3);
  const uint32_t offset = guest_uint(ctx, 2), size = guest_uint(ctx, 4);
  call_args(frame, ctx, saveFile_at, {name, data, size, offset, 0});
}

// The file's bytearray with its owned flag cleared.
GUEST_NAMED(GameClass_loadDataBuffer, "GameClass::loadDataBuffer(char*)") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(GameClass_CreateDataBuffer);
  const bytearray b = guest_bytearray_result(ctx);
  guest_return_bytearray(ctx, b.data, b.size, false);
}

// size bytes from offset of the data file into dst; false (dst untouched)
// when the file cannot be loaded or does not hold the range.
GUEST_NAMED(GameClass_loadData, "GameClass::loadData(char*, int, void*, int)") {
  constexpr uint64_t kFile = 0;
  GuestFrame frame(ctx, kPlace, 64, GuestSaves{}.x(19, 20, 21));
  const uint64_t self = guest_pointer(ctx, 0), name = guest_pointer(ctx, 1);
  ctx->x[19] = guest_uint(ctx, 2);
  ctx->x[20] = guest_pointer(ctx, 3);
  ctx->x[21] = guest_uint(ctx, 4);
  const uint64_t file = frame.local(kFile);
  load_file(frame, ctx, self, name, file);
  const bytearray b = guest_read<bytearray>(file);
  if (b.data == 0) {
    guest_return_bool(ctx, false);
    return;
  }
  const int32_t offset = static_cast<int32_t>(ctx->x[19]), size = static_cast<int32_t>(ctx->x[21]);
  const bool ok = inside(offset, size, b.size);
  if (ok) call_memcpy(frame, ctx, ctx->x[20], b.data + static_cast<uint64_t>(offset), static_cast<uint64_t>(size));
  free_bytes(frame, ctx, file);
  guest_return_bool(ctx, ok);
}

// A new bytearray (current memory-list type) of size bytes from offset of
// the data file; empty (data 0) when it cannot be allocated, the file cannot
// be loaded or does not hold the range.
GUEST_NAMED(GameClass_loadDataRange, "GameClass::loadDataRange(char*, int, int)") {
  constexpr uint64_t kOut = 0, kFile = 16;
  GuestFrame frame(ctx, kPlace, 80, GuestSaves{}.x(19, 20, 21, 22));
  ctx->x[19] = guest_pointer(ctx, 0);
  ctx->x[20] = guest_pointer(ctx, 1);
  ctx->x[21] = guest_uint(ctx, 2);
  ctx->x[22] = guest_uint(ctx, 3);
  const uint64_t out = frame.local(kOut), file = frame.local(kFile);
  guest_write<bytearray>(out, bytearray{});
  call_args(frame, ctx, bytearray_new_byte, {out, ctx->x[22]});
  if (guest_read<bytearray>(out).data != 0) {
    load_file(frame, ctx, ctx->x[19], ctx->x[20], file);
    const bytearray b = guest_read<bytearray>(file);
    const int32_t offset = static_cast<int32_t>(ctx->x[21]), size = static_cast<int32_t>(ctx->x[22]);
    if (b.data != 0 && inside(offset, size, b.size))
      call_memcpy(frame, ctx, guest_read<bytearray>(out).data, b.data + static_cast<uint64_t>(offset),
                  static_cast<uint64_t>(size));
    else
      free_bytes(frame, ctx, out);
    if (b.data != 0) free_bytes(frame, ctx, file);
  }
  const bytearray r = guest_read<bytearray>(out);
  guest_return_bytearray(ctx, r.data, r.size, r.loaded);
}

// ---- Memory and the program ------------------------------------------------------------------

GUEST_NAMED(GameClass_getUseMemorySize, "GameClass::getUseMemorySize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(getUseMemorySize);
}

GUEST_NAMED(GameClass_getFreeMemorySize, "GameClass::getFreeMemorySize()") {
  GuestFrame frame(ctx, kPlace, 16);
  frame.call(getFreeMemorySize);
}

// The application's first key word, which the main scene clears at every
// update.
GUEST_NAMED(GameClass_getAppKeyWord, "GameClass::getAppKeyWord()") {
  guest_return_word(ctx, guest_ptr<App>(game_of(guest_pointer(ctx, 0))->app)->key_state);
}

// Nothing to do on this platform.
GUEST_NAMED(GameClass_terminate, "GameClass::terminate()") {}

// The application back pointer, then the game object's construction.
GUEST_NAMED(GameClass_initWithApp, "GameClass::initWithApp(App*)") {
  game_of(guest_pointer(ctx, 0))->app = guest_pointer(ctx, 1);
  GameClass_init(ctx);  // a tail call
}

GUEST_NAMED(GameClass_releaseGame, "GameClass::releaseGame()") {
  GameClass_release(ctx);  // a tail call
}
