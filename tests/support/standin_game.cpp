/*
 * Puts host functions in the dispatcher's map while a StandinGame lives, so that guest calls to
 * the mapped offsets land in the handlers here. The handlers take no object: they find the
 * instance through g_current, which the constructor sets and the destructor clears, and leave what
 * they were called with in its fields. Rendering draws from the size and touches recorded earlier.
 * Calls the other way, into the GL ES and OpenSL ES shims, go through gl and sl_call, with host
 * memory passed by its guest address.
 */
#include "support/standin_game.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "runtime/loader.h"
#include "runtime/opensl.h"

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
  // Integers and floats are numbered separately, as in the AArch64 calling convention: four floats
  // after an empty integer list fill s0 to s3 and leave x0 alone.
  int n = 0;
  for (uint64_t v : x) ctx->x[n++] = v;
  n = 0;
  for (float f : s) guest_set_float(ctx, n++, f);
  // x30 is the link register; putting it back keeps the handler's own return address whatever the
  // call leaves there.
  const uint64_t return_address = ctx->x[30];
  guest_call_indirect(ctx, guest_import_resolve(name, false));
  ctx->x[30] = return_address;
}

void standin_init_array(GuestContext*, uint64_t) { ++g_current->init_array_runs; }

// ---- The tone: OpenSL ES as the game drives it ----------------------------------

constexpr int kToneFrames = 4800;  // a whole number of the wave's periods
// Interleaved left and right. 4800 frames are 100 periods of 48, so the same block queued after
// itself continues the wave without a jump.
int16_t g_tone[kToneFrames * 2];
uint64_t g_tone_queue = 0;  // the player's buffer queue, 0 without a tone

// Slot `slot` of the interface `itf`, with itf and `args`; the int result.
int32_t sl_call(GuestContext* ctx, uint64_t itf, int slot, std::initializer_list<uint64_t> args = {}) {
  // The interface goes first as the method's own self argument, which leaves room for seven more.
  uint64_t a[8] = {itf};
  int n = 1;
  for (uint64_t v : args) a[n++] = v;
  // An interface points at a word that holds its table's address; slots are 8 bytes, so slot 3 is
  // read at table + 24.
  const uint64_t table = guest_read<uint64_t>(itf);
  const uint64_t return_address = ctx->x[30];
  const int32_t r = static_cast<int32_t>(guest_call(ctx, guest_read<uint64_t>(table + 8ull * slot), n, a));
  ctx->x[30] = return_address;
  return r;
}

// The symbol's data holds the interface ID, so it is read through once; a refused interface ends
// the program.
uint64_t sl_interface(GuestContext* ctx, uint64_t object, const char* id) {
  uint64_t out = 0;
  const uint64_t iid = guest_read<uint64_t>(guest_addr(sl_iid_data(id)));
  if (sl_call(ctx, object, kSlObjectGetInterface, {iid, guest_addr(&out)}) != 0) std::abort();
  return out;
}

// The order is that of OpenSL ES: an object is realized before its interfaces are asked for. The
// player is set playing with nothing queued yet; tone_top_up supplies the buffers and needs
// g_tone_queue from here.
void tone_start(GuestContext* ctx) {
  for (int k = 0; k < kToneFrames; ++k)
    for (int c = 0; c < 2; ++c) g_tone[2 * k + c] = StandinGame::tone_sample(static_cast<uint64_t>(k), c);
  uint64_t engine_object = 0;
  uint64_t args[1] = {guest_addr(&engine_object)};
  const uint64_t return_address = ctx->x[30];
  if (guest_call(ctx, guest_import_resolve("slCreateEngine", false), 1, args) != 0) std::abort();
  ctx->x[30] = return_address;
  sl_call(ctx, engine_object, kSlObjectRealize, {0});
  const uint64_t engine = sl_interface(ctx, engine_object, "SL_IID_ENGINE");
  static const uint32_t locator[2] = {0x800007BD, 4};                // Android simple buffer queue, 4 buffers
  static const uint32_t format[7] = {2, 2, 48000000, 16, 16, 3, 2};  // PCM, stereo, 48 kHz, 16 bits
  // Holds the addresses of the two arrays above, locator first; all three are static, so the
  // addresses stay valid after the return.
  static const uint64_t source[2] = {guest_addr(locator), guest_addr(format)};
  uint64_t player = 0;
  if (sl_call(ctx, engine, kSlEngineCreateAudioPlayer, {guest_addr(&player), guest_addr(source), 0, 0, 0, 0}) != 0)
    std::abort();
  sl_call(ctx, player, kSlObjectRealize, {0});
  const uint64_t play = sl_interface(ctx, player, "SL_IID_PLAY");
  g_tone_queue = sl_interface(ctx, player, "SL_IID_ANDROIDSIMPLEBUFFERQUEUE");
  sl_call(ctx, play, kSlPlaySetPlayState, {kSlPlayPlaying});
}

// Two buffers queued: the game learns of played buffers from the queue's state.
void tone_top_up(GuestContext* ctx) {
  // state[0] is the number of buffers queued. From an empty queue this enqueues twice and returns
  // at the third reading; the loop ends only because an enqueue raises that count.
  for (;;) {
    uint32_t state[2] = {0, 0};
    sl_call(ctx, g_tone_queue, kSlBufferQueueGetState, {guest_addr(state)});
    if (state[0] >= 2) return;
    sl_call(ctx, g_tone_queue, kSlBufferQueueEnqueue, {guest_addr(g_tone), sizeof g_tone});
  }
}

void standin_init(GuestContext* ctx, uint64_t) {
  StandinGame& g = *g_current;
  ++g.init_calls;
  g.init_env = guest_pointer(ctx, 0);
  g.init_activity = guest_pointer(ctx, 1);
  if (g.tone) {
    tone_start(ctx);
    tone_top_up(ctx);
  }
  guest_return_int(ctx, 1);
}

void standin_size_change(GuestContext* ctx, uint64_t) {
  StandinGame& g = *g_current;
  ++g.size_calls;
  g.surface_w = guest_int(ctx, 2);
  g.surface_h = guest_int(ctx, 3);
}

// The action and pointer are integer arguments 2 and 3, while x and y are float arguments 0 and 1,
// since the two kinds are counted apart.
void standin_touch(GuestContext* ctx, uint64_t) {
  g_current->touches.push_back({guest_int(ctx, 2), guest_int(ctx, 3), guest_float(ctx, 0), guest_float(ctx, 1)});
}

void standin_render(GuestContext* ctx, uint64_t) {
  StandinGame& g = *g_current;
  ++g.renders;
  // Runs before the size, touches and rectangles are read, so what the callback changes shows in
  // this same render.
  if (g.on_render) g.on_render(g.renders);
  if (g_tone_queue != 0) tone_top_up(ctx);
  const float w = static_cast<float>(g.surface_w), h = static_cast<float>(g.surface_h);
  // Without a touch the quad is centred on the top-left corner, and only its lower right 8 x 8
  // pixels fall on the surface.
  float x = 0, y = 0;
  if (!g.touches.empty()) {
    x = g.touches.back().x;
    y = g.touches.back().y;
  }
  // Guest memory the shims read: host memory of this function's frame.
  const float projection[16] = {2.0f / w, 0, 0, 0, 0, -2.0f / h, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  // Corners in strip order: top left, top right, bottom left, bottom right. glVertexPointer takes
  // only an address, so the array has to last until glDrawArrays.
  const float quad[8] = {x - 8, y - 8, x + 8, y - 8, x - 8, y + 8, x + 8, y + 8};
  gl(ctx, "glViewport", {0, 0, static_cast<uint32_t>(g.surface_w), static_cast<uint32_t>(g.surface_h)});
  gl(ctx, "glClearColor", {}, {0, 0, 0, 1});
  gl(ctx, "glClear", {kColorBufferBit});
  gl(ctx, "glMatrixMode", {kProjection});
  // Column-major: x becomes 2x / w - 1 and y becomes 1 - 2y / h, so on a surface 800 wide x = 400
  // lands at 0. The size change has to come first, as w and h are divisors.
  gl(ctx, "glLoadMatrixf", {guest_addr(projection)});
  gl(ctx, "glMatrixMode", {kModelView});
  gl(ctx, "glLoadIdentity", {});
  // Render 255 has full green and render 256 starts again at 0.
  gl(ctx, "glColor4f", {}, {1, static_cast<float>(g.renders % 256) / 255.0f, 0, 1});
  gl(ctx, "glVertexPointer", {2, kFloat, 0, guest_addr(quad)});
  gl(ctx, "glEnableClientState", {kVertexArray});
  gl(ctx, "glDrawArrays", {kTriangleStrip, 0, 4});
  if (g.wide_quad || !g.picture_rects.empty()) {
    // The smaller ratio keeps the whole picture on the surface: 1280 x 720 gives min(2, 1.875), a
    // picture of 1200 x 720 and a viewport 40 pixels in from the left.
    const float fit = std::min(w / 640.0f, h / 384.0f);
    const auto pw = static_cast<uint32_t>(640.0f * fit + 0.5f), ph = static_cast<uint32_t>(384.0f * fit + 0.5f);
    const float game[16] = {2.0f / 640, 0, 0, 0, 0, -2.0f / 384, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
    gl(ctx, "glViewport",
       {(static_cast<uint32_t>(g.surface_w) - pw) / 2, (static_cast<uint32_t>(g.surface_h) - ph) / 2, pw, ph});
    gl(ctx, "glMatrixMode", {kProjection});
    gl(ctx, "glLoadMatrixf", {guest_addr(game)});
    gl(ctx, "glMatrixMode", {kModelView});
  }
  if (g.wide_quad) {
    // In the game projection x = -20 becomes -1.0625, beyond the clip edge at -1.
    const float left[8] = {-20, 100, -4, 100, -20, 200, -4, 200};
    gl(ctx, "glColor4f", {}, {0, 0, 1, 1});
    gl(ctx, "glVertexPointer", {2, kFloat, 0, guest_addr(left)});
    gl(ctx, "glDrawArrays", {kTriangleStrip, 0, 4});
  }
  for (const StandinRect& r : g.picture_rects) {
    const float rect[8] = {r.x, r.y, r.x + r.w, r.y, r.x, r.y + r.h, r.x + r.w, r.y + r.h};
    gl(ctx, "glColor4f", {}, {0.25f, 0.5f, 0.25f, 1});
    gl(ctx, "glVertexPointer", {2, kFloat, 0, guest_addr(rect)});
    gl(ctx, "glDrawArrays", {kTriangleStrip, 0, 4});
  }
  gl(ctx, "glDisableClientState", {kVertexArray});
}

void standin_suspend(GuestContext*, uint64_t) { ++g_current->suspends; }
void standin_resume(GuestContext*, uint64_t) { ++g_current->resumes; }

}  // namespace

// Null unless the build both names the library and has the generated offsets header.
const char* standin_game_path() {
#if defined(TRX_STANDIN_GAME) && TRX_HAVE_STANDIN
  return TRX_STANDIN_GAME;
#else
  return nullptr;
#endif
}

// A second living instance aborts, because the handlers share the one g_current.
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
  // These two offsets are fixed in this file, so they are mapped even without the generated
  // header.
  map_.push_back({kSuspend, standin_suspend});
  map_.push_back({kResume, standin_resume});
  // Sorting brings equal offsets side by side, so comparing neighbours finds each duplicate. An
  // extra entry cannot override a handler above: the clash aborts.
  std::sort(map_.begin(), map_.end(),
            [](const GuestFunctionEntry& a, const GuestFunctionEntry& b) { return a.offset < b.offset; });
  for (size_t i = 1; i < map_.size(); ++i)
    if (map_[i].offset == map_[i - 1].offset) std::abort();
  const GuestDispatchMaps maps{map_.data(), map_.size(), nullptr, 0};
  guest_set_dispatch_maps(&maps);
}

StandinGame::~StandinGame() {
  // Cleared so that a later game without a tone does not top up this one's queue.
  g_tone_queue = 0;
  guest_set_dispatch_maps(nullptr);
  g_current = nullptr;
}

StandinGame* StandinGame::current() { return g_current; }

// 48 frames at 48 kHz are one period: frame 23 gives 6000 on the left, frame 24 gives -6000, with
// 3000 and -3000 on the right.
int16_t StandinGame::tone_sample(uint64_t k, int channel) {
  const int16_t left = k % 48 < 24 ? 6000 : -6000;
  return channel == 0 ? left : static_cast<int16_t>(left / 2);
}
