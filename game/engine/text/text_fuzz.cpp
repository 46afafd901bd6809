// Drives the engine's text code with arbitrary bytes: the UTF-8 walkers and
// MyLocalString on the input as a text, CalcWordEnd in every language kind at
// every character, the two packings of a message block built from the input,
// and KelFont::GetStringSizeR on the text at several widths. Each text is a
// heap block of exactly its bytes and terminator, so that a read past the
// terminator is a finding; the checks stop the run on a result that leaves
// the text or breaks the functions' rules. The Java side is a stand-in
// rasteriser (glyph widths from the character's bytes), the renderer the real
// one without a GPU, the rest as the engine's other fuzz targets have it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/text/font.guest.h"
#include "game/engine/text/font.h"
#include "game/engine/text/font_text.guest.h"
#include "game/engine/text/local_strings.guest.h"
#include "game/engine/text/local_strings.h"
#include "runtime/guest.h"
#include "runtime/java_methods.h"
#include "runtime/jni.h"
#include "tests/support/engine_fuzz.h"
#include "tests/support/stand_in_rasteriser.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "text_fuzz: %s\n", what);
    std::abort();
  }
}

// The advance 1 to 16 from the first byte; a square of coverage.
int stand_in_draw(const char* text, int64_t length, float size, int limit, uint32_t* out, int64_t out_count) {
  const uint32_t advance = length > 0 ? 1 + static_cast<uint8_t>(text[0]) % 16 : 0;
  return stand_in_font_cell(advance, size, limit, out, out_count,
                            [](int64_t i) { return static_cast<uint32_t>(i * 37) << 24; });
}
const JavaFontRasteriser kStandIn{stand_in_font_height, stand_in_draw};

// The shared engine set-up and one font, made once (its arrays are not on
// the memory lists, which are freed after every input).
struct World {
  FuzzEngine engine;
  GuestContext* ctx = engine.ctx;
  uint64_t font;
  World() {
    java_font_rasteriser_set(&kStandIn);
    font = call(operator_new, {sizeof(KelFont)});
    call(KelFont_ctor, {font});
    guest_ptr<KelFont>(font)->display_scale = 1.0f;
    call(KelFont_Create, {font, 24});
    call(KelFont_SetSize, {font, 16, 0});
  }
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> args) { return engine.call(fn, args); }
  int32_t i32(GuestFn fn, std::initializer_list<uint64_t> args) { return static_cast<int32_t>(call(fn, args)); }
};

World& world() {
  static World* w = new World();
  return *w;
}

uint64_t arg(int32_t v) { return static_cast<uint32_t>(v); }

// The text: the input up to its first zero byte, in a block of its own size.
struct Text {
  explicit Text(const uint8_t* data, size_t size) {
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    block = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(block, data, n);
    block[n] = 0;
    length = n;
  }
  ~Text() { std::free(block); }
  uint64_t at() const { return guest_addr(block); }
  bool inside(uint64_t p) const { return p >= at() && p <= at() + length; }
  char* block;
  size_t length;
};

void walkers(World& w, const Text& t) {
  const uint64_t s = t.at();
  const int32_t count = w.i32(Length_MLS, {s});
  check(count >= 0 && static_cast<size_t>(count) <= t.length, "Length_MLS beyond the bytes");
  uint64_t previous = s;
  for (int32_t i = -1; i <= count + 2; ++i) {
    const uint64_t p = w.call(PointerOfIndex_MLS, {s, arg(i)});
    check(p == 0 || t.inside(p), "PointerOfIndex_MLS outside the text");
    if (i >= 0 && p != 0) {
      check(p >= previous, "PointerOfIndex_MLS went back");
      previous = p;
    }
    const int32_t code = w.i32(CharAt_MLS, {s, arg(i)});
    if (i >= 0 && i < count && p != 0) {
      const int32_t found = w.i32(IndexOf_MLS, {s, arg(code)});
      check(found >= 0 && found <= i, "IndexOf_MLS missed a character");
      const uint64_t q = w.call(PointerOfChar_MLS, {s, arg(code)});
      check(q != 0 && t.inside(q), "PointerOfChar_MLS outside the text");
    }
  }
  // Substrings: a null or a copy no longer than the text.
  for (int32_t start : {0, 1, count / 2, count, count + 1, -1})
    for (int32_t end : {-1, 0, 2, count - 1, count, count + 3}) {
      const uint64_t copy = w.call(SubString_MLS, {s, arg(start), arg(end)});
      if (copy == 0) continue;
      check(std::strlen(guest_ptr<const char>(copy)) <= t.length, "SubString_MLS longer than the text");
      w.call(FREE_, {copy});
    }
  // MyLocalString on the text.
  MyLocalString m{};
  const uint64_t ma = guest_addr(&m);
  w.call(MyLocalString_ctor_text, {ma, s, 1});
  check(w.i32(MyLocalString_GetLength, {ma}) == count, "GetLength differs from Length_MLS");
  for (int32_t from : {0, 1, count, count + 4, -2}) {
    const int32_t at = w.i32(MyLocalString_IndexOf_from, {ma, 0, arg(from)});
    check(at == -1 || at == count, "the terminator found off the count");
  }
  const uint64_t sub = w.call(MyLocalString_SubString, {ma, 1, arg(count - 1)});
  if (sub != 0) {
    w.call(MyLocalString_dtor, {sub});
    w.call(operator_delete, {sub});
  }
  char out[32];
  const int32_t copied = w.i32(MyLocalString_CopyTo, {ma, guest_addr(out), sizeof out});
  check(copied >= 0 && copied <= static_cast<int32_t>(sizeof out), "CopyTo beyond its size");
  w.call(MyLocalString_dtor, {ma});
}

void word_ends(World& w, const Text& t) {
  for (int32_t type : {0, 1, 2, 8}) {
    for (int32_t i = 0;; ++i) {
      const uint64_t p = w.call(PointerOfIndex_MLS, {t.at(), arg(i)});
      if (p == 0 || guest_read<uint8_t>(p) == 0) break;
      const uint64_t end = w.call(CalcWordEnd, {p, arg(type)});
      check(end != 0 && t.inside(end) && end >= p, "CalcWordEnd outside the text");
    }
  }
}

// A message block from the input: the entry offsets in the first bytes, the
// strings after them, and room behind the block for the longest length a
// string can claim, so that only the packing itself can go wrong.
void packing(World& w, const uint8_t* data, size_t size) {
  if (size < 1) return;
  const int32_t n = data[0] % 32;
  std::vector<uint8_t> block(size + 2 + 32767, 0);
  std::memcpy(block.data(), data, size);
  for (const bool converted : {false, true}) {
    MyLocalStringArray a{};
    const uint64_t aa = guest_addr(&a);
    w.call(MyLocalStringArray_ctor, {aa});
    w.call(MyLocalStringArray_new_array, {aa, arg(n)});
    std::vector<const uint8_t*> sources(static_cast<size_t>(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
      const size_t off = 1 + static_cast<size_t>(i);
      const uint8_t pick = off < size ? data[off] : 0;
      if (pick != 0) sources[static_cast<size_t>(i)] = block.data() + (pick * 7u) % size;
      w.call(MyLocalStringArray_set, {aa, arg(i), guest_addr(sources[static_cast<size_t>(i)])});
    }
    w.call(converted ? MyLocalStringArray_create_converted : MyLocalStringArray_create, {aa});
    // Packed: each string's bytes (as its length field gives them, a
    // negative length as none; converted, up to a zero byte) one after the
    // other with a terminator (a block sized too small is an ASan finding).
    check(a.block != 0, "no block");
    uint64_t next = a.block;
    for (int32_t i = 0; i < n; ++i) {
      const uint64_t e = guest_read<uint64_t>(a.entries + 8ull * static_cast<uint64_t>(i));
      check(e == next, "an entry off its place in the block");
      const uint8_t* src = sources[static_cast<size_t>(i)];
      size_t length = 0;
      const uint8_t* bytes = nullptr;
      if (src != nullptr && !converted) {
        const int32_t l = static_cast<int16_t>(src[0] << 8 | src[1]);
        length = l > 0 ? static_cast<size_t>(l) : 0;
        bytes = src + 2;
      } else if (src != nullptr) {
        length = strnlen(reinterpret_cast<const char*>(src + 1), src[0]);
        bytes = src + 1;
      }
      check(length == 0 || std::memcmp(guest_ptr(e), bytes, length) == 0, "a string's bytes changed");
      check(guest_read<uint8_t>(e + length) == 0, "a string without its terminator");
      next = e + length + 1;
    }
    w.call(MyLocalStringArray_free, {aa});
  }
}

void wrapping(World& w, const Text& t, uint8_t pick) {
  KelFont* f = guest_ptr<KelFont>(w.font);
  static const int32_t kTypes[] = {0, 1, 2, 8};
  static const int32_t kWidths[] = {0, -1, 1, 30, 400};
  f->language_type = kTypes[pick % 4];
  const int32_t max_width = kWidths[(pick / 4) % 5];
  int32_t width = 0, height = 0, lines_n = 0;
  std::vector<uint64_t> lines(t.length + 2, 0);
  w.call(KelFont_GetStringSizeR, {w.font, t.at(), guest_addr(&width), guest_addr(&height), arg(max_width),
                                  guest_addr(&lines_n), guest_addr(lines.data())});
  check(lines_n >= 0 && static_cast<size_t>(lines_n) <= t.length + 1, "more lines than bytes");
  check(height == lines_n * 16 + 2 * (lines_n > 1 ? lines_n - 1 : 0), "height off the line count");
  size_t bytes = 0;
  for (int32_t i = 0; i < lines_n; ++i) {
    check(lines[static_cast<size_t>(i)] != 0, "a line without its copy");
    bytes += std::strlen(guest_ptr<const char>(lines[static_cast<size_t>(i)]));
    w.call(FREE_, {lines[static_cast<size_t>(i)]});
  }
  check(bytes <= t.length, "lines longer than the text");
  check(width >= 0, "a negative width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  w.engine.begin();
  {
    const Text t(data, size);
    walkers(w, t);
    word_ends(w, t);
    packing(w, data, size);
    wrapping(w, t, size > 0 ? data[size - 1] : 0);
  }
  w.engine.end();
  return 0;
}
