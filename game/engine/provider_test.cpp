/*
 * Follows a provider's answers through three states: no library, a library that exports some of
 * the symbols, and that library released again. The first tests read the engine's own providers by
 * role and by table slot. The last builds a small provider with one bindable and one unbindable
 * entry of each kind, and relies on each accessor call to bind again after the image changes.
 */
#include "game/engine/provider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/utility.guest.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/resource_provider.h"
#include "game/engine/scene/scene_provider.h"
#include "game/engine/sound/ogg_reader.guest.h"
#include "game/engine/sound/sound_provider.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "runtime/loader.h"
#include "support/game_fixture.h"
#include "support/synthetic_image.h"

namespace {

using ::testing::HasSubstr;

std::string text_at(uint64_t p) { return guest_ptr<const char>(p); }

TEST(ProviderTest, EveryProviderNamesItsRolesAndUsers) {
  for (EngineProvider* p : {&platform_provider(), &resource_provider(), &sound_provider(), &scene_provider()}) {
    SCOPED_TRACE(p->name());
    for (int i = 0; i < p->role_count(); ++i) {
      const EngineRole& r = p->role_record(i);
      EXPECT_GT(std::strlen(r.role), 0u);
      EXPECT_GT(std::strlen(r.users), 0u) << r.role;
      EXPECT_GT(r.size, 0u) << r.role;
      // Holds for roles served from the provider's storage, as long as nothing has written there
      // since the constructor copied the chosen bytes.
      EXPECT_EQ(std::memcmp(guest_ptr<const void>(p->role(i)), r.chosen, r.size), 0) << r.role;
    }
  }
}

// Binding again does not copy the chosen values afresh, so anything written into a provider's
// storage stays; the globals are therefore set back to 0 at the end.
TEST(ProviderTest, ChosenValuesServeWithoutALibrary) {
  SyntheticImage image;
  EXPECT_EQ(text_at(platform_role(PlatformRole::kModeUpdate)), "r+b");
  EXPECT_EQ(text_at(platform_role(PlatformRole::kPathSeparator)), "/");
  EXPECT_EQ(text_at(resource_role(ResourceRole::kLoadAssetSignature)), "(II)[B");
  EXPECT_EQ(guest_read<int32_t>(resource_role(ResourceRole::kTextureDefaultEnvMode)), 0x2100);
  EXPECT_EQ(guest_read<uint32_t>(sound_role(SoundRole::kQueueBufferCount)), 6u);
  // Offset 8 is the third float of the axis, its z component.
  EXPECT_EQ(guest_read<float>(scene_role(SceneRole::kRotationAxis) + 8), 1.0f);
  EXPECT_FALSE(platform_provider().role_bound(static_cast<int>(PlatformRole::kModeRead)));
  // The JNI globals are writable: the init entry stores there.
  engine_jni_globals_set(0x1234, 0x5678);
  EXPECT_EQ(engine_jni_env(), 0x1234u);
  EXPECT_EQ(engine_activity_class(), 0x5678u);
  engine_jni_globals_set(0, 0);
}

// The provider's own virtual tables: offset to top and type information 0,
// then the registered functions' guest addresses in slot order.
TEST(ProviderTest, VirtualTablesReachTheRegisteredFunctions) {
  SyntheticImage image;
  // The address returned is that of the first slot, so the two header words lie at -16 and -8.
  const uint64_t file = resource_vtable(ResourceVtable::kFileReader);
  EXPECT_EQ(guest_read<uint64_t>(file - 16), 0u);
  EXPECT_EQ(guest_read<uint64_t>(file - 8), 0u);
  const GuestFn file_slots[] = {KelFileReader_Read, KelFileReader_Seek, KelFileReader_Close};
  // Each slot is resolved back to its function instead of being compared with a fixed address,
  // because functions registered by name have no offset in the image.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(guest_lookup_function(guest_read<uint64_t>(file + 8 * k)), file_slots[k]) << k;
  EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(file)), "KelFileReader::Read(void*, int)");

  // Registered at offsets: their entries in the image.
  const uint64_t ogg = sound_vtable(SoundVtable::kOggFileReader);
  EXPECT_EQ(guest_read<uint64_t>(ogg), image.addr(0x375b38));
  // Slot 4, 32 bytes in, is the Read entry of the list below.
  EXPECT_EQ(guest_read<uint64_t>(ogg + 8 * 4), image.addr(0x375e6c));
  const GuestFn ogg_slots[] = {KelOggFileReader_Initialize, KelOggFileReader_Release, KelOggFileReader_Open_reader,
                               KelOggFileReader_Open_name,  KelOggFileReader_Read,    KelOggFileReader_Close,
                               KelSoundFileReader_Seek,     KelSoundFileReader_Tell};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(guest_lookup_function(guest_read<uint64_t>(ogg + 8 * k)), ogg_slots[k]) << k;
  // Entry 1 is the table read above; its 8 slots show that the loop covered all of it.
  EXPECT_EQ(sound_provider().vtables()[1].slots.size(), 8u);
}

TEST(ProviderTest, TheLibrarysValuesServeWhereItExportsTheirSymbols) {
  if (game_fixture_named_path() == nullptr) GTEST_SKIP() << "no libgamecore_named.so (no clang)";
  // Static because the records keep a pointer to it: engine_value stores the address of its
  // argument, not a copy.
  static const int32_t kChosen = 77;
  static const EngineRole kRoles[] = {
      {"bound table", "a test", "named_game_abs", &kChosen, sizeof kChosen},
      engine_value("unbound value", "a test", kChosen),
  };
  // Only the first table's symbol is exported by the library, so the second has to be built by the
  // provider even while the library is loaded.
  EngineProvider provider(
      "test", kRoles, 2,
      {{"Fixture", "a test", "_ZTV7Fixture", {MATH_ABS}}, {"Other", "a test", "_ZTV5Other", {MATH_ABS}}});
  // Binds once before the load, so the checks that follow also prove that a bound provider notices
  // a new image.
  EXPECT_EQ(guest_read<int32_t>(provider.role(0)), 77);  // no image yet

  // Capture starts before the load because the provider logs at its first use afterwards, inside
  // the block.
  testing::internal::CaptureStderr();
  {
    LoadedImage library(game_fixture_named_path());
    EXPECT_EQ(provider.role(0), guest_symbol_lookup("named_game_abs"));
    EXPECT_TRUE(provider.role_bound(0));
    // A role without a symbol can never bind, and it still counts in the log line below.
    EXPECT_FALSE(provider.role_bound(1));
    EXPECT_EQ(guest_read<int32_t>(provider.role(1)), 77);
    EXPECT_EQ(provider.vtable(0), guest_symbol_lookup("_ZTV7Fixture") + 16);
    EXPECT_TRUE(provider.vtable_bound(0));
    EXPECT_FALSE(provider.vtable_bound(1));
    // The library's table names the library's entry of MATH_ABS, which the
    // load placed: the provider's own table and the library's agree.
    EXPECT_EQ(guest_read<uint64_t>(provider.vtable(1)), guest_symbol_lookup("_Z8MATH_ABSi"));
    EXPECT_EQ(guest_lookup_function(guest_read<uint64_t>(provider.vtable(1))), &MATH_ABS);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  // Two of four entries are unbound. Roles are noted before tables, a role by its description and
  // a table by its symbol, which fixes the order of the text.
  EXPECT_THAT(log, HasSubstr("test provider: 2 of its values not in the library, the chosen ones serve: "
                             "unbound value, _ZTV5Other\n"));
  // Released: the chosen values again.
  EXPECT_FALSE(provider.role_bound(0));
  EXPECT_EQ(guest_read<int32_t>(provider.role(0)), 77);
  // With the library gone the slot holds a different address, found by name, so the table was
  // filled in again and not left pointing into the released image.
  EXPECT_STREQ(guest_thunk_name(guest_read<uint64_t>(provider.vtable(1))), "MATH_ABS(int)");
}

}  // namespace
