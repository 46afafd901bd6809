/*
 * Keeps the table of expected digests, one string per role, and judges a file by its contents for
 * a given role. Digests come from text compiled into the program, parsed on first use; in test
 * builds a file or a string can take its place. Tables are parsed into a local array and copied
 * over the shared one only when the whole text is valid. The content checks don't consult that
 * table: packages are opened as zips and searched for one entry, while libraries are read as ELF
 * files until the names of their defined dynamic symbols are known. A failed check puts its cause
 * in the caller's reason string.
 */
#include "host/game_files.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "host/zip.h"
#include "runtime/log.h"

namespace {

// Indexed by the value of GameFileRole, so the order must follow the enum: kLibrary120 is 5 and
// finds "v120-libgamecore.so". The digest table is matched against these same strings.
const char* const kRoleNames[kGameFileRoles] = {
    "v120-base.apk",
    "v120-split_config.arm64_v8a.apk",
    "v120-split_asset_pack.apk",
    "v120-split_config.en.apk",
    "v120-split_config.xhdpi.apk",
    "v120-libgamecore.so",
    "v120-main.obb",
    "v113-apk",
    "v113-obb",
    "v113-libgamecore.so",
};

const char kBuiltin[] =
#include "host/game_digests.inc"
    ;

// An empty string means the digest of that role is unknown. Read only after g_loaded is set.
std::string g_digests[kGameFileRoles];
bool g_loaded = false;
#if TRX_TEST_HOOKS
// Set by game_digests_set_text so that game_digests_refresh, with no table file named, leaves that
// table in place.
bool g_replaced = false;  // a test table is in use
#endif

// Sets g_loaded even when the text is malformed, so game_file_digest doesn't parse and log the
// same failure at each call.
void load_builtin() {
  std::string error;
  std::string parsed[kGameFileRoles];
  if (game_digests_parse(kBuiltin, parsed, &error) != 0) {
    // The build checks the file; this can only be a build without that check.
    SDL_Log("import: the built-in digest table is malformed (%s); every file is identified by its contents",
            error.c_str());
    for (auto& d : g_digests) d.clear();
  } else {
    for (int i = 0; i < kGameFileRoles; ++i) g_digests[i] = parsed[i];
  }
  g_loaded = true;
}

// 64 digits spell the 32 bytes of a SHA-256. Upper case is refused, so a digest has one spelling
// and can be compared as plain text.
bool is_hex_digest(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// ---- ELF ----------------------------------------------------------------------

constexpr uint16_t kElfTypeShared = 3;
constexpr uint16_t kMachineArm = 40;
constexpr uint16_t kMachineAarch64 = 183;
constexpr uint32_t kShtStrtab = 3;
constexpr uint32_t kShtDynsym = 11;
constexpr uint32_t kPtLoad = 1;
constexpr uint32_t kPtDynamic = 2;
constexpr int64_t kDtNull = 0, kDtHash = 4, kDtStrtab = 5, kDtSymtab = 6, kDtStrsz = 10;
constexpr int64_t kDtGnuHash = 0x6ffffef5;

// The order matters: check_elf tests a prefix of this list. Version 1.2.0 needs the first four,
// 1.1.3 all six, so pause and resume must stay last.
const char* const kEntryPoints[] = {
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_sizeChange",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_init",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_render",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_touch",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_pause",
    "Java_com_orvane_android_1googleplay_tsl_1gp_MainActivity_resume",
};

// An ELF file read piecewise; every read is checked against the file.
class ElfFile {
 public:
  explicit ElfFile(FILE* f) : f_(f) {
    struct stat st;
    // A failed fstat gives size 0, which makes later reads of one byte or more fail instead of
    // running unchecked.
    size_ = fstat(fileno(f), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  uint64_t size() const { return size_; }
  bool read(uint64_t offset, void* out, uint64_t n) const {
    // Written as a subtraction because offset + n could wrap around for values taken from a
    // damaged file. The first test keeps size_ - offset from going below zero.
    if (offset > size_ || n > size_ - offset) return false;
    uint8_t* p = static_cast<uint8_t*>(out);
    while (n > 0) {
      // pread leaves the stream's position alone, so tables can be read in any order. It may
      // return fewer bytes than asked, hence the loop; 0 means the file ended earlier than fstat
      // said.
      ssize_t r = pread(fileno(f_), p, n, static_cast<off_t>(offset));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      p += r;
      offset += static_cast<uint64_t>(r);
      n -= static_cast<uint64_t>(r);
    }
    return true;
  }
  bool bytes(uint64_t offset, uint64_t n, std::vector<uint8_t>* out) const {
    // The range is checked before the resize, so a bogus length in a header can't ask for more
    // memory than the file has bytes.
    if (offset > size_ || n > size_ - offset) return false;
    out->resize(n);
    return read(offset, out->data(), n);
  }

 private:
  FILE* f_;
  uint64_t size_;
};

// Assembles a little-endian number of up to 8 bytes, whatever the byte order of the host: the
// bytes 28 00 (hex) give 40, the machine number of 32-bit ARM.
uint64_t get(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// A loadable part of the file: filesz bytes at offset appear in memory from vaddr on.
struct Segment {
  uint64_t vaddr, offset, filesz;
};

// Where the dynamic symbols and their names lie. The values come straight from the file, so
// check_elf tests them against its size before use.
struct SymbolTable {
  uint64_t offset = 0, count = 0;  // file offset of the dynamic symbols
  uint64_t strings = 0, strings_size = 0;
};

// Field offsets of the two ELF classes.
struct Layout {
  // Members ending in _at are positions within the ELF header, those ending in _size are the
  // lengths of one table entry. Both constants below are filled by position, so a new member must
  // be added to each in the same place.
  bool is64;
  int word;  // 4 or 8
  uint64_t phoff_at, shoff_at, phentsize_at, phnum_at, shentsize_at, shnum_at;
  uint64_t phdr_size, shdr_size, sym_size, dyn_size;
};
constexpr Layout kLayout32{false, 4, 28, 32, 42, 44, 46, 48, 32, 40, 16, 8};
constexpr Layout kLayout64{true, 8, 32, 40, 54, 56, 58, 60, 56, 64, 24, 16};

// The direct way: the section headers give the symbol table's place and size. False means they are
// stripped or unusable, and the caller then tries find_by_dynamic; out is written only on success.
bool find_by_sections(const ElfFile& elf, const Layout& L, const uint8_t* hdr, SymbolTable* out) {
  const uint64_t shoff = get(hdr + L.shoff_at, L.word);
  const uint64_t shnum = get(hdr + L.shnum_at, 2);
  if (shoff == 0 || shnum == 0 || get(hdr + L.shentsize_at, 2) != L.shdr_size) return false;
  std::vector<uint8_t> sh;
  // shnum is a 16-bit field, so the product stays below 65536 * 64 and can't overflow.
  if (!elf.bytes(shoff, shnum * L.shdr_size, &sh)) return false;
  // Reads one field of section header i, taking the position and width that fit the file's class.
  auto field = [&](uint64_t i, uint64_t at32, uint64_t at64, int bytes32, int bytes64) {
    return get(sh.data() + i * L.shdr_size + (L.is64 ? at64 : at32), L.is64 ? bytes64 : bytes32);
  };
  for (uint64_t i = 0; i < shnum; ++i) {
    if (field(i, 4, 4, 4, 4) != kShtDynsym) continue;
    // The link field of a symbol table section is the index of the section with its names. It is
    // checked against shnum before it is used as an index into sh.
    uint64_t link = field(i, 24, 40, 4, 4);
    if (link >= shnum || field(link, 4, 4, 4, 4) != kShtStrtab) return false;
    out->offset = field(i, 16, 24, 4, 8);
    out->count = field(i, 20, 32, 4, 8) / L.sym_size;
    out->strings = field(link, 16, 24, 4, 8);
    out->strings_size = field(link, 20, 32, 4, 8);
    return true;
  }
  return false;
}

// Dynamic entries hold memory addresses, which this turns into file positions. With a segment at
// vaddr 0x11000, offset 0x1000 and filesz 0x500, address 0x11200 becomes 0x1200. An address past
// filesz has no bytes in the file and gives false.
bool to_file_offset(const std::vector<Segment>& loads, uint64_t vaddr, uint64_t* offset) {
  for (const Segment& s : loads) {
    if (vaddr >= s.vaddr && vaddr - s.vaddr < s.filesz) {
      *offset = s.offset + (vaddr - s.vaddr);
      return true;
    }
  }
  return false;
}

// The symbol count from a GNU hash table: one past the highest symbol that
// any chain reaches.
bool gnu_hash_count(const ElfFile& elf, const Layout& L, uint64_t at, uint64_t* count) {
  // The header is four 32-bit words: bucket count, first hashed symbol, bloom filter length in
  // words of the class's size, and a shift that isn't needed here.
  uint8_t h[16];
  if (!elf.read(at, h, sizeof h)) return false;
  const uint64_t nbuckets = get(h, 4), symoffset = get(h + 4, 4), bloom = get(h + 8, 4);
  const uint64_t buckets_at = at + 16 + bloom * static_cast<uint64_t>(L.word);
  // Bounds both counts by the file size before they are multiplied or used to size a buffer.
  if (nbuckets > elf.size() / 4 || bloom > elf.size()) return false;
  std::vector<uint8_t> buckets;
  if (!elf.bytes(buckets_at, nbuckets * 4, &buckets)) return false;
  uint64_t last = 0;
  for (uint64_t i = 0; i < nbuckets; ++i) last = std::max<uint64_t>(last, get(buckets.data() + 4 * i, 4));
  // No bucket points at a hashed symbol, so only the unhashed ones before symoffset exist.
  if (last < symoffset) {
    *count = symoffset;
    return true;
  }
  const uint64_t chains_at = buckets_at + nbuckets * 4;
  // Buckets hold the first symbol of a chain, so the highest one starts the last chain; its end is
  // marked by a set low bit. With symoffset 1 and highest bucket 4, reading starts at chain word
  // 3; if the mark is on the next word, symbol 5 is the last and the count is 6. A chain without a
  // mark ends at the failed read past the file.
  for (uint64_t i = last;; ++i) {
    uint8_t c[4];
    if (i < symoffset || !elf.read(chains_at + (i - symoffset) * 4, c, 4)) return false;
    if (get(c, 4) & 1) {
      *count = i + 1;
      return true;
    }
  }
}

// The way a loader finds symbols, for libraries without section headers: program headers lead to
// the dynamic section, whose entries give the addresses of the tables. It records no symbol count,
// so that has to come from a hash table.
bool find_by_dynamic(const ElfFile& elf, const Layout& L, const uint8_t* hdr, SymbolTable* out) {
  const uint64_t phoff = get(hdr + L.phoff_at, L.word);
  const uint64_t phnum = get(hdr + L.phnum_at, 2);
  if (phnum == 0 || get(hdr + L.phentsize_at, 2) != L.phdr_size) return false;
  std::vector<uint8_t> ph;
  if (!elf.bytes(phoff, phnum * L.phdr_size, &ph)) return false;
  std::vector<Segment> loads;
  uint64_t dyn_off = 0, dyn_size = 0;
  bool has_dynamic = false;
  for (uint64_t i = 0; i < phnum; ++i) {
    const uint8_t* p = ph.data() + i * L.phdr_size;
    uint32_t type = static_cast<uint32_t>(get(p, 4));
    // The two classes order these fields differently: the 64-bit entry has its flags right after
    // the type, which moves the offset to byte 8.
    uint64_t offset = L.is64 ? get(p + 8, 8) : get(p + 4, 4);
    uint64_t vaddr = L.is64 ? get(p + 16, 8) : get(p + 8, 4);
    uint64_t filesz = L.is64 ? get(p + 32, 8) : get(p + 16, 4);
    if (type == kPtLoad) loads.push_back({vaddr, offset, filesz});
    if (type == kPtDynamic) {
      has_dynamic = true;
      dyn_off = offset;
      dyn_size = filesz;
    }
  }
  if (!has_dynamic) return false;
  std::vector<uint8_t> dyn;
  if (!elf.bytes(dyn_off, dyn_size, &dyn)) return false;
  uint64_t symtab = 0, strtab = 0, strsz = 0, hash = 0, gnu_hash = 0;
  bool have_symtab = false, have_strtab = false, have_hash = false, have_gnu = false;
  // Entries may come in any order, so values are only collected here and translated after the
  // loop. The condition drops a partial entry at the end.
  for (uint64_t at = 0; at + L.dyn_size <= dyn.size(); at += L.dyn_size) {
    int64_t tag =
        L.is64 ? static_cast<int64_t>(get(dyn.data() + at, 8)) : static_cast<int32_t>(get(dyn.data() + at, 4));
    uint64_t value = get(dyn.data() + at + L.word, L.word);
    if (tag == kDtNull) break;
    if (tag == kDtSymtab) symtab = value, have_symtab = true;
    if (tag == kDtStrtab) strtab = value, have_strtab = true;
    if (tag == kDtStrsz) strsz = value;
    if (tag == kDtHash) hash = value, have_hash = true;
    if (tag == kDtGnuHash) gnu_hash = value, have_gnu = true;
  }
  if (!have_symtab || !have_strtab || (!have_hash && !have_gnu)) return false;
  if (!to_file_offset(loads, symtab, &out->offset) || !to_file_offset(loads, strtab, &out->strings)) return false;
  out->strings_size = strsz;
  uint64_t at = 0;
  // The second word of a SysV hash table is its chain count, which equals the number of symbols.
  // It is preferred because the GNU table has no such field and must be walked.
  if (have_hash) {
    uint8_t h[8];
    if (!to_file_offset(loads, hash, &at) || !elf.read(at, h, sizeof h)) return false;
    out->count = get(h + 4, 4);
    return true;
  }
  return to_file_offset(loads, gnu_hash, &at) && gnu_hash_count(elf, L, at, &out->count);
}

// Tests run from general to specific, so reason names the first thing that doesn't fit.
// Entry_count says how many of kEntryPoints must be defined.
bool check_elf(FILE* f, bool want64, uint16_t want_machine, int entry_count, std::string* reason) {
  ElfFile elf(f);
  uint8_t hdr[64] = {};
  // 52 bytes is the whole 32-bit header and enough to tell class, byte order and machine, which
  // sit at the same positions in both classes. The 64-bit header is read in full further down.
  if (!elf.read(0, hdr, 52) || std::memcmp(hdr,
                                           "\x7f"
                                           "ELF",
                                           4) != 0) {
    *reason = "not an ELF file";
    return false;
  }
  const char* wanted = want64 ? "not a 64-bit ARM (AArch64) library" : "not a 32-bit ARM library";
  // Byte 4 is the class (1 for 32-bit, 2 for 64-bit) and byte 5 the byte order, where 1 is
  // little-endian, the only order get() decodes.
  if (hdr[4] != (want64 ? 2 : 1) || hdr[5] != 1 || get(hdr + 18, 2) != want_machine) {
    *reason = wanted;
    return false;
  }
  if (want64 && !elf.read(0, hdr, 64)) {
    *reason = "a damaged ELF file";
    return false;
  }
  if (get(hdr + 16, 2) != kElfTypeShared) {
    *reason = "not a shared library";
    return false;
  }
  const Layout& L = want64 ? kLayout64 : kLayout32;
  SymbolTable syms;
  if (!find_by_sections(elf, L, hdr, &syms) && !find_by_dynamic(elf, L, hdr, &syms)) {
    *reason = "no readable dynamic symbol table";
    return false;
  }
  std::vector<uint8_t> table, strings;
  // The count is bounded first so that the multiplication after it can't overflow.
  if (syms.count > elf.size() / L.sym_size || !elf.bytes(syms.offset, syms.count * L.sym_size, &table) ||
      !elf.bytes(syms.strings, syms.strings_size, &strings)) {
    *reason = "a damaged ELF file";
    return false;
  }
  std::set<std::string> defined;
  for (uint64_t i = 0; i < syms.count; ++i) {
    const uint8_t* s = table.data() + i * L.sym_size;
    uint64_t name = get(s, 4);
    uint64_t shndx = get(s + (want64 ? 6 : 14), 2);
    // Section index 0 marks a symbol that the library imports; a mere reference to an entry point
    // must not count as defining it.
    if (shndx == 0 || name >= strings.size()) continue;
    const char* text = reinterpret_cast<const char*>(strings.data()) + name;
    size_t n = strnlen(text, strings.size() - name);
    if (n == strings.size() - name) continue;  // runs off the table
    defined.insert(std::string(text, n));
  }
  for (int i = 0; i < entry_count; ++i) {
    if (defined.count(kEntryPoints[i]) == 0) {
      *reason = std::string("the game's entry point ") + kEntryPoints[i] + " is missing";
      return false;
    }
  }
  return true;
}

bool open_zip(const char* path, ZipReader* zip, std::string* reason) {
  if (zip_open(zip, path) != 0) {
    *reason = "not a readable zip archive";
    return false;
  }
  return true;
}

}  // namespace

const char* game_file_role_name(GameFileRole role) {
  int i = static_cast<int>(role);
  return i >= 0 && i < kGameFileRoles ? kRoleNames[i] : "";
}

const char* game_file_digest(GameFileRole role) {
  // Loads on demand, so a caller needs no set-up. The returned pointer refers to g_digests and
  // holds only until the table is next replaced.
  if (!g_loaded) load_builtin();
  int i = static_cast<int>(role);
  return i >= 0 && i < kGameFileRoles ? g_digests[i].c_str() : "";
}

// Fills digests line by line, so after -1 the array may be partly filled; callers pass a scratch
// array and copy it on success.
int game_digests_parse(const char* text, std::string digests[kGameFileRoles], std::string* error) {
  bool seen[kGameFileRoles] = {};
  for (int i = 0; i < kGameFileRoles; ++i) digests[i].clear();
  std::string all = text != nullptr ? text : "";
  size_t pos = 0;
  int number = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    std::string line = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? all.size() : nl + 1;
    ++number;
    // Accepts files with CRLF line ends; otherwise the CR would become part of the role or digest.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t end = line.find_first_of(" \t", start);
    std::string role = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string value;
    if (end != std::string::npos) {
      size_t v = line.find_first_not_of(" \t", end);
      if (v != std::string::npos) {
        size_t ve = line.find_first_of(" \t", v);
        value = line.substr(v, ve == std::string::npos ? std::string::npos : ve - v);
        if (ve != std::string::npos && line.find_first_not_of(" \t", ve) != std::string::npos) {
          *error = "line " + std::to_string(number) + ": more than a role and a digest";
          return -1;
        }
      }
    }
    int index = -1;
    for (int i = 0; i < kGameFileRoles; ++i)
      if (role == kRoleNames[i]) index = i;
    if (index < 0) {
      *error = "line " + std::to_string(number) + ": unknown role " + role;
      return -1;
    }
    // A separate flag is needed because a role listed without a digest leaves an empty string,
    // just like one not listed.
    if (seen[index]) {
      *error = "line " + std::to_string(number) + ": " + role + " given twice";
      return -1;
    }
    if (!value.empty() && !is_hex_digest(value)) {
      *error =
          "line " + std::to_string(number) + ": the digest of " + role + " is not 64 lower-case hexadecimal digits";
      return -1;
    }
    seen[index] = true;
    digests[index] = value;
  }
  return 0;
}

const char* game_digests_builtin_text() { return kBuiltin; }

void game_digests_refresh() {
#if TRX_TEST_HOOKS
  const char* file = std::getenv("TRX_TEST_DIGESTS");
  // An empty variable counts as unset. Unless a test has set its own table, the built-in one is
  // reloaded, which drops what an earlier call read from a file.
  if (file == nullptr || *file == '\0') {
    if (!g_replaced) load_builtin();
    return;
  }
  FILE* f = open_regular_file(file);
  std::string text;
  if (f != nullptr) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1 << 20)) text.append(buf, n);
    std::fclose(f);
  }
  // This text stands when the file could not be opened; a failed parse overwrites it with the
  // faulty line.
  std::string error = "cannot read the file";
  std::string parsed[kGameFileRoles];
  if (f == nullptr || game_digests_parse(text.c_str(), parsed, &error) != 0) {
    SDL_Log("import: TRX_TEST_DIGESTS %s: %s; the built-in table is used", file, error.c_str());
    load_builtin();
    return;
  }
  for (int i = 0; i < kGameFileRoles; ++i) g_digests[i] = parsed[i];
  g_loaded = true;
#else
  log_test_hook_ignored("TRX_TEST_DIGESTS");
  if (!g_loaded) load_builtin();
#endif
}

#if TRX_TEST_HOOKS
int game_digests_set_text(const char* text) {
  if (text == nullptr) {
    g_replaced = false;
    load_builtin();
    return 0;
  }
  std::string error;
  std::string parsed[kGameFileRoles];
  if (game_digests_parse(text, parsed, &error) != 0) return -1;
  for (int i = 0; i < kGameFileRoles; ++i) g_digests[i] = parsed[i];
  g_loaded = true;
  g_replaced = true;
  return 0;
}
#endif

bool game_package_check(GameFileRole role, const char* path, std::string* reason) {
  // Stays null for roles that need no particular entry; for those, being a readable zip is enough.
  const char* needed = nullptr;
  switch (role) {
    case GameFileRole::kSplitArm64:
      needed = "lib/arm64-v8a/libgamecore.so";
      break;
    case GameFileRole::kSplitAssetPack:
      needed = "assets/main.obb";
      break;
    case GameFileRole::kApk113:
      needed = "lib/armeabi/libgamecore.so";
      break;
    default:
      break;
  }
  ZipReader zip;
  if (!open_zip(path, &zip, reason)) return false;
  bool ok = needed == nullptr || zip_find(&zip, needed) >= 0;
  // Closed before the result is looked at, so both outcomes release the archive.
  zip_close(&zip);
  if (!ok) *reason = std::string("holds no ") + needed;
  return ok;
}

bool game_library_check(GameFileRole role, const char* path, std::string* reason) {
  FILE* f = open_regular_file(path);
  if (f == nullptr) {
    *reason = std::string("cannot be read (") + std::strerror(errno) + ")";
    return false;
  }
  bool ok = role == GameFileRole::kLibrary113 ? check_elf(f, false, kMachineArm, 6, reason)
                                              : check_elf(f, true, kMachineAarch64, 4, reason);
  std::fclose(f);
  return ok;
}

bool game_data_file_check(const char* path, std::string* reason) {
  ZipReader zip;
  if (!open_zip(path, &zip, reason)) return false;
  zip_close(&zip);
  return true;
}
