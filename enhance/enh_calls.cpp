/*
 * Runs functions of the game from host code, in the middle of a game function if need be. A call
 * takes the current guest context, saves its registers in a SavedRegisters object, loads the
 * arguments into x and s registers and enters the game at image base plus offset; the result is
 * read before the saved registers go back. The drawing helpers build on game_call and fill_rect,
 * the allocator helpers on enh_game_call and game_call. fill_rect also raises g_wide.host_fill,
 * which the layout hook reads to leave these fills at their size.
 */
#include "enhance/enh_calls.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "enhance/wide_state.h"
#include "game/core/top/game_class.h"
#include "runtime/game_object.h"
#include "runtime/guest.h"
#include "runtime/guest_access.h"
#include "runtime/image.h"

namespace {
constexpr uint64_t kPushMatrix = 0x37162c, kTranslate = 0x371740, kScale = 0x3717c4, kPopMatrix = 0x371688;
constexpr uint64_t kFillRectColours = 0x372d44, kMalloc = 0x376514, kFree = 0x376508, kGetStringWidth = 0x3749c8;

// The caller's registers, put back when the call is done.
class SavedRegisters {
 public:
  explicit SavedRegisters(GuestContext* ctx) : ctx_(ctx) {
    std::memcpy(x_, ctx->x, sizeof x_);
    reserved_ = ctx->reserved0;
    sp_ = ctx->sp;
    std::memcpy(v_, ctx->v, sizeof v_);
  }
  ~SavedRegisters() {
    std::memcpy(ctx_->x, x_, sizeof x_);
    ctx_->reserved0 = reserved_;
    ctx_->sp = sp_;
    std::memcpy(ctx_->v, v_, sizeof v_);
  }
  SavedRegisters(const SavedRegisters&) = delete;
  SavedRegisters& operator=(const SavedRegisters&) = delete;

 private:
  GuestContext* ctx_;
  uint64_t x_[31];
  uint64_t reserved_, sp_;
  GuestVReg v_[32];
};

// One game call with integer and float arguments; returns w0.
uint32_t game_call(uint64_t offset, std::initializer_list<uint64_t> x, std::initializer_list<float> s = {}) {
  GuestContext* ctx = guest_current_context();
  SavedRegisters saved(ctx);
  int n = 0;
  // The list's length decides which s registers are set: Scale's four values land in s0..s3,
  // Translate's three in s0..s2.
  for (float f : s) guest_set_float(ctx, n++, f);
  const std::vector<uint64_t> args(x);
  return static_cast<uint32_t>(guest_call(ctx, guest_image_addr(offset), static_cast<int>(args.size()), args.data()));
}

// The 8-argument FillRect: the fourth colour is the first stack word.
void fill_rect(uint64_t g3d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c0, uint32_t c1, uint32_t c2,
               uint32_t c3) {
  GuestContext* ctx = guest_current_context();
  SavedRegisters saved(ctx);
  // AArch64 wants sp 16-byte aligned at a call, and x0..x7 are taken by g3d, the rectangle and
  // three colours, so c3 goes to the ninth place at [sp]. With sp 0x1008 the mask gives 0x1000 and
  // the slot is 0xff0, below the data of the interrupted function.
  ctx->sp = (ctx->sp & ~uint64_t{15}) - 16;
  guest_write<uint64_t>(ctx->sp, c3);
  const uint64_t args[] = {g3d,
                           static_cast<uint32_t>(x),
                           static_cast<uint32_t>(y),
                           static_cast<uint32_t>(w),
                           static_cast<uint32_t>(h),
                           c0,
                           c1,
                           c2};
  // The old value is put back rather than false, so a fill made while the flag was already up
  // leaves it up.
  const bool was = g_wide.host_fill;
  g_wide.host_fill = true;
  guest_call(ctx, guest_image_addr(kFillRectColours), 8, args);
  g_wide.host_fill = was;
}
}  // namespace

uint64_t enh_game_call(uint64_t offset, int argc, const uint64_t* args) {
  GuestContext* ctx = guest_current_context();
  SavedRegisters saved(ctx);
  return guest_call(ctx, guest_image_addr(offset), argc, args);
}

uint64_t enh_game_call_direct(void (*fn)(GuestContext*, uint64_t), uint64_t lr, int argc, const uint64_t* args) {
  GuestContext* ctx = guest_current_context();
  SavedRegisters saved(ctx);
  for (int i = 0; i < argc && i < 8; ++i) ctx->x[i] = args[i];
  if (lr != 0) ctx->x[30] = guest_image_addr(lr);
  fn(ctx, 0);
  // x0 is copied out as the return value before the destructor of saved overwrites it.
  return ctx->x[0];
}

uint64_t enh_game_call_f(uint64_t offset, int argc, const uint64_t* args, int fargc, const float* fargs) {
  GuestContext* ctx = guest_current_context();
  SavedRegisters saved(ctx);
  for (int i = 0; i < fargc && i < 8; ++i) guest_set_float(ctx, i, fargs[i]);
  return guest_call(ctx, guest_image_addr(offset), argc, args);
}

void enh_g3d_matrix(uint64_t g3d, int op, float x, float y) {
  switch (op) {
    case 0:
      game_call(kPushMatrix, {g3d});
      break;
    case 1:
      game_call(kTranslate, {g3d}, {x, y, 0.0f});
      break;
    case 2:
      game_call(kPopMatrix, {g3d});
      break;
    default:
      break;
  }
}

void enh_g3d_translate(uint64_t g3d, float x, float y) { enh_g3d_matrix(g3d, 1, x, y); }

void enh_g3d_scale(uint64_t g3d, float sx, float sy) { game_call(kScale, {g3d}, {sx, sy, 1.0f, 1.0f}); }

void enh_fill_rect(uint64_t g3d, int32_t x, int32_t y, int32_t w, int32_t h) {
  fill_rect(g3d, x, y, w, h, kEnhFillColour, kEnhFillColour, kEnhFillColour, kEnhFillColour);
}

void enh_fill_rect_colors(uint64_t g3d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top_left,
                          uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right) {
  fill_rect(g3d, x, y, w, h, top_left, top_right, bottom_left, bottom_right);
}

uint64_t enh_game_alloc(int32_t size) {
  const uint64_t args[] = {static_cast<uint32_t>(size)};
  return enh_game_call(kMalloc, 1, args);
}

void enh_game_free(uint64_t block) { game_call(kFree, {block}); }

uint64_t enh_game_string_move(uint64_t text, int32_t size) {
  if (size < 1) return 0;
  const uint64_t block = enh_game_alloc(size);
  if (block == 0) return 0;
  size_t n = 0;
  // size counts the terminator: size 6 on "hello world" stops at n = 5 and ends the block at index
  // 5. A null text gives an empty string. The copy comes before the free because both blocks must
  // be live here.
  if (text != 0) {
    const char* t = reinterpret_cast<const char*>(text);
    while (n + 1 < static_cast<size_t>(size) && t[n] != '\0') ++n;
    std::memcpy(reinterpret_cast<void*>(block), t, n);
  }
  reinterpret_cast<char*>(block)[n] = '\0';
  if (text != 0) enh_game_free(text);
  return block;
}

int32_t enh_text_width(uint64_t text) {
  const uint64_t game = guest_game_object();
  if (game == 0 || text == 0) return 0;
  const uint64_t g3d = guest_read<uint64_t>(game + offsetof(GameClass, graphics));
  if (g3d == 0) return 0;
  const int32_t w = static_cast<int32_t>(game_call(kGetStringWidth, {g3d, text}));
  // A width of 400 or more comes back as 0, so callers can't tell it from an empty text.
  return w >= 1 && w <= 399 ? w : 0;
}
