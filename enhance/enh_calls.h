// The game calls that the enhancement hooks and the controller look share:
// matrix push, translate, scale and pop on a KelGraphics3D, filled
// rectangles, the game's allocator and the width of a text. Each runs on the
// current guest context and gives it back as it found it (x0..x30, sp and
// v0..v31), so that a hook may call the game in the middle of a game
// function. Main thread.
#pragma once

#include <cstdint>

struct GuestContext;

// The game function at an image offset with up to 8 integer arguments;
// returns x0.
uint64_t enh_game_call(uint64_t offset, int argc, const uint64_t* args);
// A translated game function called directly, with x30 = image + lr (lr 0:
// x30 as it is) and up to 8 integer arguments; returns x0.
uint64_t enh_game_call_direct(void (*fn)(GuestContext*, uint64_t), uint64_t lr, int argc, const uint64_t* args);
// The same with float arguments in s0.. (up to 8) as well.
uint64_t enh_game_call_f(uint64_t offset, int argc, const uint64_t* args, int fargc, const float* fargs);
// op 0 KelGraphics3D::PushMatrix, 1 KelGraphics3D::Translate(x, y, 0), 2 KelGraphics3D::PopMatrix.
void enh_g3d_matrix(uint64_t g3d, int op, float x = 0.0f, float y = 0.0f);
void enh_g3d_translate(uint64_t g3d, float x, float y);
// KelGraphics3D::Scale(sx, sy, 1, 1).
void enh_g3d_scale(uint64_t g3d, float sx, float sy);
// The 8-argument KelGraphics3D::FillRect with the colour 0x182038ff at all
// four corners, or with four corner colours (top-left, top-right,
// bottom-left, bottom-right as R << 24 | G << 16 | B << 8 | A); the host-fill
// flag is set during the call.
void enh_fill_rect(uint64_t g3d, int32_t x, int32_t y, int32_t w, int32_t h);
void enh_fill_rect_colors(uint64_t g3d, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t top_left,
                          uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right);
constexpr uint32_t kEnhFillColour = 0x182038ff;
// _MALLOC and _FREE.
uint64_t enh_game_alloc(int32_t size);
void enh_game_free(uint64_t block);
// A new game allocation of `size` bytes holding a copy of the text (cut to
// fit, always ended), the old block freed; 0, the old block kept, when the
// size is below 1 or the game gives no block.
uint64_t enh_game_string_move(uint64_t text, int32_t size);
// KelGraphics3D::GetStringWidth on the game's KelGraphics3D: the width when
// it is 1..399, else 0 (also without the game object or a text).
int32_t enh_text_width(uint64_t text);
