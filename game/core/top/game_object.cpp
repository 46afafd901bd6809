// GameClass's construction and release, the end of a scene, and the
// language and pack-file switches of the game object.
//
// Safe forms: the language switches leave the font alone while the App has
// none; SetPackFile takes a missing (null) name as an empty one and copies at
// most 256 bytes of it.
#include "game/core/top/game_object.h"

#include <cstring>

#include "game/battle/battle_class.guest.h"
#include "game/battle/battle_scene.guest.h"
#include "game/core/ctrl/palette_ctrl.guest.h"
#include "game/core/ctrl/sound_ctrl.guest.h"
#include "game/core/ctrl/sprite_ctrl.guest.h"
#include "game/core/save/save_scene.guest.h"
#include "game/core/top/app.h"
#include "game/core/top/game_object.guest.h"
#include "game/core/top/title_scene.guest.h"
#include "game/core/top/top_provider.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/resource_calls.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/resource/texture.guest.h"
#include "game/engine/resource/texture_manager.guest.h"
#include "game/engine/scene/primitive.guest.h"
#include "game/engine/scene/scene_pool.guest.h"
#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/text/font.guest.h"
#include "game/field/field_object.guest.h"
#include "game/field/field_pending.guest.h"
#include "game/menu/menu_modes.guest.h"
#include "runtime/guest_frame.h"

using namespace engine;

namespace {

// Builds and tears down the engine parts held inside one GameClass record, ends the running scene,
// and switches language and pack file. Apart from the small-font query, the entry points open a
// GuestFrame and pass member addresses of that record to the engine's routines. Release ends the
// current scene first, while the managers that the scene draws on still stand. Both language
// switches meet in one font setter, and both pack-name routines fetch the name through the same
// static JNI call.
GameClass* game_of(uint64_t self) { return game_at(self); }

// Counts name bytes without the closing zero; the buffer and the cut copy work with one more, 257.
constexpr uint32_t kPackNameLimit = 256;

// The App's font language (nothing while the App has no font).
void set_font_language(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t language) {
  // Needs the App back pointer, which initWithApp stores before it runs init. The font is looked
  // up at each call because the App can replace its font object.
  const uint64_t font = guest_ptr<App>(game_of(self)->app)->font;
  if (font != 0) call_args(frame, ctx, KelFont_SetLanguageType, {font, static_cast<uint32_t>(language)});
}

// getPackFileName's byte array (0 when the activity gives none).
uint64_t pack_name_array(GuestFrame& frame, GuestContext* ctx) {
  return jni_call_static(frame, ctx, resource_role(ResourceRole::kPackNameMethod),
                         resource_role(ResourceRole::kByteArraySignature), kJniCallStaticObjectMethod);
}

}  // namespace

void game_apply_language(GuestFrame& frame, GuestContext* ctx, uint64_t self, int32_t lang) {
  // Written ahead of the range check, so the early returns below leave language 1 and not the
  // previous language: -1 and 9 both end that way.
  game_of(self)->language = 1;
  // The cast makes a negative number a huge one (-1 becomes 4294967295), so a single comparison
  // keeps both ends of the table read in range.
  if (static_cast<uint32_t>(lang) > 8) return;
  const int32_t outcome = guest_read<int32_t>(top_role(TopRole::kLanguageOutcomes) + 4 * static_cast<uint64_t>(lang));
  // The two values can differ: number 6 gives game language 5 with font language 6, and number 7
  // gives 5 with 7.
  struct Pair {
    int32_t language, font;
  };
  Pair p{};
  switch (outcome) {
    case kLanguage2Font2:
      p = {2, 2};
      break;
    case kLanguage3FontN:
      p = {3, lang};
      break;
    case kLanguage4FontN:
      p = {4, lang};
      break;
    case kLanguage5FontN:
      p = {5, lang};
      break;
    case kLanguageNFontN:
      p = {lang, lang};
      break;
    case kLanguage1FontN:
      p = {1, lang};
      break;
    case kLanguage1Font:
      return;  // language 1, the font unchanged
    default:
      return;
  }
  // Stored whether or not a font exists, so the game's own language changes even when the font
  // step does nothing.
  game_of(self)->language = p.language;
  set_font_language(frame, ctx, self, p.font);
}

GUEST_NAMED(GameClass_init, "GameClass::init()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, SoundCtrlClass_Init, {game_field(self, &GameClass::sound_ctrl)});
  // Runs before the texture table is created, so the texture range it sets comes out empty, from
  // 35 to -1. The initApp test pins that result, which depends on this order.
  call_args(frame, ctx, BattleClass_init, {game_field(self, &GameClass::battle)});
  call_args(frame, ctx, SpriteClass_Init, {game_field(self, &GameClass::sprite)});
  GameClass* g = game_of(self);
  g->line_width_limit = 640;
  // A record's id is its own index in a signed byte, which holds the index unchanged only up to
  // 127.
  for (int32_t i = 0; i < kMemberRecords; ++i) g->members[i].id = static_cast<int8_t>(i);
  // Zero is the id of the first member record, so an empty party place has to be -1.
  for (auto& set : g->party_ids)
    for (int32_t& id : set) id = -1;
  call_args(frame, ctx, KelFileManager_Initialize, {game_field(self, &GameClass::file_manager)});
  call_args(frame, ctx, KelTextureManager_Create, {game_field(self, &GameClass::texture_manager), 512});
  // The pools are created with fixed sizes and start with every control on a free list; controls
  // are later taken from that list, and release gives the whole block back.
  call_args(frame, ctx, KelObjectAllocater_KelAnmCtrl_Create,
            {game_field(self, &GameClass::anm_manager), kAnmPoolSize});
  call_args(frame, ctx, KelObjectAllocater_KelObjCtrl_Create,
            {game_field(self, &GameClass::obj_manager), kObjPoolSize});
  call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Create,
            {game_field(self, &GameClass::efc_manager), kEfcPoolSize});
  call_args(frame, ctx, KelObjectAllocater_KelParticle_Create,
            {game_field(self, &GameClass::particle_manager), kParticlePoolSize});
  call_args(frame, ctx, KelObjectAllocater_KelSprite_Create,
            {game_field(self, &GameClass::sprite_manager), kSpritePoolSize});
  g = game_of(self);
  g->engine_ready = 0;
  g->main_func_count = 0;
  g->step_repeat = 1;
  // This texture is a member of the game object and not an entry of the 512-texture table, so it
  // gets its own initialisation here and its own release later.
  call_args(frame, ctx, KelTexture_Initialize, {game_field(self, &GameClass::capture_texture)});
  game_of(self)->resume_pending = 0;
  game_of(self)->resume_progress = 0;
}

GUEST_NAMED(GameClass_release, "GameClass::release()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  call_args(frame, ctx, KelElementPrimitive_Release, {game_field(self, &GameClass::window_primitive)});
  // Comes before the sound managers are released, so that the update thread does not outlast what
  // they hold.
  call_args(frame, ctx, SoundCtrlClass_EndUpdateThread, {game_field(self, &GameClass::sound_ctrl)});
  // The scene number is read from the record itself. EndScene still needs the sound control, menu
  // and palette control, hence its place ahead of the manager releases.
  call_args(frame, ctx, GameClass_EndScene, {self, static_cast<uint32_t>(game_of(self)->scene)});
  call_args(frame, ctx, KelTexture_Release, {game_field(self, &GameClass::capture_texture)});
  call_args(frame, ctx, KelSoundManager_Release, {game_field(self, &GameClass::sound_manager)});
  call_args(frame, ctx, KelSoundDataManager_Release, {game_field(self, &GameClass::sound_data_manager)});
  // Releasing a pool also finalises the controls still in use, such as freeing an animation
  // control's image list, and leaves the pool's count and pointers at zero.
  call_args(frame, ctx, KelObjectAllocater_KelParticle_Release, {game_field(self, &GameClass::particle_manager)});
  call_args(frame, ctx, KelObjectAllocater_KelSprite_Release, {game_field(self, &GameClass::sprite_manager)});
  call_args(frame, ctx, KelObjectAllocater_KelEfcCtrl_Release, {game_field(self, &GameClass::efc_manager)});
  call_args(frame, ctx, KelObjectAllocater_KelObjCtrl_Release, {game_field(self, &GameClass::obj_manager)});
  call_args(frame, ctx, KelObjectAllocater_KelAnmCtrl_Release, {game_field(self, &GameClass::anm_manager)});
  call_args(frame, ctx, KelTextureManager_Release, {game_field(self, &GameClass::texture_manager)});
  call_args(frame, ctx, KelFileManager_Release, {game_field(self, &GameClass::file_manager)});
  for (uint32_t n = 0; n < kPaletteSlots; ++n)
    call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {game_field(self, &GameClass::palette_ctrl), n});
}

// Closes the overlays, then ends scene 0-4; other numbers end nothing more.
GUEST_NAMED(GameClass_EndScene, "GameClass::EndScene(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t scene = guest_int(ctx, 1);
  // From here to the switch the steps run for every scene number, so a call with -1 or 5 still
  // clears the dialog count and cancels a music fade.
  game_of(self)->dialog_remain = 0;
  call_args(frame, ctx, SoundCtrlClass_BGMFadeInit, {game_field(self, &GameClass::sound_ctrl)});
  if (game_of(self)->menu.is_open != 0) call_args(frame, ctx, MenuClass_MenuEnd, {game_field(self, &GameClass::menu)});
  if (game_of(self)->save_scene_open != 0) call_args(frame, ctx, GameClass_EndSaveScene, {self});
  switch (scene) {
    case kSceneBoot:
      // Only images 11 and 13 go; image 12 between them stays loaded.
      call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {game_field(self, &GameClass::palette_ctrl), 11});
      call_args(frame, ctx, PaletteCtrlClass_DisposeImage, {game_field(self, &GameClass::palette_ctrl), 13});
      break;
    case kSceneTitle:
      call_args(frame, ctx, GameClass_TitleSceneEnd, {self});
      break;
    case kSceneField:
      call_args(frame, ctx, FieldClass_FieldSceneEnd, {game_field(self, &GameClass::field)});
      break;
    case kSceneBattle:
      call_args(frame, ctx, BattleClass_BattleSceneEnd, {game_field(self, &GameClass::battle)});
      break;
    default:
      break;
  }
}

GUEST_NAMED(GameClass_SetLanguage, "GameClass::SetLanguage(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  game_apply_language(frame, ctx, guest_pointer(ctx, 0), guest_int(ctx, 1));
}

// Here the number is the game language itself, unlike in SetLanguage: 5 gives language 5 and font
// 6, where SetLanguage(5) gives language 1 and font 5. A number outside 0-5 changes neither value.
GUEST_NAMED(GameClass_SetLanguageIndex, "GameClass::SetLanguageIndex(int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const int32_t n = guest_int(ctx, 1);
  if (static_cast<uint32_t>(n) > 5) return;
  game_of(self)->language = n;
  set_font_language(frame, ctx, self,
                    guest_read<int32_t>(top_role(TopRole::kFontLanguages) + 4 * static_cast<uint64_t>(n)));
}

// Asks the game language and not the font's, so after SetLanguage(5), which stores language 1, the
// answer is true.
GUEST_NAMED(GameClass_IsSmallFontUseLanguage, "GameClass::IsSmallFontUseLanguage()") {
  const int32_t language = game_of(guest_pointer(ctx, 0))->language;
  guest_return_bool(ctx, language == 1 || language == 2);
}

// The file manager on the game's one-pack archive, then the window primitive.
GUEST_NAMED(GameClass_SetPackFile, "GameClass::SetPackFile(int)") {
  // The extra 272 bytes hold the 257-byte name buffer, rounded up to a multiple of 16 to keep the
  // stack aligned.
  GuestFrame frame(ctx, kPlace, 16 + 272);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint32_t key = guest_uint(ctx, 1);
  const uint64_t name = frame.local(0);
  // Clearing the whole buffer gives an empty name when no array arrives, and a closing zero after
  // a full 256-byte one.
  std::memset(guest_ptr<uint8_t>(name), 0, kPackNameLimit + 1);
  const uint64_t array = pack_name_array(frame, ctx);
  if (array != 0) jni_copy_byte_array_cut(frame, ctx, array, name, kPackNameLimit + 1);
  // Only the low byte of the key is passed on, so 0x15c and 0x5c have the same effect.
  call_args(frame, ctx, KelFileManager_SetFileInfo_ModeOnePack,
            {game_field(self, &GameClass::file_manager), name, 1, key & 0xff});
  call_args(frame, ctx, KelElementPrimitive_Init, {game_field(self, &GameClass::window_primitive), 2, 4, 1, 128});
}

// The bytes of the pack's name into the caller's buffer, which holds them.
GUEST_NAMED(GameClass_GetPackFileName, "GameClass::GetPackFileName(char*)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t out = guest_pointer(ctx, 1);
  const uint64_t array = pack_name_array(frame, ctx);
  if (array == 0) return;
  const int32_t length = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
  const uint64_t elements = jni_call(frame, ctx, kJniGetByteArrayElements, {array, 0});
  // Copies exactly the array's length and adds no closing zero; the caller must provide the room
  // and end the string itself.
  if (length > 0) call_memcpy(frame, ctx, out, elements, static_cast<uint64_t>(length));
  // Mode 0 ends the use of the elements, so this must follow the copy.
  jni_call(frame, ctx, kJniReleaseByteArrayElements, {array, elements, 0});
}
