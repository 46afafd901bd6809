// Import of the player's game files: which versions a folder holds, the
// unpacking of version 1.2.0 (three Google Play packages) and version 1.1.3
// (its package and data file), and the import line of config.txt that marks
// a version as imported only once all its files are in place.
#include "host/import.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/checksum.h"
#include "host/datadir.h"
#include "host/game_files.h"
#include "host/import_progress.h"
#include "host/zip.h"
#include "runtime/log.h"

namespace {

// Both arrays are read with the same index in version_120, which also opens its zips in this
// order: 0 is the base package, 1 the library package, 2 the asset package. Changing the order in
// one place alone would check a package under another one's role.
constexpr const char* kPackages120[3] = {"base.apk", "split_config.arm64_v8a.apk", "split_asset_pack.apk"};
constexpr GameFileRole kPackageRoles120[3] = {GameFileRole::kBaseApk, GameFileRole::kSplitArm64,
                                              GameFileRole::kSplitAssetPack};
// Names that import_scan_113 passes over, but only directly in the chosen folder; in a subfolder a
// file of this name is scanned like any other.
constexpr const char* kSkippedAtTop[5] = {"base.apk", "split_config.arm64_v8a.apk", "split_asset_pack.apk",
                                          "split_config.en.apk", "split_config.xhdpi.apk"};
constexpr const char* kNeeds120 =
    "This build needs the Google Play version 1.2.0 of Tessera Realms (Android, arm64): base.apk, "
    "split_config.arm64_v8a.apk and split_asset_pack.apk.";
// The name matters twice: it exempts a file from the size limit of the scan, and it is required of
// the data file when no digest for it is known.
constexpr const char* kDataFile113Name = "main.113.com.orvane.android_googleplay.tsl_gp.obb";
constexpr const char* kRawPrefix = "res/raw/";
// 1 << 20 is 1048576 bytes; a smaller file is not opened by the scan unless it bears the data
// file's name.
constexpr uint64_t kScanMinSize = 1 << 20;
// The read size of hashing and copying. A cancel is polled after each block, so it waits for at
// most 1 MiB of work there.
constexpr size_t kBlock = 1 << 20;

ImportProgress& P() { return *import_progress(); }

// When ok is false, st stays all zero, since stat_of starts from a zeroed value.
struct StatResult {
  bool ok;
  struct stat st;
};
StatResult stat_of(const std::string& path) {
  StatResult r{};
  r.ok = stat(path.c_str(), &r.st) == 0;
  return r;
}
bool is_regular(const std::string& path) {
  StatResult r = stat_of(path);
  return r.ok && S_ISREG(r.st.st_mode);
}

// Always ends the text with a zero byte when there is room for one. With size 4 and the four bytes
// of "abé", n starts at 3, text[3] is the second byte of "é", so n drops to 2 and "ab" is stored.
void copy_message(char* out, size_t size, const std::string& text) {
  if (out == nullptr || size == 0) return;
  size_t n = text.size() < size ? text.size() : size - 1;
  // Cut at a character boundary, never inside a UTF-8 sequence.
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Reads eight characters without looking for the end, so it must get a full digest, never the
// empty string of an unknown one.
std::string prefix8(const char* hex) { return std::string(hex, 8) + "..."; }

void set_stage(const char* stage) { std::snprintf(P().stage, sizeof P().stage, "%s", stage); }

void note_min_progress() {
#if !TRX_TEST_HOOKS
  log_test_hook_ignored("TRX_TEST_MIN_PROGRESS");
#endif
}

// An empty string in the digest table means that the digest is unknown; one such role is enough to
// return true.
bool any_digest_unknown(std::initializer_list<GameFileRole> roles) {
  for (GameFileRole r : roles)
    if (*game_file_digest(r) == '\0') return true;
  return false;
}

void log_identified_by_contents(const char* version) {
  SDL_Log(
      "import: the SHA-256 digests of the version %s files are unknown to this build; "
      "the files were identified by their contents",
      version);
}

// A raw resource entry of a package: "res/raw/..." naming a file.
bool is_raw_entry(const char* name) {
  // A name equal to the prefix is refused because n must exceed p, and a trailing slash marks a
  // folder entry, which has nothing to unpack.
  size_t n = std::strlen(name), p = std::strlen(kRawPrefix);
  return n > p && std::strncmp(name, kRawPrefix, p) == 0 && name[n - 1] != '/';
}

// The file name a raw entry is unpacked to, or "" when it is not safe to
// write: empty, ".", "..", or holding "\" or a control byte.
std::string raw_file_name(const char* entry) {
  // Only the part after the last slash is kept, so "res/raw/a/b.ogg" is written as "b.ogg"
  // straight into the raw folder and no folder of the package is recreated.
  const char* slash = std::strrchr(entry, '/');
  std::string name = slash != nullptr ? slash + 1 : entry;
  if (name.empty() || name == "." || name == "..") return "";
  // The loop variable is unsigned so that bytes of 0x80 and above, as in UTF-8 names, pass; as
  // signed characters they would be negative and fall under the 0x20 test.
  for (unsigned char c : name)
    if (c == '\\' || c < 0x20 || c == 0x7f) return "";
  return name;
}

// The entry name as it can be shown: control bytes become '?'.
std::string printable(const char* name) {
  std::string s = name;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return s;
}

// Pairs the position of an entry in the zip, which zip_extract wants, with the checked file name
// it is written under.
struct RawEntry {
  uint32_t index;
  std::string file;
};

// The raw entries of a package and their total size; false with a message
// when one of them has a name that cannot be written safely.
bool collect_raw_entries(const ZipReader& zip, const std::string& package, std::vector<RawEntry>* out, int64_t* bytes,
                         std::string* msg) {
  // Both imports run this before ImportLine::begin, so that one bad name stops the import while
  // config.txt and the installed files are still as they were.
  for (uint32_t i = 0; i < zip.count; ++i) {
    const ZipEntry& e = zip.entries[i];
    if (!is_raw_entry(e.name)) continue;
    std::string file = raw_file_name(e.name);
    if (file.empty()) {
      *msg = "The package " + package + " holds the entry \"" + printable(e.name) +
             "\", whose name cannot be written as a file; nothing was imported.";
      return false;
    }
    out->push_back({i, file});
    *bytes += e.uncompressed_size;
  }
  return true;
}

// The import line rule of one version.
class ImportLine {
 public:
  explicit ImportLine(int version) : version_(version) {}
  // Covers every early return of an import after begin(). Once succeeded() has run, active_ is
  // false and this does nothing.
  ~ImportLine() { failed(); }
  // Before anything is written: remembers the line and removes it.
  bool begin(std::string* msg) {
    // Has to be read before the line is removed below; afterwards the answer would no longer tell
    // whether there was a line to bring back.
    P().was_imported = datadir_version_imported(version_) != 0;
    P().replaced_count = 0;
    P().restore_pending = true;
    // If the line cannot be removed, active_ stays false, so the destructor leaves config.txt
    // alone and the import stops before any write.
    if (datadir_set_import(version_, 0) != 0) {
      P().restore_pending = false;
      *msg = std::string("Cannot write config.txt in ") + datadir_path();
      return false;
    }
    active_ = true;
    return true;
  }
  // After a failure or a cancel: the line comes back when no file was touched.
  void failed() {
    if (!active_) return;
    active_ = false;
    // All three conditions are needed. A cancel during the first extraction of a repeated import
    // has was_imported set and replaced_count at 0, so the line returns. With a count above 0 the
    // folder may mix old and new files, and the version stays unmarked.
    if (P().restore_pending && P().was_imported && P().replaced_count == 0) datadir_set_import(version_, 1);
    P().restore_pending = false;
  }
  bool succeeded(std::string* msg) {
    // Cleared before the write, so that a failed write of config.txt is reported once and the
    // destructor does not try to restore the line.
    active_ = false;
    P().restore_pending = false;
    if (datadir_set_import(version_, 1) != 0) {
      *msg = std::string("Cannot write config.txt in ") + datadir_path();
      return false;
    }
    return true;
  }

 private:
  int version_;
  bool active_ = false;
};

// The reader starts zeroed because zip_close runs on it in any case: if the first of three
// packages fails to open, the other two are closed without ever having been opened.
struct ZipGuard {
  ZipReader zip{};
  ~ZipGuard() { zip_close(&zip); }
};

bool paths_complete(const VersionPaths& vp, std::string* msg) {
  // An empty path is how a path that did not fit shows up here. Both imports ask this before
  // begin(), so a refusal leaves the import line in place.
  if (vp.engine_library[0] != '\0' && vp.data_file[0] != '\0' && vp.raw_folder[0] != '\0') return true;
  *msg = std::string("Cannot write the game files in ") + datadir_path() + " (the path is too long)";
  return false;
}

// A package that cannot be read or unpacked, named with its folder.
std::string damaged_package(const std::string& package, const std::string& detail) {
  // "/games/base.apk" gives the name "base.apk" and the folder "/games"; a bare "base.apk" gives
  // the folder ".".
  const size_t slash = package.rfind('/');
  const std::string name = slash == std::string::npos ? package : package.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? std::string(".") : package.substr(0, slash);
  return "The package " + name + " in " + folder + " is damaged: " + detail + ".";
}

// The zip reader's failure to unpack an entry of `package`: a failed write as
// it is, anything else as a damaged package.
std::string unpack_failure(const std::string& package, const char* zmsg) {
  // Must match the start of the zip reader's message letter for letter. sizeof counts the ending
  // zero byte, hence the - 1: 13 characters are compared and skipped, and "cannot write x" becomes
  // "Cannot write x". If the wording differs, a failed write is reported as a damaged package.
  static constexpr char kWrite[] = "cannot write ";
  if (std::strncmp(zmsg, kWrite, sizeof kWrite - 1) == 0)
    return std::string("Cannot write ") + (zmsg + sizeof kWrite - 1);
  return damaged_package(package, zmsg);
}

// Extracts one entry of `package` to `target` through its temporary and puts
// it in place: 0, 1 with a message, 2 cancelled.
int extract_and_place(ZipReader* zip, const std::string& package, uint32_t index, const std::string& target,
                      std::string* msg) {
  char zmsg[1024];
  int rc = zip_extract(zip, index, target.c_str(), zmsg, sizeof zmsg);
  // The helpers report a cancel as -2, while the import functions use 2; no message is set, as a
  // cancel is not an error to show.
  if (rc == -2) return 2;
  if (rc != 0) {
    *msg = unpack_failure(package, zmsg);
    return 1;
  }
  if (file_replace((target + ".tmp").c_str(), target.c_str()) != 0) {
    *msg = "Cannot write " + target;
    return 1;
  }
  return 0;
}

// Checks an extracted file in its temporary (phase 2): by its digest when
// the table has one, else a library by its contents (a data file of 1.2.0
// has no check of its contents). 0, 1 with *detail, 2 cancelled;
// *by_digest tells which check decided.
int verify_extracted(GameFileRole role, const std::string& temporary, std::string* detail, bool* by_digest) {
  // The phase is put back at the single exit below, so the caller goes on in the phase it had,
  // whatever the result. The temporary is left in place: deleting it after a failure is the
  // caller's task.
  const int saved_phase = P().phase;
  P().phase = 2;
  int result = 0;
  const char* want = game_file_digest(role);
  *by_digest = *want != '\0';
  if (*by_digest) {
    // Starts empty and is shown only when hashing succeeded; an unreadable file gives "got
    // nothing" in the detail.
    char got[kSha256HexSize] = "";
    int rc = sha256_file_hex(temporary.c_str(), got);
    if (rc == -2) {
      result = 2;
    } else if (rc != 0 || std::strcmp(got, want) != 0) {
      *detail = "expected " + prefix8(want) + ", got " + (rc == 0 ? prefix8(got) : std::string("nothing"));
      result = 1;
    }
  } else if ((role == GameFileRole::kLibrary120 || role == GameFileRole::kLibrary113) &&
             !game_library_check(role, temporary.c_str(), detail)) {
    result = 1;
  }
  P().phase = saved_phase;
  return result;
}

// Returns at most one flag per file, as the tests form one chain: package, data file, library,
// then a file that only has the data file's name. paths may be null; the flags are then still set
// but no path is kept.
unsigned scan_file(const std::string& path, const char* name, Found113Paths* paths) {
  const char* apk_digest = game_file_digest(GameFileRole::kApk113);
  const char* obb_digest = game_file_digest(GameFileRole::kDataFile113);
  const char* lib_digest = game_file_digest(GameFileRole::kLibrary113);
  char hex[kSha256HexSize] = "";
  bool hashed = false;
  // One hash serves all three comparisons, and it is skipped when no digest is known. A cancel
  // during hashing also ends here with 0, as if the file were of no interest.
  if (*apk_digest != '\0' || *obb_digest != '\0' || *lib_digest != '\0') {
    if (sha256_file_hex(path.c_str(), hex) != 0) return 0;  // cannot be hashed: skipped
    hashed = true;
  }
  // A known digest decides alone; the contents check is passed as a callable so that it runs only
  // when the digest is unknown.
  auto matches = [&](const char* digest, auto&& by_contents) {
    if (*digest != '\0') return hashed && std::strcmp(hex, digest) == 0;
    return static_cast<bool>(by_contents());
  };
  std::string reason, obb_reason;
  unsigned flags = 0;
  // The first file found for a slot wins, and a later match still counts as found. False means
  // that the path could not be kept; the flag is then not set either, so that a file without a
  // usable path is not reported as found.
  auto record = [&](char* slot) {
    if (paths == nullptr || slot[0] != '\0') return true;
    // The comparison is >= because the copy below also takes the ending zero byte: a path of
    // exactly kImportFoundPathSize characters would need one byte more.
    if (path.size() >= kImportFoundPathSize) {
      SDL_Log("import: the path %s is too long to be imported", path.c_str());
      return false;
    }
    std::memcpy(slot, path.c_str(), path.size() + 1);
    return true;
  };
  if (matches(apk_digest, [&] { return game_package_check(GameFileRole::kApk113, path.c_str(), &reason); })) {
    if (record(paths != nullptr ? paths->apk : nullptr)) flags |= kFound113Apk;
  } else if (matches(obb_digest, [&] {
               return std::strcmp(name, kDataFile113Name) == 0 && game_data_file_check(path.c_str(), &obb_reason);
             })) {
    if (record(paths != nullptr ? paths->data_file : nullptr)) flags |= kFound113DataFile;
  } else if (matches(lib_digest,
                     [&] { return game_library_check(GameFileRole::kLibrary113, path.c_str(), &reason); })) {
    // No path is kept for the library: it helps to recognise the version and is named in the
    // description, but import_game_files does not ask for it.
    flags |= kFound113Library;
  } else if (std::strcmp(name, kDataFile113Name) == 0) {
    flags |= kFound113BadDataFile;
    if (paths != nullptr && paths->bad_data_file[0] == '\0') {
      // With a known digest the contents check never ran, so obb_reason is still empty and gets
      // its text here.
      if (*obb_digest != '\0') obb_reason = "its SHA-256 is not the one of the 1.1.3 data file";
      copy_message(paths->bad_data_file, sizeof paths->bad_data_file, path);
      copy_message(paths->bad_data_reason, sizeof paths->bad_data_reason, obb_reason);
    }
  }
  return flags;
}

// ---- 1.1.3 import -------------------------------------------------------------

int import_version_113(const char* apk, const char* data_file, std::string* msg) {
  VersionPaths vp;
  datadir_version_paths(1, &vp);
  if (!paths_complete(vp, msg)) return 1;
  ZipGuard apk_zip;
  if (zip_open(&apk_zip.zip, apk) != 0) {
    *msg = damaged_package(apk, "it is not a readable zip archive");
    return 1;
  }
  int lib = zip_find(&apk_zip.zip, "lib/armeabi/libgamecore.so");
  if (lib < 0) {
    *msg = std::string("The engine library is missing inside ") + apk;
    return 1;
  }
  std::vector<RawEntry> raw;
  int64_t raw_bytes = 0;
  if (!collect_raw_entries(apk_zip.zip, apk, &raw, &raw_bytes, msg)) return 1;
  struct stat obb_st;
  // Used for the progress total only. If the size cannot be read it counts as 0, and
  // import_copy_verified reports the real error when it opens the file.
  const int64_t obb_size = stat(data_file, &obb_st) == 0 ? obb_st.st_size : 0;

  ImportLine line(1);
  if (!line.begin(msg)) return 1;
  datadir_delete_warm_list();
  const std::string game = vp.game_folder;
  mkdir_parents((game + "/lib/armeabi").c_str());
  mkdir_parents((game + "/assets").c_str());
  mkdir_parents(vp.raw_folder);

  // After a 1.2.0 import in the same run the count starts again, so that the
  // bar does not stand at its end for the whole 1.1.3 import.
  P().total[1] = apk_zip.zip.entries[lib].uncompressed_size + obb_size + raw_bytes;
  P().done[1] = 0;
  import_progress_window_open();
  note_min_progress();
  P().phase = 1;
  set_stage("unpacking 1.1.3");
  if (any_digest_unknown({GameFileRole::kApk113, GameFileRole::kDataFile113, GameFileRole::kLibrary113}))
    log_identified_by_contents("1.1.3");

  char zmsg[1024];
  const std::string library = vp.engine_library;
  int rc = zip_extract(&apk_zip.zip, static_cast<uint32_t>(lib), library.c_str(), zmsg, sizeof zmsg);
  if (rc == -2) return 2;
  if (rc != 0) {
    *msg = unpack_failure(apk, zmsg);
    return 1;
  }
  std::string detail;
  bool by_digest = false;
  // Checked while still in its temporary and before anything is put in place, so a wrong library
  // does not overwrite an installed one and the old import line can come back.
  rc = verify_extracted(GameFileRole::kLibrary113, library + ".tmp", &detail, &by_digest);
  if (rc != 0) {
    unlink((library + ".tmp").c_str());
    if (rc == 2) return 2;
    *msg = by_digest ? "Extracted libgamecore.so (1.1.3) does not match the expected SHA-256 (" + detail + ")."
                     : "Extracted libgamecore.so (1.1.3) is not the expected file (" + detail + ").";
    return 1;
  }
  if (file_replace((library + ".tmp").c_str(), library.c_str()) != 0) {
    *msg = "Cannot write " + library;
    return 1;
  }
  for (const RawEntry& r : raw) {
    rc = extract_and_place(&apk_zip.zip, apk, r.index, std::string(vp.raw_folder) + "/" + r.file, msg);
    if (rc != 0) return rc;
  }
  set_stage("copying the 1.1.3 data file");
  char cmsg[kImportMessageSize];
  // The data file goes last of the game files. The helper's -2 and -1 turn into 2 and 1 here, and
  // cmsg is read only on a failure, since a success leaves it unset.
  rc = import_copy_verified(data_file, vp.data_file, cmsg, sizeof cmsg);
  if (rc == -2) return 2;
  if (rc != 0) {
    *msg = cmsg;
    return 1;
  }
  // Must stay after the last file: the line in config.txt is what declares the set complete.
  if (!line.succeeded(msg)) return 1;
  // Bit 2 stands for version 1.1.3 and bit 1 for version 1.2.0, the same bits that playing_mask
  // uses in import_game_files.
  P().imported_mask |= 2;
  return 0;
}

// ---- 1.2.0 import -------------------------------------------------------------

int version_120(const char* folder, std::string* msg) {
  const std::string dir = folder;
  std::string m;
  int missing = 0;
  for (const char* name : kPackages120) {
    StatResult r = stat_of(dir + "/" + name);
    if (!r.ok || !S_ISREG(r.st.st_mode)) {
      // Missing packages are gathered so that one message names them all. This stage always
      // returns if there are any, so m is empty again when the "Wrong file" lines are added to it.
      m += std::string("Missing: ") + name + "\n";
      ++missing;
    } else {
      // The sizes make up the total of phase 0; the check of each package below advances the
      // progress by the same amount.
      P().total[0] += r.st.st_size;
    }
  }
  const std::string closing = "\nin " + dir + "\n\n" + kNeeds120;
  if (missing > 0) {
    Found113Paths found;
    // import_version_120 gets here without an earlier scan, so a folder with files of 1.1.3 is
    // described as such instead of being called incomplete.
    unsigned flags = import_find_113(folder, &found);
    if (flags != 0) {
      char d[kImportMessageSize];
      import_describe_113(flags, &found, d, sizeof d);
      *msg = d;
    } else if (missing == 3) {
      *msg = "No game files were found in " + dir +
             ".\n\nVersion 1.2.0 (Google Play, Android arm64) needs base.apk, split_config.arm64_v8a.apk and "
             "split_asset_pack.apk.\nVersion 1.1.3 needs the game APK and its data file " +
             kDataFile113Name + " (the data file may be in a subfolder).";
    } else {
      *msg = m + closing;
    }
    return 1;
  }

  P().phase = 0;
  set_stage("checking files");
  import_progress_window_open();
  import_progress_show(0, true);
  note_min_progress();
  if (any_digest_unknown({GameFileRole::kBaseApk, GameFileRole::kSplitArm64, GameFileRole::kSplitAssetPack,
                          GameFileRole::kLibrary120, GameFileRole::kDataFile120}))
    log_identified_by_contents("1.2.0");
  bool wrong = false;
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir + "/" + kPackages120[i];
    const char* want = game_file_digest(kPackageRoles120[i]);
    if (*want != '\0') {
      char got[kSha256HexSize];
      int rc = sha256_file_hex(path.c_str(), got);
      if (rc == -2) return 2;
      if (rc != 0) {
        *msg = "Cannot read " + path;
        return 1;
      }
      // A mismatch does not end the loop: the remaining packages are checked too, and the message
      // then lists every wrong one. A read error or a cancel returns at once.
      if (std::strcmp(got, want) != 0) {
        m += std::string("Wrong file: ") + kPackages120[i] + "\n   expected SHA-256 " + prefix8(want) + ", got " +
             prefix8(got) + "\n";
        wrong = true;
      }
      // Each checked package shows, however fast the check was.
      import_progress_show(P().percent, true);
      continue;
    }
    // Opened only to tell an unreadable file from a wrong one; a false result of the contents
    // check below is always worded as "Wrong file".
    FILE* f = open_regular_file(path.c_str());
    if (f == nullptr) {
      *msg = "Cannot read " + path;
      return 1;
    }
    std::fclose(f);
    std::string reason;
    if (!game_package_check(kPackageRoles120[i], path.c_str(), &reason)) {
      m += std::string("Wrong file: ") + kPackages120[i] + "\n   " + reason + "\n";
      wrong = true;
    }
    struct stat st;
    // Adds the whole package in one step, where the digest route counts block by block inside
    // sha256_file_hex. The cancel is asked for here too, once per package.
    if (stat(path.c_str(), &st) == 0) import_progress_add(static_cast<uint64_t>(st.st_size));
    import_progress_show(P().percent, true);
    if (import_cancel_requested()) return 2;
  }
  if (wrong) {
    *msg = m + closing;
    return 1;
  }

  // The guards close the packages on every return below. They must outlive the extraction loops,
  // which read from all three.
  ZipGuard zips[3];
  ZipGuard &base = zips[0], &split = zips[1], &assets = zips[2];
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir + "/" + kPackages120[i];
    if (zip_open(&zips[i].zip, path.c_str()) != 0) {
      *msg = damaged_package(path, "it is not a readable zip archive");
      return 1;
    }
  }
  const int lib = zip_find(&split.zip, "lib/arm64-v8a/libgamecore.so");
  const int obb = zip_find(&assets.zip, "assets/main.obb");
  // zip_find gives a negative value for an absent entry; both must be ruled out before they are
  // used as indexes into the entries.
  if (lib < 0 || obb < 0) {
    *msg = std::string("The engine library or main.obb is missing inside the APK files.\n\n") + kNeeds120;
    return 1;
  }
  std::vector<RawEntry> raw;
  int64_t raw_bytes = 0;
  if (!collect_raw_entries(base.zip, "base.apk", &raw, &raw_bytes, msg)) return 1;
  P().total[1] = static_cast<int64_t>(split.zip.entries[lib].uncompressed_size) +
                 assets.zip.entries[obb].uncompressed_size + raw_bytes;
  P().phase = 1;
  set_stage("unpacking");
  VersionPaths vp;
  datadir_version_paths(0, &vp);
  if (!paths_complete(vp, msg)) return 1;
  // Placed after all checks of the packages and paths, so that a refused import has not touched
  // config.txt.
  ImportLine line(0);
  if (!line.begin(msg)) return 1;
  const std::string game = vp.game_folder;
  mkdir_parents((game + "/lib/arm64-v8a").c_str());
  mkdir_parents((game + "/assets").c_str());
  mkdir_parents((game + "/raw").c_str());

  // One file to unpack: the reader and the index say where it comes from, package is the full path
  // for error messages, and role selects the check of the result.
  struct Extracted {
    ZipReader* zip;
    std::string package;
    int index;
    std::string target;
    GameFileRole role;
    const char* name;
  };
  const Extracted parts[2] = {
      {&split.zip, dir + "/split_config.arm64_v8a.apk", lib, vp.engine_library, GameFileRole::kLibrary120,
       "libgamecore.so"},
      {&assets.zip, dir + "/split_asset_pack.apk", obb, vp.data_file, GameFileRole::kDataFile120, "main.obb"},
  };
  // Both parts take the same way: extract to the temporary, verify it, then replace the target.
  // The library comes first, so a wrong one stops the import before the data file is unpacked.
  for (const Extracted& x : parts) {
    char zmsg[1024];
    int rc = zip_extract(x.zip, static_cast<uint32_t>(x.index), x.target.c_str(), zmsg, sizeof zmsg);
    if (rc == -2) return 2;
    if (rc != 0) {
      *msg = unpack_failure(x.package, zmsg);
      return 1;
    }
    const std::string temporary = x.target + ".tmp";
    std::string detail;
    bool by_digest = false;
    rc = verify_extracted(x.role, temporary, &detail, &by_digest);
    if (rc != 0) {
      unlink(temporary.c_str());
      if (rc == 2) return 2;
      *msg = std::string("Extracted ") + x.name +
             (by_digest ? " does not match the expected SHA-256 (" : " is not the expected file (") + detail +
             ").\n\n" + kNeeds120;
      return 1;
    }
    if (file_replace(temporary.c_str(), x.target.c_str()) != 0) {
      *msg = "Cannot write " + x.target;
      return 1;
    }
  }
  for (const RawEntry& r : raw) {
    int rc = extract_and_place(&base.zip, dir + "/base.apk", r.index, std::string(vp.raw_folder) + "/" + r.file, msg);
    if (rc != 0) return rc;
  }
  if (!line.succeeded(msg)) return 1;
  P().imported_mask |= 1;
  return 0;
}

}  // namespace

// Returns 0 with the digest in out, -1 when the file cannot be read, or -2 when cancelled. out
// must hold kSha256HexSize characters and is an empty string unless the result is 0.
int sha256_file_hex(const char* path, char* out) {
  out[0] = '\0';
  FILE* f = open_regular_file(path);
  if (f == nullptr) return -1;
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlock]);
  if (block == nullptr) {
    std::fclose(f);
    return -1;
  }
  Sha256Context sha;
  sha256_init(&sha);
  size_t n;
  while ((n = std::fread(block.get(), 1, kBlock, f)) > 0) {
    sha256_update(&sha, block.get(), n);
    import_progress_add(n);
    if (import_cancel_requested()) {
      std::fclose(f);
      return -2;
    }
  }
  // fread gives 0 both at the end and on an error, so this must be asked, before the file is
  // closed; otherwise a half-read file would yield the digest of its first part.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return -1;
  sha256_final_hex(&sha, out);
  return 0;
}

// Gives the result of version_120 unchanged; after a success or a cancel the message is empty.
int import_version_120(const char* folder, char* message, size_t size) {
  std::string msg;
  int rc = version_120(folder, &msg);
  copy_message(message, size, msg);
  return rc;
}

// Looks in the folder and one level below it: from "/g" it reaches "/g/obb/x.apk" but not
// "/g/a/b/x.apk". A folder that cannot be listed counts as holding nothing.
unsigned import_scan_113(const char* folder, int depth, Found113Paths* paths) {
  DirList list;
  if (dir_list_folder(folder, dir_list_collect, &list) != 0) {
    dir_list_free(&list);
    return 0;
  }
  unsigned flags = 0;
  for (size_t i = 0; i < list.count; ++i) {
    const char* name = list.names[i];
    // Leaves out hidden files and also "." and "..", which would otherwise lead the scan back into
    // this folder or up to its parent.
    if (name[0] == '.') continue;
    const std::string path = std::string(folder) + "/" + name;
    StatResult r = stat_of(path);
    if (!r.ok) continue;
    if (S_ISDIR(r.st.st_mode)) {
      if (depth == 0) flags |= import_scan_113(path.c_str(), 1, paths);
      continue;
    }
    // A file under the data file's name is checked whatever its size, so that
    // a wrong one is named as such.
    if (!S_ISREG(r.st.st_mode) ||
        (static_cast<uint64_t>(r.st.st_size) < kScanMinSize && std::strcmp(name, kDataFile113Name) != 0))
      continue;
    bool skipped = false;
    if (depth == 0)
      for (const char* s : kSkippedAtTop)
        if (std::strcmp(name, s) == 0) skipped = true;
    if (!skipped) flags |= scan_file(path, name, paths);
  }
  dir_list_free(&list);
  return flags;
}

unsigned import_find_113(const char* folder, Found113Paths* paths) {
  // An empty string marks a free slot for scan_file, so the slots must be cleared before the scan;
  // version_120 passes a structure it has not initialised.
  if (paths != nullptr) {
    paths->apk[0] = '\0';
    paths->data_file[0] = '\0';
    paths->bad_data_file[0] = '\0';
    paths->bad_data_reason[0] = '\0';
  }
  unsigned flags = import_scan_113(folder, 0, paths);
  // This file lies two folders down, one deeper than the scan goes, so an already unpacked library
  // is looked for by its full path.
  const std::string library = std::string(folder) + "/lib/armeabi/libgamecore.so";
  if (!is_regular(library)) return flags;
  const char* apk = game_file_digest(GameFileRole::kApk113);
  const char* obb = game_file_digest(GameFileRole::kDataFile113);
  const char* lib = game_file_digest(GameFileRole::kLibrary113);
  if (*lib == '\0') {
    std::string reason;
    if (game_library_check(GameFileRole::kLibrary113, library.c_str(), &reason)) flags |= kFound113Library;
    // With no digest left to compare, hashing the library would not change the result.
    if (*apk == '\0' && *obb == '\0') return flags;
  }
  char hex[kSha256HexSize];
  if (sha256_file_hex(library.c_str(), hex) == 0) {
    if (*apk != '\0' && std::strcmp(hex, apk) == 0) flags |= kFound113Apk;
    if (*obb != '\0' && std::strcmp(hex, obb) == 0) flags |= kFound113DataFile;
    if (*lib != '\0' && std::strcmp(hex, lib) == 0) flags |= kFound113Library;
  }
  return flags;
}

void import_describe_113(unsigned flags, const Found113Paths* paths, char* message, size_t size) {
  std::string m = "These are the files of Tessera Realms version 1.1.3:\n";
  char line[256];
  std::snprintf(line, sizeof line, "   %s %s%s\n", (flags & kFound113Apk) ? "found:  " : "missing:", "the game APK",
                "");
  m += line;
  // A wrong data file is mentioned only when no right one was found, so a stray bad copy does not
  // hide a usable file.
  if (!(flags & kFound113DataFile) && (flags & kFound113BadDataFile) && paths != nullptr &&
      paths->bad_data_file[0] != '\0') {
    // Joined as a string because a path may be longer than the fixed buffer used for the other
    // lines.
    m += std::string("   not usable: the data file ") + paths->bad_data_file + " (" + paths->bad_data_reason + ")\n";
  } else {
    std::snprintf(line, sizeof line, "   %s %s%s\n",
                  (flags & kFound113DataFile) ? "found:  " : "missing:", "the data file ", kDataFile113Name);
    m += line;
  }
  if (flags & kFound113Library) m += "   found:   its engine library (lib/armeabi/libgamecore.so)\n";
  m += "\nVersion 1.1.3 needs both the game APK and the data file (Google Play keeps it in "
       "Android/obb/com.orvane.android_googleplay.tsl_gp/). Put them in one folder (the data file may stay in its "
       "own subfolder) and choose that folder.";
  copy_message(message, size, m);
}

// Returns 0, -1 with a message, or -2 when cancelled. The digest is computed from the same blocks
// that are written, which spares a second read of the source, and the target is replaced only
// after the check.
int import_copy_verified(const char* from, const char* to, char* message, size_t size) {
  const std::string temporary = std::string(to) + ".tmp";
  auto fail = [&](const std::string& text) {
    copy_message(message, size, text);
    return -1;
  };
  FILE* in = open_regular_file(from);
  if (in == nullptr)
    return fail(std::string("Cannot copy ") + from + " to " + temporary + " (" + std::strerror(errno) + ")");
  FILE* out = open_regular_file_for_write(temporary.c_str());
  if (out == nullptr) {
    // Saved first, because fclose may change errno before the message is built.
    int e = errno;
    std::fclose(in);
    return fail(std::string("Cannot copy ") + from + " to " + temporary + " (" + std::strerror(e) + ")");
  }
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlock]);
  Sha256Context sha;
  sha256_init(&sha);
  // Without a buffer the loop is skipped and the common cleanup below still closes both files and
  // removes the temporary.
  enum { kOk, kReadError, kWriteError, kCancelled } state = block != nullptr ? kOk : kWriteError;
  while (state == kOk) {
    size_t n = std::fread(block.get(), 1, kBlock, in);
    if (n == 0) {
      if (std::ferror(in)) state = kReadError;
      break;
    }
    if (std::fwrite(block.get(), 1, n, out) != n) {
      state = kWriteError;
      break;
    }
    sha256_update(&sha, block.get(), n);
    import_progress_add(n);
    if (import_cancel_requested()) state = kCancelled;
  }
  std::fclose(in);
  // fclose writes out what is still buffered, so a full disk may show up only here. An earlier
  // error or a cancel keeps its own state.
  if (std::fclose(out) != 0 && state == kOk) state = kWriteError;
  if (state != kOk) {
    unlink(temporary.c_str());
    if (state == kCancelled) {
      copy_message(message, size, "");
      return -2;
    }
    if (state == kReadError) return fail(std::string("Cannot read ") + from);
    return fail("Cannot write " + temporary + " (disk full?)");
  }
  char got[kSha256HexSize];
  sha256_final_hex(&sha, got);
  const char* want = game_file_digest(GameFileRole::kDataFile113);
  if (*want != '\0') {
    if (std::strcmp(got, want) != 0) {
      unlink(temporary.c_str());
      return fail(std::string("The copy of ") + from + " does not match (expected " + prefix8(want) + ", got " +
                  prefix8(got) + ")");
    }
  } else {
    std::string reason;
    // Without a digest the temporary itself is opened and checked, so both files must be closed by
    // now.
    if (!game_data_file_check(temporary.c_str(), &reason)) {
      unlink(temporary.c_str());
      return fail(std::string("The copy of ") + from + " is not the expected file (" + reason + ")");
    }
  }
  if (file_replace(temporary.c_str(), to) != 0) return fail(std::string("Cannot write ") + to);
  return 0;
}

// Returns 0, 1 with a message, or 2 when cancelled, and chooses the versions to import from what
// the folder holds and which version is playing. The digests are refreshed before the scan, as the
// scan already compares with them.
int import_game_files(const char* folder, char* message, size_t size) {
  ImportProgress& p = P();
  p.imported_mask = 0;
  copy_message(message, size, "");
  game_digests_refresh();
  std::string msg;
  const std::string dir = folder;
  const StatResult where = stat_of(dir);
  if (!where.ok || !S_ISDIR(where.st.st_mode)) {
    // Taken before the strings below are built, since later calls may change errno; it is used
    // only when stat failed.
    const int error = errno;
    if (where.ok)
      msg = dir + " is a file, not a folder: choose the folder that holds your game files.";
    else if (error == ENOENT || error == ENOTDIR)
      msg = "There is no folder " + dir + ".";
    else
      msg = "The folder " + dir + " cannot be read (" + std::strerror(error) + ").";
    copy_message(message, size, msg);
    return 1;
  }
  // Asks only whether the three names are there as regular files; whether they are the right ones
  // is settled in version_120.
  bool set120 = true;
  for (const char* name : kPackages120)
    if (!is_regular(dir + "/" + name)) set120 = false;
  set_stage("looking for version 1.1.3");
  Found113Paths found{};
  const unsigned flags = import_find_113(folder, &found);
  // The version can be imported only with both files; a library found alone leads to the
  // description instead.
  const bool complete113 = (flags & kFound113Apk) && (flags & kFound113DataFile);
  auto playing_now = [&](const char* version) {
    msg = std::string("These are the files of version ") + version +
          ", which is the one playing now; nothing was imported.\n\nTo import the other version, choose the folder "
          "with its files.";
    return 1;
  };
  int rc;
  // The version that is playing is never written over. With playing_mask 1 and both sets in the
  // folder, only 1.1.3 is imported; with the 1.2.0 set alone, nothing is and the player is told
  // why.
  if ((p.playing_mask & 1) && set120) {
    rc = complete113 ? import_version_113(found.apk, found.data_file, &msg) : playing_now("1.2.0");
  } else if ((p.playing_mask & 2) && complete113) {
    rc = set120 ? version_120(folder, &msg) : playing_now("1.1.3");
  } else if (complete113) {
    // With both sets present 1.2.0 goes first, and 1.1.3 follows only after a success. If the
    // second import fails, the result is 1 but bit 1 of imported_mask still tells that 1.2.0 is in
    // place.
    rc = set120 ? version_120(folder, &msg) : 0;
    if (rc == 0) rc = import_version_113(found.apk, found.data_file, &msg);
  } else if (set120) {
    rc = version_120(folder, &msg);
  } else if (flags != 0) {
    char d[kImportMessageSize];
    import_describe_113(flags, &found, d, sizeof d);
    msg = d;
    rc = 1;
  } else {
    // Reached when neither version was recognised; version_120 finds packages missing and words
    // the message for that.
    rc = version_120(folder, &msg);
  }
  if (rc == 2) msg.clear();
  copy_message(message, size, msg);
  return rc;
}
