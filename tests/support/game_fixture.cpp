/*
 * Supplies the fixture libraries' build-time paths, whole-file reading, an image loaded for one
 * scope, and lookups in a 64-bit ELF file held in memory. The lookups build on one another: a
 * dynamic tag leads through the program headers to a table's image offset, which file_offset turns
 * into a position in the bytes. A lookup that finds nothing prints a message and aborts, so its
 * callers need no error check.
 */
#include "support/game_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/loader.h"

const char* game_fixture_path() {
#ifdef TRX_GAME_FIXTURE
  return TRX_GAME_FIXTURE;
#else
  return nullptr;
#endif
}

const char* game_fixture_nosections_path() {
#ifdef TRX_GAME_FIXTURE_NOSECTIONS
  return TRX_GAME_FIXTURE_NOSECTIONS;
#else
  return nullptr;
#endif
}

const char* game_fixture_library_path() {
#ifdef TRX_GAME_LIBRARY_FIXTURE
  return TRX_GAME_LIBRARY_FIXTURE;
#else
  return nullptr;
#endif
}

const char* game_fixture_named_path() {
#ifdef TRX_NAMED_GAME_FIXTURE
  return TRX_NAMED_GAME_FIXTURE;
#else
  return nullptr;
#endif
}

std::vector<uint8_t> read_file_bytes(const char* path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) std::abort();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

LoadedImage::LoadedImage(const std::vector<uint8_t>& bytes, const char* name)
    : result_(guest_load_elf_bytes(bytes.data(), bytes.size(), name)) {}
LoadedImage::LoadedImage(const char* path) : result_(guest_load_elf(path)) {}
// Runs whatever result() says, and names no image: the release acts on the loader's own state.
LoadedImage::~LoadedImage() { guest_image_release(); }

namespace {
[[noreturn]] void fail(const char* what, const std::string& name = "") {
  std::fprintf(stderr, "ElfBytes: %s %s\n", what, name.c_str());
  std::abort();
}
}  // namespace

int ElfBytes::first_phdr(uint32_t type) const {
  for (int i = 0; i < phnum(); ++i)
    if (get<uint32_t>(phdr(i)) == type) return i;
  fail("no program header of the type");
}

int ElfBytes::last_phdr(uint32_t type) const {
  for (int i = phnum() - 1; i >= 0; --i)
    if (get<uint32_t>(phdr(i)) == type) return i;
  fail("no program header of the type");
}

uint64_t ElfBytes::file_offset(uint64_t vaddr) const {
  for (int i = 0; i < phnum(); ++i) {
    uint64_t p = phdr(i);
    // Type 1 is PT_LOAD. The bound below is the size in the file, so a segment's zero-filled tail
    // is refused: with address 0x10000, file offset 0x2000 and file size 0x500, 0x10010 gives
    // 0x2010 and 0x10500 aborts.
    if (get<uint32_t>(p) != 1) continue;
    uint64_t va = get<uint64_t>(p + 16), filesz = get<uint64_t>(p + 32);
    if (vaddr >= va && vaddr < va + filesz) return get<uint64_t>(p + 8) + (vaddr - va);
  }
  fail("image offset not in the file");
}

uint64_t ElfBytes::dynamic_entry(int64_t tag) const {
  for (uint64_t at = get<uint64_t>(phdr(first_phdr(2)) + 8);; at += 16) {
    int64_t t = get<int64_t>(at);
    // Tested before the terminator, so asking for tag 0 gives the terminator's own offset.
    if (t == tag) return at;
    if (t == 0) fail("no dynamic entry");
  }
}

uint32_t ElfBytes::symbol_index(const std::string& name) const {
  // Tags 6 and 5 are DT_SYMTAB and DT_STRTAB. Symbol 0 is ELF's reserved null entry, hence the
  // start at 1.
  uint64_t symtab = file_offset(dynamic_value(6)), strtab = file_offset(dynamic_value(5));
  // The string table follows the symbol table in files of this linker.
  for (uint32_t i = 1; symtab + 24ull * i < strtab; ++i) {
    uint64_t at = strtab + get<uint32_t>(symtab + 24ull * i);
    if (at >= bytes.size()) continue;  // an edited name
    if (name == std::string(reinterpret_cast<const char*>(bytes.data() + at),
                            strnlen(reinterpret_cast<const char*>(bytes.data() + at), bytes.size() - at)))
      return i;
  }
  fail("no dynamic symbol", name);
}

uint64_t ElfBytes::relocation(uint32_t type, const std::string& symbol_name) const {
  // Address and byte-size tags: DT_RELA with DT_RELASZ, then DT_JMPREL with DT_PLTRELSZ. A table
  // is looked up only when reached, and its tags must then exist.
  const std::pair<int64_t, int64_t> tables[] = {{7, 8}, {23, 2}};
  for (auto [where, size] : tables) {
    uint64_t at = file_offset(dynamic_value(where)), n = dynamic_value(size) / 24;
    for (uint64_t i = 0; i < n; ++i) {
      // The low half of info is the type and the high half the symbol: 0x0000000500000401 is type
      // 0x401 against symbol 5.
      uint64_t rec = at + 24 * i, info = get<uint64_t>(rec + 8);
      if (static_cast<uint32_t>(info) != type) continue;
      if (symbol_name.empty() || static_cast<uint32_t>(info >> 32) == symbol_index(symbol_name)) return rec;
    }
  }
  fail("no relocation against", symbol_name);
}
