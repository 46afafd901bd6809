/*
 * Keeps the frame number, the window of frames to trace and the call counts, all in file-level
 * state without locking. A counted entry point calls gl_call_count, which bumps two counters and
 * tells whether gl_call_trace_line should follow. At the end of a frame gl_trace_frame_finished
 * advances the number and decides gl_frame_traced for the next frame. gl_trace_end_frame, run
 * after it, logs and clears the per-frame counts, so its line carries the number already advanced.
 */
#include "render/gl_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "render/gl_draw.h"
#include "render/texture_table.h"

namespace {

int32_t g_frame_number = 0;
bool g_window_read = false;
// A last frame below the first makes an empty window, so no frame is traced until a window is set.
int32_t g_first = -1, g_last = -2;

uint64_t g_total[kGlCallCount];
uint64_t g_frame[kGlCallCount];
// Built from the same list as GlCallId, so the index of a name equals its id.
const char* const kNames[kGlCallCount] = {
#define GL_CALL_ID(name) #name,
#include "render/gl_calls.inc"
#undef GL_CALL_ID
};

FILE* g_trace_file = nullptr;
bool g_trace_env_read = false;

// An optional sign and leading decimal digits; no digits reads as 0.
int32_t parse_number(const char* s, const char** end) {
  const char* p = s;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  const char* digits = p;
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    // Accumulation stops once v reaches 0x80000000, so 64 bits can't overflow however many digits
    // follow; 99999999999 ends up clamped to 2147483647.
    if (v < 0x80000000ll) v = v * 10 + (*p - '0');
    ++p;
  }
  if (p == digits) {
    *end = s;
    return 0;
  }
  *end = p;
  if (v > 0x7fffffffll) v = neg ? 0x80000000ll : 0x7fffffffll;
  return static_cast<int32_t>(neg ? -v : v);
}

}  // namespace

void gl_trace_parse_window(const char* value, int32_t* first, int32_t* last) {
  const char* end;
  *first = parse_number(value, &end);
  *last = *first;
  if (*end == '-') *last = parse_number(end + 1, &end);
}

void gl_trace_set_window(int32_t first, int32_t last) {
  g_window_read = true;
  g_first = first;
  g_last = last;
}

int32_t gl_render_frame_number() { return g_frame_number; }

void gl_trace_frame_finished() {
  if (!g_window_read) {
    g_window_read = true;
    const char* v = std::getenv("TRX_GL_TRACE");
    if (v != nullptr && *v != '\0') gl_trace_parse_window(v, &g_first, &g_last);
  }
  int32_t f = g_frame_number;
  g_frame_number = f + 1;
  // This is first <= f + 1 <= last. With a window of 2-4, finishing frame 1 turns tracing on for
  // frame 2, and finishing frame 4 turns it off.
  gl_frame_traced = (f + 1 >= g_first) && (f < g_last);
  if (gl_frame_traced) gl_log("trace frame %d\n", f + 1);
}

void gl_trace_end_frame() {
  uint64_t calls = 0;
  for (uint64_t& n : g_frame) {
    calls += n;
    n = 0;
  }
  if (g_trace_file != nullptr) {
    std::fprintf(g_trace_file, "---- frame %d: %ld calls\n", g_frame_number, static_cast<long>(calls));
    std::fflush(g_trace_file);
  }
}

bool gpu_pause_requested() { return false; }

void gl_trace_reset_for_tests() {
  g_frame_number = 0;
  g_window_read = false;
  g_first = -1;
  g_last = -2;
  gl_frame_traced = false;
  for (int i = 0; i < kGlCallCount; ++i) g_total[i] = g_frame[i] = 0;
  gl_call_trace_close();
  // Marked as read so that a test doesn't open the file TRX_GL_CALLS names, while the window
  // variable will be read again.
  g_trace_env_read = true;
}

uint64_t gl_call_total(GlCallId id) { return g_total[id]; }
uint64_t gl_call_frame(GlCallId id) { return g_frame[id]; }
const char* gl_call_name(GlCallId id) { return kNames[id]; }

// Counts one call; true when its trace line is to be written.
bool gl_call_count(GlCallId id) {
  ++g_total[id];
  ++g_frame[id];
  if (!g_trace_env_read) {
    g_trace_env_read = true;
    const char* path = std::getenv("TRX_GL_CALLS");
    if (path != nullptr && *path != '\0' && !gl_call_trace_open(path)) gl_log("call trace: cannot open %s\n", path);
  }
  return g_trace_file != nullptr;
}

bool gl_call_trace_open(const char* path) {
  gl_call_trace_close();
  g_trace_env_read = true;
  g_trace_file = std::fopen(path, "w");
  return g_trace_file != nullptr;
}

void gl_call_trace_close() {
  if (g_trace_file != nullptr) std::fclose(g_trace_file);
  g_trace_file = nullptr;
}

bool gl_call_tracing() { return g_trace_file != nullptr; }

void gl_call_trace_line(const char* format, ...) {
  if (g_trace_file == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(g_trace_file, format, args);
  va_end(args);
  std::fputc('\n', g_trace_file);
}
