// The global accessors of the game object's engine managers: each reads the
// game object of g_App.
#include <cstddef>

#include "game/core/top/app.h"
#include "game/core/top/game_accessors.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

void return_member(GuestContext* ctx, size_t offset) { guest_return_pointer(ctx, game_address() + offset); }

}  // namespace

// Texture n of the texture manager; null outside the table.
GUEST_FUNCTION(GetTexture, 0x3d6674, "GetTexture(int)") {
  GuestFrame frame(ctx, kOffset, 16);
  const int32_t n = guest_int(ctx, 0);
  call_args(frame, ctx, KelTextureManager_Get,
            {game_address() + offsetof(GameClass, texture_manager), static_cast<uint64_t>(static_cast<uint32_t>(n))});
}

GUEST_NAMED(GetFileManager, "GetFileManager()") { return_member(ctx, offsetof(GameClass, file_manager)); }
GUEST_NAMED(GetTextureManager, "GetTextureManager()") { return_member(ctx, offsetof(GameClass, texture_manager)); }
GUEST_NAMED(GetAnmManager, "GetAnmManager()") { return_member(ctx, offsetof(GameClass, anm_manager)); }
GUEST_NAMED(GetObjManager, "GetObjManager()") { return_member(ctx, offsetof(GameClass, obj_manager)); }
GUEST_NAMED(GetEfcManager, "GetEfcManager()") { return_member(ctx, offsetof(GameClass, efc_manager)); }
GUEST_NAMED(GetParticleManager, "GetParticleManager()") { return_member(ctx, offsetof(GameClass, particle_manager)); }
GUEST_NAMED(GetSpriteManager, "GetSpriteManager()") { return_member(ctx, offsetof(GameClass, sprite_manager)); }
GUEST_NAMED(GetSoundManager, "GetSoundManager()") { return_member(ctx, offsetof(GameClass, sound_manager)); }
GUEST_NAMED(GetSoundDataManager, "GetSoundDataManager()") {
  return_member(ctx, offsetof(GameClass, sound_data_manager));
}

// Texture loaders call it after each load; it does nothing.
GUEST_NAMED(GameClass_SetDbgTextureFilter, "GameClass::SetDbgTextureFilter(KelTexture*)") {}
