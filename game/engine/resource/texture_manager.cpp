// KelTextureManager: the game's numbered textures, the reference-work range
// the battle shares by id and user count, and the textures' passage through
// a loss of the GL context.
//
// Safe forms: FreeReferenceWork leaves a texture whose count is already 0 or
// less (or a null one) alone: the effect manager gives back every texture
// whose owner is set, and Get sets the owner of ordinary textures too, which
// would otherwise be released. ReCreate starts at 0 for a negative index.
// Release leaves the table pointer null, and the reference-work scans stay
// inside the table (a range set before a Release).
#include <cstring>

#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "render/gl_enums.h"
#include "render/gles_entry.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

KelTextureManager* manager_of(uint64_t self) { return guest_ptr<KelTextureManager>(self); }
uint64_t texture_at(uint64_t self, int32_t i) {
  return manager_of(self)->textures + sizeof(KelTexture) * static_cast<uint64_t>(static_cast<int64_t>(i));
}
KelTexture* tex(uint64_t texture) { return guest_ptr<KelTexture>(texture); }

void on_texture(GuestFrame& frame, GuestContext* ctx, GuestFn fn, uint64_t texture) {
  guest_set_pointer(ctx, 0, texture);
  frame.call(fn);
}

// Released, with its reference fields cleared.
void release_work(GuestFrame& frame, GuestContext* ctx, uint64_t texture) {
  on_texture(frame, ctx, KelTexture_Release, texture);
  tex(texture)->reference_id = 0;
  tex(texture)->reference_count = 0;
}

// glEnable(GL_TEXTURE_2D) and glBindTexture(GL_TEXTURE_2D, 0).
void unbind(GuestFrame& frame, GuestContext* ctx) {
  call_args(frame, ctx, glEnable, {gl::TEXTURE_2D});
  call_args(frame, ctx, glBindTexture, {gl::TEXTURE_2D, 0});
}

}  // namespace

GUEST_NAMED(KelTextureManager_Initialize, "KelTextureManager::Initialize()") {
  KelTextureManager* m = manager_of(guest_pointer(ctx, 0));
  m->textures = 0;
  m->texture_count = 0;
  m->reference_first = -1;
  m->reference_last = -1;
}

// n textures at their defaults, each with its position and this manager.
GUEST_NAMED(KelTextureManager_Create, "KelTextureManager::Create(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  const uint64_t table = call_new_array(frame, ctx, sizeof(KelTexture) * static_cast<uint64_t>(int64_t{n}));
  manager_of(self)->textures = table;
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t texture = texture_at(self, i);
    on_texture(frame, ctx, KelTexture_Initialize, texture);
    tex(texture)->index = i;
    tex(texture)->owner = self;
  }
  manager_of(self)->texture_count = n;
}

GUEST_NAMED(KelTextureManager_Release, "KelTextureManager::Release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < manager_of(self)->texture_count; ++i) release_work(frame, ctx, texture_at(self, i));
  if (manager_of(self)->textures != 0) call_delete_array(frame, ctx, manager_of(self)->textures);
  manager_of(self)->textures = 0;
  manager_of(self)->texture_count = 0;
}

GUEST_NAMED(KelTextureManager_Get, "KelTextureManager::Get(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  if (n < 0 || n >= manager_of(self)->texture_count) {
    guest_return_pointer(ctx, 0);
    return;
  }
  const uint64_t texture = texture_at(self, n);
  tex(texture)->owner = self;
  guest_return_pointer(ctx, texture);
}

// The range max(0, first) .. min(count - 1, last), every texture in it
// released and free.
GUEST_NAMED(KelTextureManager_InitReferenceWork, "KelTextureManager::InitReferenceWork(int, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t first = guest_int(ctx, 1), last = guest_int(ctx, 2);
  KelTextureManager* m = manager_of(self);
  m->reference_first = first > 0 ? first : 0;
  m->reference_last = last < m->texture_count - 1 ? last : m->texture_count - 1;
  for (int32_t i = m->reference_first; i <= manager_of(self)->reference_last; ++i)
    release_work(frame, ctx, texture_at(self, i));
}

// The first free texture of the range, taken for `id` with one user.
GUEST_NAMED(KelTextureManager_AllocReferenceWork, "KelTextureManager::AllocReferenceWork(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  const KelTextureManager* m = manager_of(self);
  for (int32_t i = m->reference_first; i <= m->reference_last && i < m->texture_count; ++i) {
    KelTexture* t = tex(texture_at(self, i));
    if (t->reference_count <= 0) {
      t->owner = self;
      t->reference_id = id;
      t->reference_count = 1;
      guest_return_pointer(ctx, texture_at(self, i));
      return;
    }
  }
  guest_return_pointer(ctx, 0);
}

// The first texture in use for `id`, with one more user.
GUEST_NAMED(KelTextureManager_GetReferenceWork, "KelTextureManager::GetReferenceWork(int)") {
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t id = guest_int(ctx, 1);
  const KelTextureManager* m = manager_of(self);
  for (int32_t i = m->reference_first; i <= m->reference_last && i < m->texture_count; ++i) {
    KelTexture* t = tex(texture_at(self, i));
    if (t->reference_id == id && t->reference_count >= 1) {
      t->reference_count += 1;
      t->owner = self;
      guest_return_pointer(ctx, texture_at(self, i));
      return;
    }
  }
  guest_return_pointer(ctx, 0);
}

// One user less; the last one releases the texture.
GUEST_NAMED(KelTextureManager_FreeReferenceWork, "KelTextureManager::FreeReferenceWork(KelTexture*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t texture = guest_pointer(ctx, 1);
  if (texture == 0 || tex(texture)->reference_count <= 0) return;
  tex(texture)->reference_count -= 1;
  if (tex(texture)->reference_count <= 0) release_work(frame, ctx, texture);
}

// Every texture from `start` on made again, up to four attempts each; the
// texture count (the caller's next resume point).
GUEST_NAMED(KelTextureManager_ReCreate, "KelTextureManager::ReCreate(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t start = guest_int(ctx, 1);
  unbind(frame, ctx);
  for (int32_t i = start > 0 ? start : 0; i < manager_of(self)->texture_count; ++i) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      call_args(frame, ctx, glEnable, {gl::TEXTURE_2D});
      on_texture(frame, ctx, KelTexture_ReCreate, texture_at(self, i));
      if ((guest_uint(ctx, 0) & 0xff) != 0) break;
    }
  }
  guest_return_word(ctx, static_cast<uint32_t>(manager_of(self)->texture_count));
}

GUEST_NAMED(KelTextureManager_ReCreateCheck, "KelTextureManager::ReCreateCheck()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  unbind(frame, ctx);
  for (int32_t i = 0; i < manager_of(self)->texture_count; ++i)
    on_texture(frame, ctx, KelTexture_ReCreateCheck, texture_at(self, i));
}

// Every GL texture deleted; the records keep their names and pixel copies.
GUEST_NAMED(KelTextureManager_SuspendRelease, "KelTextureManager::SuspendRelease()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  for (int32_t i = 0; i < manager_of(self)->texture_count; ++i) {
    const uint64_t texture = texture_at(self, i);
    if (tex(texture)->texture_name != 0)
      call_args(frame, ctx, glDeleteTextures, {1, texture + offsetof(KelTexture, texture_name)});
  }
}
