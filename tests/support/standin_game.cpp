#include "support/standin_game.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "runtime/loader.h"

#if __has_include("standin_game_offsets.h")
#include "standin_game_offsets.h"
#define TRX_HAVE_STANDIN 1
#else
#define TRX_HAVE_STANDIN 0
#endif

namespace {

StandinGame* g_current = nullptr;

constexpr uint64_t kSuspend = 0x419f3c, kResume = 0x419f7c;

// GL enums the stand-in uses.
constexpr uint64_t kColorBufferBit = 0x4000, kProjection = 0x1701, kModelView = 0x1700, kFloat = 0x1406,
                   kVertexArray = 0x8074, kTriangleStrip = 5;

// A call of the GL ES shim bound to an import: integers in x0.., floats in
// s0.., through its thunk as a call from the game's code would go.
void gl(GuestContext* ctx, const char* name, std::initializer_list<uint64_t> x, std::initializer_list<float> s = {}) {
  int n = 0;
  for (uint64_t v : x) ctx->x[n++] = v;
  n = 0;
  for (float f : s) guest_set_float(ctx, n++, f);
  const uint64_t return_address = ctx->x[30];
  guest_call_indirect(ctx, guest_import_resolve(name, false));
  ctx->x[30] = return_address;
}

void standin_init_array(GuestContext*, uint64_t) { ++g_current->init_array_runs; }

void standin_init(GuestContext* ctx, uint64_t) {
  StandinGame& g = *g_current;
  ++g.init_calls;
  g.init_env = guest_pointer(ctx, 0);
  g.init_activity = guest_pointer(ctx, 1);
  guest_return_int(ctx, 1);
}

void standin_size_change(GuestContext* ctx, uint64_t) {
  StandinGame& g = *g_current;
  ++g.size_calls;
  g.surface_w = guest_int(ctx, 2);
  g.surface_h = guest_int(ctx, 3);
}

void standin_touch(GuestContext* ctx, uint64_t) {
  g_current->touches.push_back({guest_int(ctx, 2), guest_int(ctx, 3), guest_float(ctx, 0), guest_float(ctx, 1)});
}

void standin_render(GuestContext* ctx, uint64_t) {
  StandinGame& g = *g_current;
  ++g.renders;
  if (g.on_render) g.on_render(g.renders);
  const float w = static_cast<float>(g.surface_w), h = static_cast<float>(g.surface_h);
  float x = 0, y = 0;
  if (!g.touches.empty()) {
    x = g.touches.back().x;
    y = g.touches.back().y;
  }
  // Guest memory the shims read: host memory of this function's frame.
  const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  const float quad[8] = {x - 8, y - 8, x + 8, y - 8, x - 8, y + 8, x + 8, y + 8};
  gl(ctx, "glViewport", {0, 0, static_cast<uint32_t>(g.surface_w), static_cast<uint32_t>(g.surface_h)});
  gl(ctx, "glClearColor", {}, {0, 0, 0, 1});
  gl(ctx, "glClear", {kColorBufferBit});
  gl(ctx, "glMatrixMode", {kProjection});
  gl(ctx, "glLoadMatrixf", {guest_addr(projection)});
  gl(ctx, "glMatrixMode", {kModelView});
  gl(ctx, "glLoadIdentity", {});
  gl(ctx, "glColor4f", {}, {1, static_cast<float>(g.renders % 256) / 255.0f, 0, 1});
  gl(ctx, "glVertexPointer", {2, kFloat, 0, guest_addr(quad)});
  gl(ctx, "glEnableClientState", {kVertexArray});
  gl(ctx, "glDrawArrays", {kTriangleStrip, 0, 4});
  gl(ctx, "glDisableClientState", {kVertexArray});
}

void standin_suspend(GuestContext*, uint64_t) { ++g_current->suspends; }
void standin_resume(GuestContext*, uint64_t) { ++g_current->resumes; }

}  // namespace

const char* standin_game_path() {
#if defined(TRX_STANDIN_GAME) && TRX_HAVE_STANDIN
  return TRX_STANDIN_GAME;
#else
  return nullptr;
#endif
}

StandinGame::StandinGame(std::vector<GuestFunctionEntry> extra) : map_(std::move(extra)) {
  if (g_current != nullptr) std::abort();
  g_current = this;
#if TRX_HAVE_STANDIN
  map_.push_back({kStandinInitArray, standin_init_array});
  map_.push_back({kStandinInit, standin_init});
  map_.push_back({kStandinSizeChange, standin_size_change});
  map_.push_back({kStandinTouch, standin_touch});
  map_.push_back({kStandinRender, standin_render});
#endif
  map_.push_back({kSuspend, standin_suspend});
  map_.push_back({kResume, standin_resume});
  std::sort(map_.begin(), map_.end(),
            [](const GuestFunctionEntry& a, const GuestFunctionEntry& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < map_.size(); ++i)
    if (map_[i].offset == map_[i - 1].offset) std::abort();
  const GuestDispatchMaps maps{map_.data(), map_.size(), nullptr, 0};
  guest_set_dispatch_maps(&maps);
}

StandinGame::~StandinGame() {
  guest_set_dispatch_maps(nullptr);
  g_current = nullptr;
}

StandinGame* StandinGame::current() { return g_current; }
