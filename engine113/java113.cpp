/*
 * Answers the game's static Java calls on the host. java_call_static_113 takes the method object
 * named by r2, java_call_args_113 decodes the arguments by its signature into 64-bit slots, and
 * answer picks the reply by method name alone. The reply travels back as 64 raw bits, which the
 * signature's return letter then narrows into r0 or r0 and r1. Arrays and strings are handed over
 * as JNI handles, with their contents in guest memory, and a handle of 0 means null.
 */
#include "engine113/java113.h"

#include <stb/stb_image.h>
#include <sys/types.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/jni113.h"
#include "engine113/log113.h"
#include "engine113/padui113.h"
#include "host/fonts.h"
#include "runtime/java_state.h"

// The raw resources by index, read by loadRawResourceBuffer: 0 the walking
// animation of the download screen, 1 and 2 its two character images (PNG
// files of the game's raw resource folder). The game names the images by
// the names its package stores them under, which its library does not
// hold; these two are this system's, kept here alone so that they can be
// bound to the package's names.
const char* const java_raw_resource_names_113[kJavaRawResources113] = {"person.anmb2", "person0.png", "person1.png"};

namespace {

// Indexed by the call mode, to name the call when a guest read fails.
constexpr const char* kWho[3] = {"CallStatic*Method", "CallStatic*MethodV", "CallStatic*MethodA"};

// The address comes in 64 bits so that a sum past the top of guest memory is caught here instead
// of wrapping: 0xFFFFFFFC + 8 is 0x100000004, which is fatal, not a read at 4.
template <class T>
T read_at(uint64_t at, const char* who) {
  if (at > UINT32_MAX)
    guest_fatal_113("%s: guest range %#llx..+%#zx outside guest memory", who, static_cast<unsigned long long>(at),
                    sizeof(T));
  return guest_load_113<T>(static_cast<uint32_t>(at), who);
}

uint64_t double_bits(double d) { return std::bit_cast<uint64_t>(d); }
double bits_double(uint64_t u) { return std::bit_cast<double>(u); }

// F counts as 64 bits because C passes a float as a double through variable arguments. Mode 2 must
// not use this test, since a jvalue holds a real 4-byte float.
bool wide(char type) { return type == 'D' || type == 'F' || type == 'J'; }

// Mode 0's argument words: word k is r[k] below 4, else the stack word at
// sp + (k - 4) x 4.
uint32_t call_word(GuestContext113* ctx, uint32_t k) {
  if (k < 4) return ctx->r[k];
  return read_at<uint32_t>(uint64_t{ctx->r[13]} + 4ull * (k - 4), kWho[0]);
}

// Slots from count on are never filled in, so a missing argument has to be answered as 0 here.
uint64_t arg_u64(const JavaArgs113& a, int i) { return i < a.count ? a.value[i] : 0; }
int32_t arg_int(const JavaArgs113& a, int i) { return static_cast<int32_t>(arg_u64(a, i)); }
uint32_t arg_handle(const JavaArgs113& a, int i) { return static_cast<uint32_t>(arg_u64(a, i)); }
// Converts by the signature's letter: F and D slots hold a double's bits, J a signed 64-bit
// integer, and the rest is taken as a signed 32-bit integer.
float arg_float(const JavaArgs113& a, int i) {
  if (i >= a.count) return 0.0f;
  if (a.type[i] == 'F' || a.type[i] == 'D') return static_cast<float>(bits_double(a.value[i]));
  if (a.type[i] == 'J') return static_cast<float>(static_cast<int64_t>(a.value[i]));
  return static_cast<float>(static_cast<int32_t>(a.value[i]));
}

// A string argument's text and length; null for handle 0.
const JniObject113* string_arg(const JavaArgs113& a, int i) {
  const uint32_t h = arg_handle(a, i);
  return h == 0 ? nullptr : jni_handle_get_kind_113(h, kJniString113);
}

// The array's length leaves out the terminating NUL and the capacity is given apart: "1.1.3" has
// length 5 in a capacity of 6.
uint32_t bytes_of(const char* text, int64_t capacity) {
  return java_new_byte_array_113(text, static_cast<int32_t>(std::strlen(text)), capacity);
}

uint32_t draw_font(const JavaArgs113& a) {
  const JniObject113* text = string_arg(a, 0);
  const int limit = arg_int(a, 1);
  const float size = arg_float(a, 2);
  const int h = font_height(size);
  // The cell's side is the limit only when that is from 1 to below the font height. With a height
  // of 20, a limit of 12 gives 12, but 0 or 30 gives 20; the array for side 12 is 12 x 12 + 2 =
  // 146 words.
  int n = limit >= 1 && limit < h ? limit : h;
  if (n < 2) n = 1;
  const int64_t count = int64_t{n} * n + 2;
  const uint32_t cells = java_try_new_int_array_113(count);
  if (cells == 0) {
    log_printf_113("[java] drawFont: a cell of %lld words is too large for the guest heap\n",
                   static_cast<long long>(count));
    return 0;
  }
  auto* out = static_cast<uint32_t*>(
      guest_span_113(jni_handle_get_113(cells)->guest_data, static_cast<uint64_t>(count) * 4, "drawFont"));
  // A null string is drawn as an empty one, so the game still gets a cell. The limit is passed as
  // it came, not as the clamped side.
  font_draw_text(text != nullptr ? text->text : "", text != nullptr ? text->length : 0, size, limit, out, count);
  return cells;
}

uint32_t raw_resource(const JavaArgs113& a) {
  const uint64_t index = arg_u64(a, 0);
  // One unsigned comparison also refuses negative indexes: an int of -1 arrives as 0xFFFFFFFF.
  if (index >= kJavaRawResources113) return 0;
  const std::string path = std::string(java_raw_folder_113()) + "/" + java_raw_resource_names_113[index];
  return java_read_file_113(path.c_str());
}

bool starts(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

// The answer of a method by its name, as 64 bits.
uint64_t answer(const char* name, const char* sig, const JavaArgs113& a) {
  auto is = [name](const char* method) { return std::strcmp(name, method) == 0; };
  if (is("getDataPathBytes")) return bytes_of(java_files_path_113(), 1024);
  if (is("getStoragePathBytes") || is("getStoragePath")) return bytes_of(java_storage_path_113(), 1024);
  if (is("getPackFileName")) return bytes_of(java_pack_file_113(), 1024);
  if (is("getLanguage")) return static_cast<uint32_t>(java_language_113());
  if (is("getTotalMemory") || is("getMaxMemory")) return 0x20000000;
  if (is("getFreeMemory")) return 0x10000000;
  if (is("getKeyEvent")) {
    // This query also drives the pad's frame flip, so it can't join the names below that just
    // return 0.
    padui_frame_flip_113();
    return 0;
  }
  if (is("assignBackButton")) return 0;
  if (is("createEditText")) {
    const JniObject113* text = string_arg(a, 0);
    java_create_edit_text(text != nullptr ? text->text : nullptr, arg_int(a, 1));
    return 0;
  }
  if (is("isEditTextExec")) return java_text_box_open() ? 1 : 0;
  if (is("getEditText")) return java_new_string_113(java_text_box_result_text());
  if (is("CreateUUID")) return bytes_of("00000000-0000-4000-8000-000000000000", 37);
  if (is("GetVersionCode")) return bytes_of("1.1.3", 6);
  if (is("GetBinaryCode")) return bytes_of("0", 2);
  if (is("GetFileCode")) return 20;
  if (is("GetResourceDLCount") || is("GetResourceLDCountMax") || is("GetFileCheckCount") || is("GetFileCheckMax"))
    return 0;
  if (is("loadTexture")) return java_load_texture_113(arg_handle(a, 0));
  if (is("loadRawResourceBuffer")) return raw_resource(a);
  if (is("getFontHeight")) return static_cast<uint32_t>(font_height(arg_float(a, 0)));
  if (is("drawFont")) return draw_font(a);
  // Must stay ahead of the prefix tests, as "IsResourceDL" would match this name too and answer 0.
  if (is("IsResourceDLSuccess")) return 1;
  if (starts(name, "IsResourceDL") || starts(name, "IsFileCheckExec") || starts(name, "isConnecting") ||
      starts(name, "isConnectSuccess"))
    return 0;
  if (is("playSound") || is("stopSound") || is("webTo") || is("http2data") || is("http2data_c")) return 0;
  // Zero bits suit any return type here: false, null, 0 or 0.0.
  if (java_note_missing(name)) log_printf_113("[java] %s%s: no host version yet (returns 0)\n", name, sig);
  return 0;
}

}  // namespace

void java_call_args_113(GuestContext113* ctx, int mode, const char* signature, JavaArgs113* out) {
  out->count = 0;
  const char* p = std::strchr(signature, '(');
  if (p == nullptr) return;
  ++p;
  // Words 0 to 2 are env, class and method id. A 64-bit value starts at an even word: for "(J)V"
  // word 3 is rounded up to 4, so r3 is skipped and the value is read from sp and sp + 4. For
  // "(IJ)V" the int takes r3 and the J lands on the same two stack words.
  uint32_t word = 3;              // mode 0: the next argument word
  uint64_t position = ctx->r[3];  // mode 1: the va_list's next byte; mode 2: the jvalue array
  while (*p != '\0' && *p != ')' && out->count < kJavaArgs113) {
    char type = *p;
    // An array is one reference whatever its element type: all the brackets are skipped here, then
    // the element's own letter or class name below, so "[[I" gives a single 'L'.
    if (*p == '[') {
      type = 'L';
      while (*p == '[') ++p;
    }
    if (*p == 'L') {
      // A class name without its semicolon moves p to the end of the string, which ends the loop
      // after this argument.
      const char* semi = std::strchr(p, ';');
      p = semi != nullptr ? semi + 1 : p + std::strlen(p);
    } else if (*p != '\0') {
      ++p;
    }
    uint64_t v;
    if (mode == 0) {
      if (wide(type)) {
        word = (word + 1) & ~1u;
        v = call_word(ctx, word) | uint64_t{call_word(ctx, word + 1)} << 32;
        word += 2;
      } else {
        v = call_word(ctx, word++);
      }
    } else if (mode == 1) {
      if (wide(type)) {
        // Rounds up to a multiple of 8: after an int at 0x1000 the position is 0x1004, and a
        // double is read from 0x1008.
        position = (position + 7) & ~uint64_t{7};
        v = read_at<uint64_t>(position, kWho[1]);
        position += 8;
      } else {
        v = read_at<uint32_t>(position, kWho[1]);
        position += 4;
      }
    } else {
      // Each jvalue takes 8 bytes whatever its type, so the argument's index alone gives its
      // place.
      const uint64_t at = position + 8ull * static_cast<uint64_t>(out->count);
      if (type == 'D' || type == 'J')
        v = read_at<uint64_t>(at, kWho[2]);
      else if (type == 'F')
        v = double_bits(static_cast<double>(read_at<float>(at, kWho[2])));
      else
        v = read_at<uint32_t>(at, kWho[2]);
    }
    out->type[out->count] = type;
    out->value[out->count++] = v;
  }
}

void java_call_static_113(GuestContext113* ctx, int mode) {
  const JniObject113* method = jni_handle_get_113(ctx->r[2]);
  if (method->kind != kJniMethodId113) guest_fatal_113("CallStatic*Method with a bad method id");
  const char* sig = method->signature;
  JavaArgs113 args;
  java_call_args_113(ctx, mode, sig, &args);
  const uint64_t result = answer(method->text, sig, args);
  const char* close = std::strchr(sig, ')');
  // A signature without a closing parenthesis is handled as void, which goes through the default
  // case.
  switch (close != nullptr ? close[1] : 'V') {
    case 'B':
    case 'Z':
      ctx->r[0] = static_cast<uint32_t>(result & 0xFF);
      break;
    case 'D':
    case 'J':
      guest_return64_113(ctx, result);
      break;
    case 'F':
      // The reply is read as a double's bits, then its float pattern goes into the integer
      // register r0.
      ctx->r[0] = std::bit_cast<uint32_t>(static_cast<float>(bits_double(result)));
      break;
    default:
      ctx->r[0] = static_cast<uint32_t>(result);
      break;
  }
}

// Handle 0, undecodable bytes and a failed allocation all fall through to the 1 x 1 image at the
// end, so the caller always gets an array with a width and height.
uint32_t java_load_texture_113(uint32_t handle) {
  if (handle != 0) {
    const JniObject113* png = jni_handle_get_kind_113(handle, kJniByteArray113);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = nullptr;
    if (png->length > 0)
      pixels = stbi_load_from_memory(static_cast<const stbi_uc*>(guest_span_113(
                                         png->guest_data, static_cast<uint64_t>(png->length), "loadTexture")),
                                     png->length, &w, &h, &channels, 4);
    if (pixels != nullptr) {
      const int64_t count = int64_t{w} * h + 2;
      const uint32_t out = java_try_new_int_array_113(count);
      if (out != 0) {
        auto* words = static_cast<uint32_t*>(
            guest_span_113(jni_handle_get_113(out)->guest_data, static_cast<uint64_t>(count) * 4, "loadTexture"));
        words[0] = static_cast<uint32_t>(w);
        words[1] = static_cast<uint32_t>(h);
        for (int64_t i = 0; i < count - 2; ++i) {
          const stbi_uc* p = pixels + 4 * i;
          // The decoder was asked for four channels, so each pixel is R, G, B, A in memory. Bytes
          // FF 00 00 80 become the word 0x80FF0000.
          words[2 + i] = uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
        }
        stbi_image_free(pixels);
        return out;
      }
      log_printf_113("[java] loadTexture: a %dx%d image is too large for the guest heap\n", w, h);
      stbi_image_free(pixels);
    }
  }
  const uint32_t empty = java_new_int_array_113(3);
  auto* words = static_cast<uint32_t*>(guest_span_113(jni_handle_get_113(empty)->guest_data, 8, "loadTexture"));
  words[0] = 1;
  words[1] = 1;
  return empty;
}

uint32_t java_read_file_113(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  // Starting at -1 sends a failed seek to the same error path as a failed ftello.
  off_t size = -1;
  if (fseeko(f, 0, SEEK_END) == 0) size = ftello(f);
  if (size < 0 || fseeko(f, 0, SEEK_SET) != 0) {
    log_printf_113("[java] cannot take the size of %s\n", path);
    std::fclose(f);
    return 0;
  }
  // The null source leaves the contents to the fread below. The spare byte of capacity also keeps
  // an empty file's request above zero.
  const uint32_t array = java_try_new_byte_array_113(nullptr, size, int64_t{size} + 1);
  if (array == 0) {
    log_printf_113("[java] %s: %lld bytes are too large for the guest heap\n", path, static_cast<long long>(size));
    std::fclose(f);
    return 0;
  }
  void* data =
      guest_span_113(jni_handle_get_113(array)->guest_data, static_cast<uint64_t>(size), "loadRawResourceBuffer");
  if (std::fread(data, 1, static_cast<size_t>(size), f) < static_cast<size_t>(size))
    log_printf_113("[java] short read %s\n", path);
  std::fclose(f);
  return array;
}
