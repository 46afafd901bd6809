/*
 * Answers the game's calls to static Java methods with host code. java_call_static takes the
 * method id, has java_call_args unpack the arguments by the signature, passes both to answer, and
 * places the 64-bit result by the return type. answer picks a branch by method name and draws on
 * the Java state, the font record and the loaders further down. Java objects go back to the game
 * as the addresses of JniObject records. A font record has to be installed before the first font
 * call.
 */
#include "runtime/java_methods.h"

#include <stb/stb_image.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/jni.h"
#include "runtime/libc_shims.h"
#include "runtime/log.h"
#include "runtime/padui_frame.h"

// The names of the raw resources in the game's resource folder.
const char* const java_raw_resource_names[kJavaRawResources] = {"download_walk.anm", "download_chara0.png",
                                                                "download_chara1.png"};

namespace {

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// filled-in record behind it.
std::atomic<const JavaFontRasteriser*> g_fonts{nullptr};

using CallArgs = JavaCallArgs;
constexpr int kMaxParams = static_cast<int>(sizeof(CallArgs::value) / sizeof(CallArgs::value[0]));

uint64_t double_bits(double d) { return std::bit_cast<uint64_t>(d); }
double bits_double(uint64_t u) { return std::bit_cast<double>(u); }

}  // namespace

// Walks the parameter part of the signature and fetches one value per parameter, in order. For
// "(I[BF)V" it stores the int, the array's address and the float as double bits, and count ends at
// 3. Without a '(' count stays 0.
void java_call_args(GuestContext* ctx, int mode, const char* sig, CallArgs* out) {
  out->count = 0;
  GuestArgSource source;
  // The first three general registers hold the environment, the class and the method id, so
  // arguments begin at the fourth; no vector register is taken before them.
  if (mode == 0) guest_args_from_registers(&source, ctx, 3, 0);
  if (mode == 1) guest_args_from_va_list(&source, ctx, ctx->x[3]);
  uint64_t jvalues = ctx->x[3];
  const char* p = std::strchr(sig, '(');
  if (p == nullptr) return;
  ++p;
  while (*p != '\0' && *p != ')' && out->count < kMaxParams) {
    char type = *p;
    bool array = false;
    // However many brackets there are, the array is one object reference: "[[I" gives a single
    // value.
    while (*p == '[') {
      array = true;
      ++p;
    }
    if (array) type = 'L';
    if (*p == 'L') {
      // A class name is skipped up to its semicolon, so its letters aren't read as types. Without
      // a semicolon p lands on the terminator and the loop ends.
      const char* semi = std::strchr(p, ';');
      p = semi != nullptr ? semi + 1 : p + std::strlen(p);
    } else if (*p != '\0') {
      ++p;
    }
    bool floating = type == 'D' || type == 'F';
    uint64_t v;
    if (mode == 2) {
      // Each jvalue is an 8-byte union. A float fills just 4 of those bytes, so it is read as a
      // float and widened; in the other two modes C's variadic rules have already made it a
      // double.
      uint64_t slot = jvalues + 8ull * static_cast<uint64_t>(out->count);
      if (type == 'F')
        v = double_bits(static_cast<double>(guest_read<float>(slot)));
      else
        v = guest_read<uint64_t>(slot);
    } else if (floating) {
      v = double_bits(guest_arg_next_double(&source));
    } else {
      v = static_cast<uint64_t>(guest_arg_next_int(&source));
    }
    out->value[out->count++] = v;
  }
}

namespace {

// A parameter the signature lacks reads as 0, 0.0 or null in these helpers, so answer can index
// without checking the count.
int32_t as_int(const CallArgs& a, int i) { return i < a.count ? static_cast<int32_t>(a.value[i]) : 0; }
float as_float(const CallArgs& a, int i) { return i < a.count ? static_cast<float>(bits_double(a.value[i])) : 0.0f; }
const JniObject* as_object(const CallArgs& a, int i) {
  return i < a.count ? reinterpret_cast<const JniObject*>(a.value[i]) : nullptr;
}
const char* string_text(const JniObject* s) { return s != nullptr && s->kind == kJniString ? s->text : nullptr; }

uint64_t object_answer(const JniObject* o) { return guest_addr(o); }

JniObject* bytes_of(const char* text) { return jni_byte_array_from(text, static_cast<int64_t>(std::strlen(text))); }

const JavaFontRasteriser& fonts(const char* method) {
  const JavaFontRasteriser* r = g_fonts.load(std::memory_order_acquire);
  if (r == nullptr) guest_fatal("%s: no font rasteriser installed", method);
  return *r;
}

// The result holds n * n + 2 words, where n is the font height, lowered to max_cell when that is
// positive and smaller. Height 40 with max_cell 24 gives 578 words, with max_cell 0 it gives 1602.
// A height below 2 counts as 1.
JniObject* draw_font(const JniObject* string, int max_cell, float size) {
  const JavaFontRasteriser& r = fonts("drawFont");
  int h = r.height(size);
  int n = max_cell > 0 && max_cell < h ? max_cell : h;
  if (n < 2) n = 1;
  int64_t count = int64_t{n} * n + 2;
  JniObject* cells = jni_int_array_new(count);
  if (cells == nullptr) return nullptr;
  const char* text = string_text(string);
  if (text == nullptr) text = "";
  r.draw_text(text, static_cast<int64_t>(std::strlen(text)), size, max_cell, static_cast<uint32_t*>(cells->data),
              count);
  return cells;
}

// The answer for a method, as 64 bits (a double's bits for D and F results).
uint64_t answer(const char* name, const char* sig, const CallArgs& a) {
  auto is = [name](const char* m) { return std::strcmp(name, m) == 0; };
  if (is("getDataPathBytes")) return object_answer(bytes_of(java_files_path()));
  if (is("getStoragePathBytes")) return object_answer(bytes_of(java_storage_path()));
  if (is("getPackFileName")) return object_answer(bytes_of("main.obb"));
  if (is("getLanguage")) return static_cast<uint64_t>(java_language());
  if (is("getTotalMemory") || is("getMaxMemory")) return 536870912;
  if (is("getFreeMemory")) return 268435456;
  if (is("getKeyEvent")) {
    // The bits are taken before the flip, so a key recorded during the flip waits for the next
    // poll.
    uint32_t bits = java_take_key_bits();
    padui_frame_flip();
    return bits;
  }
  if (is("assignBackButton")) {
    bool on = as_int(a, 0) != 0;
    java_set_back_assigned(on);
    // Drops a press recorded while the button was assigned, so the next poll doesn't report it.
    if (!on) java_clear_key_bits();
    return 0;
  }
  if (is("createEditText")) {
    java_create_edit_text(as_object(a, 0), as_int(a, 1));
    return 0;
  }
  if (is("getEditText")) return object_answer(jni_string_from(java_text_box_result_text()));
  if (is("isEditTextExec")) return java_text_box_open() ? 1 : 0;
  if (is("CreateUUID")) return object_answer(bytes_of("00000000-0000-4000-8000-000000000000"));
  if (is("GetVersionCode")) return object_answer(bytes_of("1.2.0"));
  if (is("GetBinaryCode")) return object_answer(bytes_of("0"));
  if (is("loadAsset")) return object_answer(java_load_asset(as_int(a, 0), as_int(a, 1)));
  if (is("GetFileCode")) return 20;
  if (is("GetResourceDLCount") || is("GetResourceLDCountMax") || is("GetFileCheckCount") || is("GetFileCheckMax"))
    return 0;
  if (is("loadTexture")) return object_answer(java_load_texture(as_object(a, 0)));
  if (is("loadRawResourceBuffer")) {
    // As unsigned, an index of -1 becomes 4294967295, so one comparison turns away both ends of
    // the range.
    uint32_t index = static_cast<uint32_t>(as_int(a, 0));
    if (index > 2) return 0;
    // Holds the raw path of at most 1023 bytes, a slash, the longest name of 19 and the
    // terminator, 1044 in all.
    char path[1100];
    std::snprintf(path, sizeof path, "%s/%s", java_raw_path(), java_raw_resource_names[index]);
    return object_answer(java_load_file(path));
  }
  if (is("getFontHeight")) return static_cast<uint64_t>(fonts(name).height(as_float(a, 0)));
  if (is("drawFont")) return object_answer(draw_font(as_object(a, 0), as_int(a, 1), as_float(a, 2)));
  // Has to come before the prefix test below, which matches this name too and would answer 0.
  if (is("IsResourceDLSuccess")) return 1;
  if (std::strncmp(name, "IsResourceDL", 12) == 0 || is("IsFileCheckExec") || is("isCloudActive") ||
      is("isConnecting") || is("isConnectSuccess"))
    return 0;
  // These do nothing on the host and are listed so that they aren't logged as missing.
  if (is("playSound") || is("stopSound") || is("startCloud") || is("setupLevelTbl") || is("webTo") || is("http2data") ||
      is("http2data_c"))
    return 0;
  if (java_note_missing(name)) log_printf("[java] %s%s: no host version yet (returns 0)\n", name, sig);
  return 0;
}

}  // namespace

void java_font_rasteriser_set(const JavaFontRasteriser* rasteriser) {
  g_fonts.store(rasteriser, std::memory_order_release);
}

void java_call_static(GuestContext* ctx, int mode) {
  const auto* method = reinterpret_cast<const JniObject*>(ctx->x[2]);
  if (method == nullptr || method->kind != kJniMethodId) guest_fatal("CallStatic*Method with a bad method id");
  const char* sig = method->text2 != nullptr ? method->text2 : "()V";
  CallArgs args;
  java_call_args(ctx, mode, sig, &args);
  uint64_t result = answer(method->text, sig, args);
  const char* close = std::strchr(sig, ')');
  // The return type is the character after ')': "(I)[B" gives '['. Arrays, classes, long and void
  // go to the default case, which sets the whole of x0.
  char type = close != nullptr ? close[1] : 'V';
  switch (type) {
    case 'B':
    case 'Z':
      guest_return_word(ctx, static_cast<uint32_t>(result & 0xff));
      break;
    case 'I':
      guest_return_word(ctx, static_cast<uint32_t>(result));
      break;
    case 'D':
      guest_return_double(ctx, bits_double(result));
      break;
    case 'F':
      guest_return_float(ctx, static_cast<float>(bits_double(result)));
      break;
    default:
      ctx->x[0] = result;
      break;
  }
}

void java_create_edit_text(const JniObject* text, int n) { java_create_edit_text(string_text(text), n); }

// Opens the data file on each call and copies length bytes from offset into a new byte array. Null
// comes back when the file doesn't open, a number is negative or the array can't be made.
JniObject* java_load_asset(int64_t offset, int64_t length) {
  const char* path = java_data_file();
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    log_printf("[java] loadAsset: cannot open %s\n", path);
    return nullptr;
  }
  JniObject* array = nullptr;
  if (offset < 0 || length < 0) {
    log_printf("[java] loadAsset(%lld, %lld): outside the data file\n", static_cast<long long>(offset),
               static_cast<long long>(length));
  } else if ((array = jni_byte_array_from(nullptr, length)) != nullptr) {
    size_t got = 0;
    if (fseeko(f, offset, SEEK_SET) == 0) got = std::fread(array->data, 1, static_cast<size_t>(length), f);
    // A failed seek or an early end of file still returns the full-length array, with the bytes
    // not read left at zero.
    if (got < static_cast<size_t>(length))
      log_printf("[java] loadAsset(%lld, %lld): short read %zu\n", static_cast<long long>(offset),
                 static_cast<long long>(length), got);
  }
  std::fclose(f);
  return array;
}

// Returns width, height and then one ARGB word per pixel: a 2 by 1 image gives four words, namely
// 2, 1 and the two pixels.
JniObject* java_load_texture(const JniObject* png) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = nullptr;
  if (png != nullptr && png->kind == kJniByteArray && png->length > 0)
    pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(png->data), png->length, &w, &h, &channels, 4);
  int64_t count = pixels != nullptr ? int64_t{w} * h + 2 : 0;
  JniObject* out = pixels != nullptr ? jni_int_array_new(count) : nullptr;
  if (out == nullptr) {
    const char* reason = pixels != nullptr ? "out of memory" : png == nullptr ? "no array" : stbi_failure_reason();
    log_printf("[java] loadTexture: decode failed (%s)\n", reason != nullptr ? reason : "unknown");
    stbi_image_free(pixels);
    // The game still gets a texture when decoding fails: 1 by 1, with its one pixel left at zero,
    // fully transparent. The result is null if even this small array can't be made.
    out = jni_int_array_new(3);
    if (out != nullptr) static_cast<int32_t*>(out->data)[0] = static_cast<int32_t*>(out->data)[1] = 1;
    return out;
  }
  auto* words = static_cast<uint32_t*>(out->data);
  words[0] = static_cast<uint32_t>(w);
  words[1] = static_cast<uint32_t>(h);
  for (int64_t i = 0; i < int64_t{w} * h; ++i) {
    const stbi_uc* p = pixels + 4 * i;
    // The decoder gives R, G, B, A bytes; 0x11, 0x22, 0x33, 0xff become 0xff112233. The casts keep
    // the shift of alpha by 24 in unsigned arithmetic.
    words[2 + i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  stbi_image_free(pixels);
  return out;
}

// Takes the size by seeking to the end, then returns to the start to read. A file that doesn't
// open gives null without a log line.
JniObject* java_load_file(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return nullptr;
  JniObject* array = nullptr;
  if (fseeko(f, 0, SEEK_END) == 0) {
    off_t size = ftello(f);
    if (size >= 0 && fseeko(f, 0, SEEK_SET) == 0 && (array = jni_byte_array_from(nullptr, size)) != nullptr) {
      size_t got = std::fread(array->data, 1, static_cast<size_t>(size), f);
      if (got < static_cast<size_t>(size))
        log_printf("[java] %s: short read %zu of %lld\n", path, got, static_cast<long long>(size));
    }
  }
  std::fclose(f);
  return array;
}
