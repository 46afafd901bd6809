// Vector button glyphs: gamepad buttons in the Xbox, PlayStation and
// Nintendo looks and keyboard key caps, built from anti-aliased shapes.
#include <algorithm>
#include <cstdint>

#include "host/canvas.h"
#include "runtime/arith.h"
#include "runtime/input_bindings.h"

namespace {

constexpr uint32_t kWhite = canvas_rgba(0xff, 0xff, 0xff, 0xff);
constexpr uint32_t kRim = canvas_rgba(0xe8, 0xe8, 0xee, 0xff);
constexpr uint32_t kXboxPillRim = canvas_rgba(0x9c, 0xa0, 0xaa, 0xff);
constexpr uint32_t kKeyRim = canvas_rgba(0x9a, 0x9c, 0xa6, 0xff);
constexpr uint32_t kFace = canvas_rgba(0x2b, 0x2d, 0x33, 0xff);
constexpr uint32_t kPlayStationFace = canvas_rgba(0x1c, 0x1d, 0x21, 0xff);
constexpr uint32_t kNintendoFace = canvas_rgba(0x3c, 0x3f, 0x47, 0xff);
constexpr uint32_t kKeyFill = canvas_rgba(0xee, 0xee, 0xf0, 0xff);
constexpr uint32_t kKeyLabel = canvas_rgba(0x22, 0x22, 0x28, 0xff);
constexpr uint32_t kStickCap = canvas_rgba(0x80, 0x84, 0x90, 0xff);
// Indexed by glyph 0..3 with no bounds check, so canvas_glyph_layout tests the range before it
// reads this table.
constexpr uint32_t kXboxFills[4] = {canvas_rgba(0x2f, 0xa8, 0x4f, 0xff), canvas_rgba(0xd8, 0x3c, 0x3c, 0xff),
                                    canvas_rgba(0x2f, 0x6f, 0xd8, 0xff), canvas_rgba(0xe8, 0xb4, 0x1c, 0xff)};
// The order has to match the switch in playstation_symbol: cross, ring, square, triangle for
// glyphs 0..3.
constexpr uint32_t kPlayStationSymbols[4] = {canvas_rgba(0x6e, 0xa8, 0xff, 0xff), canvas_rgba(0xff, 0x5a, 0x5a, 0xff),
                                             canvas_rgba(0xf2, 0x8c, 0xd0, 0xff), canvas_rgba(0x4c, 0xd8, 0x9c, 0xff)};

const char* const kXboxFaceLabels[4] = {"A", "B", "X", "Y"};
const char* const kNintendoFaceLabels[4] = {"B", "A", "Y", "X"};
// The row is the style 0..2 and the column is glyph - 4, so style 2 with glyph 6 reads [2][2],
// "ZL". There is no keyboard row because the layout handles that style before it gets here.
const char* const kShoulderLabels[3][4] = {{"LB", "RB", "LT", "RT"}, {"L1", "R1", "L2", "R2"}, {"L", "R", "ZL", "ZR"}};

// The key cap label of a prompt row (and of the sticks) when no key is bound.
const char* keyboard_fixed_label(int glyph) {
  // Entries 10..12 are empty because the layout turns those glyphs into d-pads before it asks for
  // a label.
  static const char* const kLabels[15] = {"Enter", "Esc",   "C", "V", "Q", "E",    "Shift", "Ctrl",
                                          "Bksp",  "Space", "",  "",  "",  "WASD", "IJKL"};
  return glyph >= 0 && glyph <= 14 ? kLabels[glyph] : "";
}

// Narrows a width worked out in 64 bits, so a huge size ends at the int limits and does not wrap.
int saturate(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// max(least, text width of the label at text_size + 3s/5).
int label_width(int64_t least, float text_size, const char* label, int64_t s) {
  // At size 20 a pill passes least = 30 and the padding is 3 * 20 / 5 = 12, so the label starts to
  // widen the pill once its text is over 18 pixels.
  return saturate(std::max<int64_t>(least, int64_t{canvas_text_width(text_size, label)} + 3 * s / 5));
}

// These kinds take the size itself as their width; the layout leaves their width field at the size
// as well.
bool square_kind(uint32_t kind) {
  return kind == kGlyphDpad || kind == kGlyphStick || kind == kGlyphNintendoPlus || kind == kGlyphNintendoMinus;
}

int row_glyph(int style, int row) {
  // Rows 0..9 follow the pad binding, so the picture changes when the player rebinds. The keyboard
  // style keeps the row because its layout looks up the bound key by row.
  if (style != kGlyphKeyboard && row >= 0 && row <= 9) return input_row_button_glyph(row);
  return row;
}

// The default outline of 0 gives a filled box; a positive outline draws just a stroke of that
// width.
void box(Canvas* c, float cx, float cy, float hw, float hh, float radius, uint32_t colour, float outline = 0.0f) {
  canvas_draw_shape(c, glyph_box(cx, cy, hw, hh, radius, outline), colour);
}

void capsule(Canvas* c, float x0, float y0, float x1, float y1, float radius, uint32_t colour) {
  canvas_draw_shape(c, glyph_capsule(x0, y0, x1, y1, radius), colour);
}

// Centres the text on (lx, ly). A 15 pixel label around x = 20 starts at 20 - 7.5 + 0.5 = 13. Null
// and empty labels leave before any font call.
void label_at(Canvas* c, const char* label, float text_size, float lx, float ly, uint32_t colour) {
  if (c == nullptr || label == nullptr || *label == '\0') return;
  const float tw = static_cast<float>(canvas_text_width(text_size, label));
  const float th = static_cast<float>(canvas_text_height(text_size));
  canvas_draw_text(c, arm::f2i(lx - tw / 2.0f + 0.5f), arm::f2i(ly - th / 2.0f + 0.5f), text_size, label, colour);
}

// Needs glyph 0..3, since it indexes the colour table directly. t is half the symbol's extent,
// about a quarter of the glyph size.
void playstation_symbol(Canvas* c, int glyph, float cx, float cy, float s) {
  const float t = 0.24f * s, stroke = 0.045f * s;
  const uint32_t colour = kPlayStationSymbols[glyph];
  switch (glyph) {
    case 0:
      capsule(c, cx - t, cy - t, cx + t, cy + t, stroke, colour);
      capsule(c, cx - t, cy + t, cx + t, cy - t, stroke, colour);
      break;
    case 1:
      // A corner radius equal to the half size turns the box into a circle, and the outline makes
      // it a ring.
      box(c, cx, cy, t, t, t, colour, stroke);
      break;
    case 2:
      box(c, cx, cy, t, t, 0.15f * t, colour, stroke);
      break;
    default:
      canvas_draw_triangle(c, cx, cy + 0.12f * t, 1.2f * t, 0.09f * s, colour);
      break;
  }
}

// Draws two crossed bars, then marks the centre for glyph 10, the vertical arms for 11 or the
// horizontal arms for other values. It picks its own colours and ignores the fill in the layout.
void dpad(Canvas* c, int glyph, bool keyboard, float x, float y, float cx, float cy, float s) {
  const float a = 0.34f * s, corner = 0.08f * s;
  const uint32_t rim = keyboard ? kKeyRim : kRim, face = keyboard ? kKeyFill : kFace;
  // Both rims go down before both faces; otherwise the second bar's rim would cut across the first
  // bar's face. The rims are one pixel larger on each side, so a d-pad reaches one pixel outside
  // its size x size box.
  box(c, cx, cy, (a + 2.0f) / 2.0f, (s + 2.0f) / 2.0f, corner, rim);
  box(c, cx, cy, (s + 2.0f) / 2.0f, (a + 2.0f) / 2.0f, corner, rim);
  box(c, cx, cy, a / 2.0f, s / 2.0f, corner, face);
  box(c, cx, cy, s / 2.0f, a / 2.0f, corner, face);
  if (glyph == 10) {
    box(c, cx, cy, 0.22f * a, 0.22f * a, 0.22f * a, keyboard ? kKeyRim : kStickCap);
    return;
  }
  const uint32_t highlight = keyboard ? kKeyLabel : kWhite;
  const float hr = 0.06f * s, stroke = 0.045f * s;
  const float tip = 0.38f * s, arm_back = 0.29f * s, arm_side = 0.09f * s;
  if (glyph == 11) {
    // Each highlight is 0.3s long and starts 1.5 pixels in from the end of the arm. At s = 50 the
    // upper one covers 1.5 to 16.5 and the lower one 33.5 to 48.5.
    box(c, cx, y + 1.5f + 0.15f * s, (a - 3.0f) / 2.0f, 0.15f * s, hr, highlight);
    box(c, cx, y + 0.85f * s - 1.5f, (a - 3.0f) / 2.0f, 0.15f * s, hr, highlight);
    // The chevrons use the face colour on top of the highlights, so they look cut out and must be
    // drawn after them.
    capsule(c, cx, cy - tip, cx - arm_side, cy - arm_back, stroke, face);
    capsule(c, cx, cy - tip, cx + arm_side, cy - arm_back, stroke, face);
    capsule(c, cx, cy + tip, cx - arm_side, cy + arm_back, stroke, face);
    capsule(c, cx, cy + tip, cx + arm_side, cy + arm_back, stroke, face);
  } else {
    box(c, x + 1.5f + 0.15f * s, cy, 0.15f * s, (a - 3.0f) / 2.0f, hr, highlight);
    box(c, x + 0.85f * s - 1.5f, cy, 0.15f * s, (a - 3.0f) / 2.0f, hr, highlight);
    capsule(c, cx - tip, cy, cx - arm_back, cy - arm_side, stroke, face);
    capsule(c, cx - tip, cy, cx - arm_back, cy + arm_side, stroke, face);
    capsule(c, cx + tip, cy, cx + arm_back, cy - arm_side, stroke, face);
    capsule(c, cx + tip, cy, cx + arm_back, cy + arm_side, stroke, face);
  }
}

}  // namespace

// Decides kind, label, colours and width without drawing, so measuring and drawing agree. A glyph
// outside 0..14 still yields a record here; the drawing and width functions test the range
// themselves. The label is a pointer, not a copy of the text.
void canvas_glyph_layout(ButtonGlyph* out, int size, int style, int glyph) {
  if (out == nullptr) return;
  const int64_t s = size;
  const int st = style >= kGlyphXbox && style <= kGlyphKeyboard ? style : kGlyphXbox;
  // The division is on integers, so size 21 measures its label at text size 10.
  const float half_text = static_cast<float>(s / 2);
  ButtonGlyph g{kGlyphFace, 0, "", kFace, kWhite, size, 0};
  // Has to come before the keyboard branch, so that glyphs 10..12 are d-pads in the keyboard style
  // too. That branch in turn precedes the sticks, which makes 13 and 14 key caps there.
  if (glyph >= 10 && glyph <= 12) {
    g.kind = kGlyphDpad;
  } else if (st == kGlyphKeyboard) {
    g.kind = kGlyphKeyCap;
    const char* bound = input_row_key_name(glyph);
    // The bound key's name wins; the fixed label stands in when the row has none.
    g.label = bound != nullptr ? bound : keyboard_fixed_label(glyph);
    g.fill = kKeyFill;
    g.label_colour = kKeyLabel;
    g.width = label_width(s, half_text, g.label, s);
  } else if (glyph == 13 || glyph == 14) {
    g.kind = kGlyphStick;
  } else if (glyph >= 0 && glyph <= 3) {
    if (st == kGlyphXbox) {
      g.label = kXboxFaceLabels[glyph];
      g.fill = kXboxFills[glyph];
    } else if (st == kGlyphNintendo) {
      g.label = kNintendoFaceLabels[glyph];
      g.fill = kNintendoFace;
    }
  } else if (glyph >= 4 && glyph <= 7) {
    g.kind = kGlyphPill;
    g.label = kShoulderLabels[st][glyph - 4];
    g.width = label_width(3 * s / 2, half_text, g.label, s);
  } else if (glyph == 8 || glyph == 9) {
    if (st == kGlyphPlayStation) {
      g.kind = kGlyphPill;
      g.label = glyph == 8 ? "OPTIONS" : "SHARE";
      // The longer words use a smaller text size; canvas_draw_glyph repeats the 0.31 factor, and
      // the two must stay equal for the label to fit.
      g.width = label_width(3 * s / 2, 0.31f * static_cast<float>(s), g.label, s);
    } else if (st == kGlyphXbox) {
      g.kind = glyph == 8 ? kGlyphXboxMenu : kGlyphXboxView;
      g.width = saturate(3 * s / 2);
    } else {
      g.kind = glyph == 8 ? kGlyphNintendoPlus : kGlyphNintendoMinus;
    }
  }
  *out = g;
}

// Returns the width used, so callers can advance x by it. A null canvas measures without drawing,
// and a glyph outside 0..14 draws nothing but still returns the size.
int canvas_draw_glyph(Canvas* canvas, int32_t x, int32_t y, int size, int style, int glyph) {
  if (glyph < 0 || glyph > 14) return size;
  ButtonGlyph g;
  canvas_glyph_layout(&g, size, style, glyph);
  const int w = square_kind(g.kind) ? size : g.width;
  if (canvas == nullptr) return w;
  // The same fallback as in the layout; the colours and text sizes chosen below must belong to the
  // style the layout used.
  const int st = style >= kGlyphXbox && style <= kGlyphKeyboard ? style : kGlyphXbox;
  const float s = static_cast<float>(size);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float cx = fx + static_cast<float>(w) / 2.0f, cy = fy + s / 2.0f, h = s / 2.0f;
  const float fw = static_cast<float>(w);
  // Leaves a rim 1.2 pixels wide on each side: at s = 20 the inner half size is 8.8, equal to the
  // inner radius h - 1.2, so the inner shape stays round.
  const float inner = (s - 2.4f) / 2.0f;
  switch (g.kind) {
    case kGlyphFace: {
      const bool ps = st == kGlyphPlayStation;
      box(canvas, cx, cy, fw / 2.0f, h, h, kRim);
      box(canvas, cx, cy, inner, inner, h - 1.2f, ps ? kPlayStationFace : g.fill);
      if (ps)
        playstation_symbol(canvas, glyph, cx, cy, s);
      else
        label_at(canvas, g.label, 0.55f * s, cx, cy, kWhite);
      break;
    }
    case kGlyphPill:
    case kGlyphXboxMenu:
    case kGlyphXboxView: {
      box(canvas, cx, cy, fw / 2.0f, h, h, st == kGlyphXbox ? kXboxPillRim : kRim);
      box(canvas, cx, cy, (fw - 2.4f) / 2.0f, inner, h - 1.2f, g.fill);
      if (g.kind == kGlyphPill) {
        const bool small = st == kGlyphPlayStation && (glyph == 8 || glyph == 9);
        label_at(canvas, g.label, (small ? 0.31f : 0.5f) * s, cx, cy, kWhite);
      } else if (g.kind == kGlyphXboxMenu) {
        for (float yk : {cy - 0.17f * s, cy, cy + 0.17f * s})
          capsule(canvas, cx - 0.22f * s, yk, cx + 0.22f * s, yk, 0.045f * s, kWhite);
      } else {
        box(canvas, cx - 0.12f * s, cy - 0.05f * s, 0.18f * s, 0.15f * s, 0.04f * s, kWhite, 0.04f * s);
        box(canvas, cx + 0.12f * s, cy + 0.07f * s, 0.18f * s, 0.15f * s, 0.04f * s, kWhite, 0.04f * s);
      }
      break;
    }
    case kGlyphKeyCap:
      box(canvas, cx, cy, fw / 2.0f, h, 0.22f * s, kKeyRim);
      // The cap's face is shorter than the rim and shifted up, which leaves a thicker lower edge.
      // At s = 50 the rim shows 1 pixel above the face and 4 below; the label moves up by the same
      // 1.5 pixels.
      box(canvas, cx, cy - 0.03f * s, (fw - 2.0f) / 2.0f, (0.94f * s - 2.0f) / 2.0f, 0.2f * s, g.fill);
      label_at(canvas, g.label, 0.5f * s, cx, cy - 0.03f * s, g.label_colour);
      break;
    case kGlyphDpad:
      dpad(canvas, glyph, st == kGlyphKeyboard, fx, fy, cx, cy, s);
      break;
    case kGlyphStick: {
      const bool keyboard = st == kGlyphKeyboard;
      box(canvas, fx + h, cy, h, h, h, keyboard ? kKeyRim : kRim);
      box(canvas, fx + h, cy, inner, inner, h - 1.2f, kFace);
      box(canvas, fx + 0.5f * s, fy + 0.5f * s, 0.3f * s, 0.3f * s, 0.3f * s, kStickCap);
      label_at(canvas, glyph == 13 ? "L" : "R", 0.42f * s, cx, cy, kWhite);
      break;
    }
    default:  // Nintendo plus and minus
      box(canvas, fx + h, cy, h, h, h, kRim);
      box(canvas, fx + h, cy, inner, inner, h - 1.2f, kNintendoFace);
      capsule(canvas, cx - 0.22f * s, cy, cx + 0.22f * s, cy, 0.05f * s, kWhite);
      if (g.kind == kGlyphNintendoPlus) capsule(canvas, cx, cy - 0.22f * s, cx, cy + 0.22f * s, 0.05f * s, kWhite);
      break;
  }
  return w;
}

int canvas_draw_button_glyph(Canvas* canvas, int32_t x, int32_t y, int size, int style, int row) {
  return canvas_draw_glyph(canvas, x, y, size, style, row_glyph(style, row));
}

int canvas_button_glyph_width(int size, int style, int row) {
  // The range test follows the mapping, because it is the mapped glyph that gets drawn. The result
  // equals what canvas_draw_button_glyph returns for the same arguments.
  const int glyph = row_glyph(style, row);
  if (glyph < 0 || glyph > 14) return size;
  ButtonGlyph g;
  canvas_glyph_layout(&g, size, style, glyph);
  return square_kind(g.kind) ? size : g.width;
}
