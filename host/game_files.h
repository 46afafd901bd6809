// What the player's game files are: the expected SHA-256 digest of each
// role (a table built into the program from host/game_digests.txt), and the
// checks that identify a file by its contents when its role has no digest.
#pragma once

#include <string>

enum class GameFileRole : int {
  kBaseApk,         // base.apk (1.2.0)
  kSplitArm64,      // split_config.arm64_v8a.apk (1.2.0)
  kSplitAssetPack,  // split_asset_pack.apk (1.2.0)
  kSplitEn,         // split_config.en.apk (1.2.0, not needed)
  kSplitXhdpi,      // split_config.xhdpi.apk (1.2.0, not needed)
  kLibrary120,      // lib/arm64-v8a/libgamecore.so
  kDataFile120,     // assets/main.obb
  kApk113,          // the 1.1.3 package
  kDataFile113,     // main.113.com.orvane.android_googleplay.tsl_gp.obb
  kLibrary113,      // lib/armeabi/libgamecore.so
};
constexpr int kGameFileRoles = 10;

// The role's name in the digest table ("v120-base.apk" ...).
const char* game_file_role_name(GameFileRole role);
// The expected digest as 64 lower-case hexadecimal digits, or "" when this
// build does not know it.
const char* game_file_digest(GameFileRole role);

// Parses a digest table: lines "<role>" or "<role> <64 hex digits>", blank
// lines and lines starting with '#' ignored. 0, or -1 with the first fault
// in *error (an unknown or repeated role, a malformed digest).
int game_digests_parse(const char* text, std::string digests[kGameFileRoles], std::string* error);
// The table as built into the program.
const char* game_digests_builtin_text();
// At the start of an import run: in test builds a set TRX_TEST_DIGESTS names
// a table file that replaces the built-in one for the run; else its notice.
void game_digests_refresh();
#if TRX_TEST_HOOKS
// Replaces the table (null: back to the built-in one). 0, or -1 when the
// text does not parse (the table is then unchanged).
int game_digests_set_text(const char* text);
#endif

// Content checks; each returns true when the file is what the role needs,
// else false with a short reason ("not a readable zip archive", "holds no
// lib/armeabi/libgamecore.so", "not a 64-bit ARM (AArch64) library", ...).
// A package: a readable zip holding the entries the import takes from it.
bool game_package_check(GameFileRole role, const char* path, std::string* reason);
// A library: an ELF shared library for the version's processor (AArch64
// for 1.2.0, 32-bit ARM for 1.1.3) whose dynamic symbols define the game's
// JNI entry points.
bool game_library_check(GameFileRole role, const char* path, std::string* reason);
// The 1.1.3 data file: a readable zip.
bool game_data_file_check(const char* path, std::string* reason);
