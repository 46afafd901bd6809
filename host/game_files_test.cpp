/*
 * Checks the digest table parser and the content checks for libraries, packages and the data file.
 * Most tests run a table of cases through one function and compare the exact reason text, so
 * rewording a message in the code means changing it here too. Library and package cases read
 * prebuilt fixtures and are skipped when the tools to build them were absent. The digest tests
 * share the program's one table, so a test that replaces it has to put the built-in one back.
 */
#include "host/game_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/game_fixture.h"
#include "support/import_fixtures.h"
#include "support/test_files.h"

namespace fs = std::filesystem;

namespace {

// The common start of the JNI names; cases append the method, as in "touch", to get the symbol the
// message must quote.
constexpr const char* kEntry = "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_";

// Holds while the built-in table lists roles without digests; adding a digest there makes this
// test fail. Parsing gives "" both for a role without a digest and for one left out, so the text
// is also searched for the role's name.
TEST(GameDigests, TheBuiltInTableNamesEveryRoleAndKnowsNoDigest) {
  std::string digests[kGameFileRoles];
  std::string error;
  ASSERT_EQ(game_digests_parse(game_digests_builtin_text(), digests, &error), 0) << error;
  for (int i = 0; i < kGameFileRoles; ++i) {
    const GameFileRole role = static_cast<GameFileRole>(i);
    EXPECT_EQ(digests[i], "") << game_file_role_name(role);
    EXPECT_STREQ(game_file_digest(role), "") << game_file_role_name(role);
    EXPECT_NE(std::string(game_digests_builtin_text()).find(game_file_role_name(role)), std::string::npos);
  }
}

TEST(GameDigests, ParsesRolesDigestsCommentsAndBlankLines) {
  const std::string a(64, 'a'), b = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // One text covers leading blanks, several blanks or a tab as separator, a CRLF line end and a
  // role with no digest.
  const std::string text = "# comment\n\n  v120-base.apk   " + a + "\r\nv113-obb\t" + b + "\nv113-apk\n";
  std::string digests[kGameFileRoles];
  std::string error;
  ASSERT_EQ(game_digests_parse(text.c_str(), digests, &error), 0) << error;
  EXPECT_EQ(digests[static_cast<int>(GameFileRole::kBaseApk)], a);
  EXPECT_EQ(digests[static_cast<int>(GameFileRole::kDataFile113)], b);
  EXPECT_EQ(digests[static_cast<int>(GameFileRole::kApk113)], "");
  // Never mentioned in the text, yet the result is the same as for v113-apk, which is listed
  // without a digest.
  EXPECT_EQ(digests[static_cast<int>(GameFileRole::kLibrary120)], "");
}

// Line numbers in the messages count from 1. The digest cases miss by one thing each: 63 digits
// instead of 64, and upper case at the right length.
TEST(GameDigests, RefusesMalformedTables) {
  const std::string a(64, 'a');
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"v120-base.apk " + a + "\nv999-thing\n", "line 2: unknown role v999-thing"},
      {"v113-obb\nv113-obb\n", "line 2: v113-obb given twice"},
      {"v113-obb " + std::string(63, 'a') + "\n",
       "line 1: the digest of v113-obb is not 64 lower-case hexadecimal digits"},
      {"v113-obb " + std::string(64, 'A') + "\n",
       "line 1: the digest of v113-obb is not 64 lower-case hexadecimal digits"},
      {"v113-obb " + a + " extra\n", "line 1: more than a role and a digest"},
  };
  for (const auto& c : cases) {
    std::string digests[kGameFileRoles];
    std::string error;
    EXPECT_EQ(game_digests_parse(c.text.c_str(), digests, &error), -1) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

#if TRX_TEST_HOOKS
TEST(GameDigests, TestBuildsReplaceTheTable) {
  const std::string a(64, 'a');
  ASSERT_EQ(game_digests_set_text(("v120-libgamecore.so " + a + "\n").c_str()), 0);
  EXPECT_EQ(std::string(game_file_digest(GameFileRole::kLibrary120)), a);
  // The text is parsed into a scratch array first, so a refusal leaves the digest set above in
  // use.
  EXPECT_EQ(game_digests_set_text("not-a-role\n"), -1);
  EXPECT_EQ(std::string(game_file_digest(GameFileRole::kLibrary120)), a);  // unchanged
  // Also the clean-up: without it the replaced table would stay for tests that run later in this
  // process.
  ASSERT_EQ(game_digests_set_text(nullptr), 0);
  EXPECT_STREQ(game_file_digest(GameFileRole::kLibrary120), "");
}
#endif

// Covers the ways to the symbols: section headers, and without them either kind of hash table, for
// both classes. The swapped pairs show that a good library of one version is refused for the
// other.
TEST(GameLibrary, IdentifiesTheProcessorAndTheEntryPoints) {
  if (!import_packages_built()) GTEST_SKIP() << "built without clang and aarch64-linux-gnu-ld";
  const GameFileRole v120 = GameFileRole::kLibrary120, v113 = GameFileRole::kLibrary113;
  const struct {
    const char* file;
    GameFileRole role;
    std::string reason;  // empty: identified
  } cases[] = {
      {"elf/lib120.so", v120, ""},
      {"elf/lib120_sysv.so", v120, ""},
      {"elf/lib120_nosections.so", v120, ""},       // symbols through the GNU hash table
      {"elf/lib120_sysv_nosections.so", v120, ""},  // through the SysV hash table
      {"elf/lib113.so", v113, ""},
      {"elf/lib113_nosections.so", v113, ""},
      {"elf/lib113_gnu_nosections.so", v113, ""},
      {"elf/lib113.so", v120, "not a 64-bit ARM (AArch64) library"},
      {"elf/lib120.so", v113, "not a 32-bit ARM library"},
      {"elf/lib120_noentry.so", v120, std::string("the game's entry point ") + kEntry + "touch is missing"},
      {"elf/lib120_noentry_nosections.so", v120, std::string("the game's entry point ") + kEntry + "touch is missing"},
      // The four entry points of 1.2.0 are not enough for 1.1.3.
      {"elf/lib113_noentry.so", v113, std::string("the game's entry point ") + kEntry + "pause is missing"},
      {"checksums/data.bin", v120, "not an ELF file"},
      {"zips/stored.zip", v113, "not an ELF file"},
      {"elf/missing.so", v120, "cannot be read (No such file or directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Fresh for each case, because the check leaves reason untouched on success and the comparison
    // below expects it empty then.
    std::string reason;
    EXPECT_EQ(game_library_check(c.role, import_fixture(c.file).c_str(), &reason), c.reason.empty());
    EXPECT_EQ(reason, c.reason);
  }
}

// Starts from a library that passes and changes one thing at a time, so the reason can be tied to
// that change.
TEST(GameLibrary, DamagedOrOtherElfFilesAreNotTheLibrary) {
  if (!import_packages_built()) GTEST_SKIP() << "built without clang and aarch64-linux-gnu-ld";
  TempFolder tmp;
  const std::string lib = read_file(import_fixture("elf/lib120_nosections.so"));
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"exec",
       [&] {
         std::string b = lib;
         // Byte 16 is the low byte of the ELF type: 3 is a shared library, 2 an executable.
         b[16] = 2;
         return b;
       }(),
       "not a shared library"},
      {"big-endian",
       [&] {
         std::string b = lib;
         // Byte 5 is the byte order, 2 being big-endian. Class and machine stay right, so this
         // shows the order alone is enough for refusal.
         b[5] = 2;
         return b;
       }(),
       "not a 64-bit ARM (AArch64) library"},
      {"cut", lib.substr(0, 600), "no readable dynamic symbol table"},
      {"header only", lib.substr(0, 40), "not an ELF file"},
      {"empty", "", "not an ELF file"},
  };
  // The 600 bytes of "cut" keep the whole 64-byte header, so the failure comes later, in the
  // search for the symbols. The 40 bytes of "header only" fall short of the 52 that the first read
  // asks for.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(tmp / "lib.so", c.bytes);
    std::string reason;
    EXPECT_FALSE(game_library_check(GameFileRole::kLibrary120, (tmp / "lib.so").c_str(), &reason));
    EXPECT_EQ(reason, c.reason);
  }
}

TEST(GameLibrary, TheLoaderFixtureIsA120Library) {
  // Built by gcc and GNU ld as a full library (imports, relocations, versions).
  if (game_fixture_path() == nullptr) GTEST_SKIP() << "built without aarch64-linux-gnu-gcc";
  std::string reason;
  EXPECT_TRUE(game_library_check(GameFileRole::kLibrary120, game_fixture_path(), &reason)) << reason;
  // The variant without section headers must give the same answer through the dynamic section.
  EXPECT_TRUE(game_library_check(GameFileRole::kLibrary120, game_fixture_nosections_path(), &reason)) << reason;
}

TEST(GamePackage, HoldsTheEntriesTheImportTakes) {
  if (!import_packages_built()) GTEST_SKIP() << "built without clang and aarch64-linux-gnu-ld";
  // The last row is a valid package offered for the wrong role: it opens as a zip, and only the
  // missing entry gives it away.
  const struct {
    const char* file;
    GameFileRole role;
    const char* reason;
  } cases[] = {
      {"packages/v120/base.apk", GameFileRole::kBaseApk, ""},
      {"packages/v120/split_config.arm64_v8a.apk", GameFileRole::kSplitArm64, ""},
      {"packages/v120/split_asset_pack.apk", GameFileRole::kSplitAssetPack, ""},
      {"packages/v113/tessera113.apk", GameFileRole::kApk113, ""},
      {"packages/bad/base_notzip.apk", GameFileRole::kBaseApk, "not a readable zip archive"},
      {"packages/bad/split_nolib.apk", GameFileRole::kSplitArm64, "holds no lib/arm64-v8a/libgamecore.so"},
      {"packages/bad/assets_noobb.apk", GameFileRole::kSplitAssetPack, "holds no assets/main.obb"},
      {"packages/v120/split_config.arm64_v8a.apk", GameFileRole::kApk113, "holds no lib/armeabi/libgamecore.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string reason;
    // An empty expected reason stands for success, so one column gives both the result and the
    // text.
    EXPECT_EQ(game_package_check(c.role, import_fixture(c.file).c_str(), &reason), *c.reason == '\0');
    EXPECT_EQ(reason, c.reason);
  }
  // Shared by both calls below: the first succeeds and leaves it empty, so the final comparison
  // sees the text of the second.
  std::string reason;
  EXPECT_TRUE(game_data_file_check(
      import_fixture("packages/v113/obb/main.113.com.orvane.android_googleplay.tsl_gp.obb").c_str(), &reason));
  EXPECT_FALSE(game_data_file_check(
      import_fixture("packages/bad/main.113.com.orvane.android_googleplay.tsl_gp.obb").c_str(), &reason));
  EXPECT_EQ(reason, "not a readable zip archive");
}

}  // namespace
