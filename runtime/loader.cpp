/*
 * Loads a 64-bit AArch64 ELF library into one block of host memory and connects its imports to
 * host functions. A load checks the headers against the file, maps the block, copies the segments,
 * applies the relocations and describes the result in guest_image, from which symbol lookup and
 * the initialiser run then work. One image is held at a time: a load begins by releasing the block
 * of the previous one, and the image generation rises when a block comes or goes. Initialisers do
 * not run during the load, so the caller starts them with guest_run_init_array afterwards.
 */
#include "runtime/loader.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_data_imports.h"
#include "runtime/guest_named.h"
#include "runtime/image.h"
#include "runtime/leak_check.h"
#include "runtime/log.h"

namespace {

// The image size is rounded up to a multiple of this.
constexpr uint64_t kImageAlign = 0x10000;
// A file this large is no game library; it is not read into memory.
constexpr uint64_t kMaxFileSize = 1ull << 30;

// Values of the ELF format, compared with what the file holds.
constexpr uint8_t kClass64 = 2, kLittleEndian = 1;
constexpr uint16_t kMachineAArch64 = 183;
constexpr uint32_t kPtLoad = 1, kPtDynamic = 2;
constexpr uint32_t kShtDynsym = 11;
constexpr int64_t kDtNull = 0, kDtPltRelSz = 2, kDtStrTab = 5, kDtSymTab = 6, kDtRela = 7, kDtRelaSz = 8,
                  kDtJmpRel = 23, kDtInitArray = 25, kDtInitArraySz = 27;
constexpr uint32_t kRelAbs64 = 257, kRelGlobDat = 1025, kRelJumpSlot = 1026, kRelRelative = 1027;
// The two share one byte of a symbol: the type is the low four bits, the binding the high four.
// kStbWeak is already in its shifted place, so it is compared with info & 0xF0.
constexpr uint8_t kSttObject = 1, kStbWeak = 0x20;

// Record sizes in the file. Tables are walked with these and not with sizeof, because the structs
// here are laid out differently.
constexpr uint64_t kEhdrSize = 64, kPhdrSize = 56, kShdrSize = 64, kDynSize = 16, kRelaSize = 24, kSymSize = 24;

// Copies instead of casting the pointer, because offsets from the file need not be aligned for T.
// The bytes are taken in the host's order.
template <typename T>
T load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// [off, off + n) lies inside [0, limit), without overflow.
bool in_range(uint64_t off, uint64_t n, uint64_t limit) { return off <= limit && n <= limit - off; }

// The fields of a symbol that the loader uses. Section index 0 marks an import; otherwise value is
// an offset from the image base.
struct Sym {
  uint32_t name;
  uint8_t info;
  uint16_t shndx;
  uint64_t value;
};

// Byte 5 and the size field at offset 16 are skipped.
Sym read_sym(const uint8_t* p) { return {load<uint32_t>(p), p[4], load<uint16_t>(p + 6), load<uint64_t>(p + 8)}; }

// A NUL-terminated string at image offset `table + index`, or null when it
// does not end inside the block.
const char* image_string(const uint8_t* base, uint64_t size, uint64_t table, uint64_t index) {
  // The first test keeps the subtraction in the second from wrapping, so a huge index is refused
  // instead of overflowing the sum.
  if (table >= size || index >= size - table) return nullptr;
  const char* s = reinterpret_cast<const char*>(base + table + index);
  return std::memchr(s, 0, size - table - index) != nullptr ? s : nullptr;
}

// What the headers say, checked against the file before any memory is committed.
struct Layout {
  uint64_t size = 0;
  // Program headers are found by file offset. The tables below are offsets into the image.
  uint64_t phoff = 0, phnum = 0;
  bool has_dynamic = false;
  // A table whose tag is missing stays at offset 0 with length 0, which later steps treat as
  // empty.
  uint64_t strtab = 0, symtab = 0, rela = 0, relasz = 0, jmprel = 0, pltrelsz = 0, init_array = 0, init_arraysz = 0;
  // Kept apart from symtab: the dynamic table gives no symbol count, while the section header
  // gives the size in bytes.
  bool has_dynsym = false;
  uint64_t dynsym = 0, dynsym_count = 0;
};

// The block the loader mapped for the current image, released by the next load.
uint8_t* g_loaded_block = nullptr;
// Held here and not taken from guest_image, so a release unmaps exactly what was mapped even if
// guest_image has changed since.
uint64_t g_loaded_size = 0;

// The identification bytes and the machine, checked before anything else of
// the file is read: a 64-bit little-endian AArch64 ELF.
bool is_aarch64_elf(const uint8_t* file, size_t len, const char* name) {
  static const uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  // 20 bytes are the least that hold the machine field, which is read at offset 18 below.
  if (len < 20 || std::memcmp(file, kMagic, 4) != 0) {
    log_printf("%s: not an AArch64 ELF\n", name);
    return false;
  }
  if (file[4] != kClass64) {
    log_printf("%s: not an AArch64 ELF: class %u is not 64-bit\n", name, file[4]);
    return false;
  }
  if (file[5] != kLittleEndian) {
    log_printf("%s: not an AArch64 ELF: byte order %u is not little-endian\n", name, file[5]);
    return false;
  }
  if (load<uint16_t>(file + 18) != kMachineAArch64) {
    log_printf("%s: not an AArch64 ELF\n", name);
    return false;
  }
  return true;
}

// Returns false in each case, so a check can log and leave in one statement.
bool malformed(const char* name, const char* what) {
  log_printf("%s: malformed ELF: %s\n", name, what);
  return false;
}

// The segments are read first because they give the image size, against which the dynamic and
// section tables are then checked. On false, `out` may be partly filled and must not be used.
bool read_layout(const uint8_t* file, uint64_t len, const char* name, Layout& out) {
  if (len < kEhdrSize) return malformed(name, "header cut short");
  out.phoff = load<uint64_t>(file + 32);
  out.phnum = load<uint16_t>(file + 56);
  uint64_t shoff = load<uint64_t>(file + 40);
  uint64_t shnum = load<uint16_t>(file + 60);
  // The count comes from a 16-bit field, so the product cannot overflow.
  if (!in_range(out.phoff, out.phnum * kPhdrSize, len)) return malformed(name, "program headers outside the file");

  // Size of the image and where the dynamic array is.
  uint64_t end = 0, dyn_off = 0;
  for (uint64_t i = 0; i < out.phnum; ++i) {
    const uint8_t* ph = file + out.phoff + i * kPhdrSize;
    uint32_t type = load<uint32_t>(ph);
    uint64_t offset = load<uint64_t>(ph + 8), vaddr = load<uint64_t>(ph + 16);
    uint64_t filesz = load<uint64_t>(ph + 32), memsz = load<uint64_t>(ph + 40);
    if (type == kPtLoad) {
      // The load copies filesz bytes but the image size is taken from memsz, so this keeps the
      // copy inside the block.
      if (filesz > memsz) return malformed(name, "segment larger in the file than in memory");
      if (!in_range(offset, filesz, len)) return malformed(name, "segment outside the file");
      // Also keeps the sum below and the rounding of the size from overflowing.
      if (!in_range(vaddr, memsz, kGuestImageMaxSize)) return malformed(name, "segment beyond the largest image");
      if (vaddr + memsz > end) end = vaddr + memsz;
    } else if (type == kPtDynamic) {
      out.has_dynamic = true;
      // The file offset and not the address is kept, as the table is read before any image exists.
      dyn_off = offset;
    }
  }
  if (end == 0) return malformed(name, "no loadable segment");
  // Rounds up to the alignment: an end of 0x12345 gives 0x20000, and an end of 0x20000 stays.
  out.size = (end + kImageAlign - 1) & ~(kImageAlign - 1);

  if (out.has_dynamic) {
    for (uint64_t at = dyn_off;; at += kDynSize) {
      // Checked for each record, so a table without a closing null tag ends as an error at the end
      // of the file.
      if (!in_range(at, kDynSize, len)) return malformed(name, "dynamic table outside the file");
      int64_t tag = load<int64_t>(file + at);
      uint64_t value = load<uint64_t>(file + at + 8);
      if (tag == kDtNull) break;
      switch (tag) {
        case kDtPltRelSz:
          out.pltrelsz = value;
          break;
        case kDtStrTab:
          out.strtab = value;
          break;
        case kDtSymTab:
          out.symtab = value;
          break;
        case kDtRela:
          out.rela = value;
          break;
        case kDtRelaSz:
          out.relasz = value;
          break;
        case kDtJmpRel:
          out.jmprel = value;
          break;
        case kDtInitArray:
          out.init_array = value;
          break;
        case kDtInitArraySz:
          out.init_arraysz = value;
          break;
        default:
          break;
      }
    }
    // Only the start is checked here. Each name and symbol record is checked when it is used.
    if (out.strtab >= out.size) return malformed(name, "string table outside the image");
    if (out.symtab >= out.size) return malformed(name, "symbol table outside the image");
    if (!in_range(out.rela, out.relasz, out.size)) return malformed(name, "relocation table outside the image");
    if (!in_range(out.jmprel, out.pltrelsz, out.size)) return malformed(name, "PLT relocation table outside the image");
    if (!in_range(out.init_array, out.init_arraysz, out.size))
      return malformed(name, "initialiser array outside the image");
  }

  // A file without section headers still loads. It has no dynsym then, and guest_symbol_lookup
  // finds nothing.
  if (shnum > 0) {
    if (!in_range(shoff, shnum * kShdrSize, len)) return malformed(name, "section headers outside the file");
    for (uint64_t i = 0; i < shnum; ++i) {
      const uint8_t* sh = file + shoff + i * kShdrSize;
      if (load<uint32_t>(sh + 4) != kShtDynsym) continue;
      uint64_t addr = load<uint64_t>(sh + 16), bytes = load<uint64_t>(sh + 32);
      if (!in_range(addr, bytes, out.size)) return malformed(name, "dynamic symbol table outside the image");
      out.has_dynsym = true;
      out.dynsym = addr;
      // An incomplete last record is dropped: 50 bytes count as two symbols.
      out.dynsym_count = bytes / kSymSize;
    }
  }
  return true;
}

// Applies one RELA table; returns the number of relocations left unresolved.
int relocate(uint8_t* base, uint64_t size, const Layout& lay, uint64_t table, uint64_t bytes) {
  int unresolved = 0;
  const uint64_t records = bytes / kRelaSize;
  for (uint64_t i = 0; i < records; ++i) {
    // The records live in the block, which earlier relocations may have written.
    const uint8_t* rec = base + table + i * kRelaSize;
    uint64_t r_offset = load<uint64_t>(rec), r_info = load<uint64_t>(rec + 8);
    uint64_t addend = load<uint64_t>(rec + 16);
    // The low half is the type and the high half the symbol: 0x0000000500000401 is type 1025 for
    // symbol 5.
    uint32_t type = static_cast<uint32_t>(r_info);
    uint32_t sym_index = static_cast<uint32_t>(r_info >> 32);
    if (type != kRelRelative && type != kRelAbs64 && type != kRelGlobDat && type != kRelJumpSlot) {
      log_printf("unhandled relocation type %u\n", type);
      // Counts the failure and goes on, so one load logs all the relocations it cannot apply.
      ++unresolved;
      continue;
    }
    // Each supported type writes eight bytes, so the whole slot must fit.
    if (!in_range(r_offset, 8, size)) {
      log_printf("relocation target +%#llx outside the image\n", static_cast<unsigned long long>(r_offset));
      ++unresolved;
      continue;
    }
    uint64_t value;
    if (type == kRelRelative) {
      // Needs no symbol: the addend is the target's offset in the image. A negative addend works
      // too, as unsigned addition wraps.
      value = reinterpret_cast<uint64_t>(base) + addend;
      std::memcpy(base + r_offset, &value, 8);
      continue;
    }
    if (!in_range(lay.symtab + uint64_t{sym_index} * kSymSize, kSymSize, size)) {
      log_printf("relocation symbol %u outside the image\n", sym_index);
      ++unresolved;
      continue;
    }
    Sym sym = read_sym(base + lay.symtab + uint64_t{sym_index} * kSymSize);
    // A symbol the image defines itself is used directly, without asking the host shims.
    if (sym.shndx != 0) {
      value = reinterpret_cast<uint64_t>(base) + sym.value + addend;
    } else {
      const char* name = image_string(base, size, lay.strtab, sym.name);
      if (name == nullptr) {
        log_printf("relocation symbol %u has its name outside the image\n", sym_index);
        ++unresolved;
        continue;
      }
      uint64_t answer = guest_import_resolve(name, (sym.info & 0xF) == kSttObject);
      if (answer == 0) {
        // A weak import may stay unresolved: its slot keeps the bytes copied from the file and the
        // load does not fail.
        if ((sym.info & 0xF0) != kStbWeak) {
          log_printf("unresolved import %s\n", name);
          ++unresolved;
        }
        continue;
      }
      value = answer + addend;
    }
    std::memcpy(base + r_offset, &value, 8);
  }
  return unresolved;
}

// Stops at the count or at a row with a null name, whichever comes first, and returns the first
// match.
const GuestShimEntry* find_shim(const GuestShimEntry* table, uint64_t count, const char* name) {
  for (uint64_t i = 0; i < count && table[i].name != nullptr; ++i)
    if (std::strcmp(table[i].name, name) == 0) return &table[i];
  return nullptr;
}

}  // namespace

int guest_load_elf(const char* path) {
  // Released before the file is read, so a failed load leaves no earlier image in use.
  guest_image_release();
  std::FILE* f = std::fopen(path, "rb");
  std::vector<uint8_t> file;
  bool ok = f != nullptr && std::fseek(f, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(f) : -1;
  // The size is checked before the buffer is made, and the position goes back to the start for the
  // read.
  ok = ok && length >= 0 && static_cast<uint64_t>(length) <= kMaxFileSize && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    file.resize(static_cast<size_t>(length));
    ok = std::fread(file.data(), 1, file.size(), f) == file.size();
  }
  if (f != nullptr) std::fclose(f);
  if (!ok) {
    log_printf("cannot read %s\n", path);
    return -1;
  }
  return guest_load_elf_bytes(file.data(), file.size(), path);
}

int guest_load_elf_bytes(const uint8_t* file, size_t len, const char* name) {
  // Does nothing when guest_load_elf has already released the image. It matters to callers that
  // pass the bytes themselves.
  guest_image_release();
  if (!is_aarch64_elf(file, len, name)) return -1;
  Layout lay;
  if (!read_layout(file, len, name, lay)) return -1;

  // Fresh anonymous memory is zero, which gives each segment its zeroed tail: the bytes between
  // filesz and memsz are never copied. The block gets no execute permission.
  void* block = mmap(nullptr, lay.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) guest_fatal("VirtualAlloc image");
  auto* base = static_cast<uint8_t*>(block);
#if TRX_LEAK_CHECK
  // The game's globals live in the image: blocks only they point at are
  // held, not lost.
  __lsan_register_root_region(block, lay.size);
#endif
  g_loaded_block = base;
  g_loaded_size = lay.size;
  guest_image = GuestImage{};
  guest_image.base = base;
  ++guest_image_generation;
  guest_image.size = lay.size;

  for (uint64_t i = 0; i < lay.phnum; ++i) {
    const uint8_t* ph = file + lay.phoff + i * kPhdrSize;
    if (load<uint32_t>(ph) != kPtLoad) continue;
    uint64_t offset = load<uint64_t>(ph + 8), vaddr = load<uint64_t>(ph + 16), filesz = load<uint64_t>(ph + 32);
    // Both ranges were checked in read_layout, so nothing is tested again here.
    std::memcpy(base + vaddr, file + offset, filesz);
  }

  int unresolved = 0;
  if (lay.has_dynamic) {
    // The relocation records, symbols and names are read from the block, so the segments must
    // already be copied.
    unresolved += relocate(base, lay.size, lay, lay.rela, lay.relasz);
    unresolved += relocate(base, lay.size, lay, lay.jmprel, lay.pltrelsz);
  }
  if (lay.has_dynsym) {
    guest_image.dynsym = base + lay.dynsym;
    guest_image.dynsym_count = lay.dynsym_count;
  }
  guest_image.dynstr = reinterpret_cast<const char*>(base + lay.strtab);
  guest_image.init_array = lay.init_array;
  guest_image.init_array_size = lay.init_arraysz;

  log_printf("image %s at %#llx, %#llx bytes, %d unresolved\n", name,
             static_cast<unsigned long long>(guest_image_base()), static_cast<unsigned long long>(lay.size),
             unresolved);
  // Happens even with unresolved imports, because the image stays loaded then. guest_image_release
  // undoes it.
  guest_named_place(guest_named_functions, guest_named_function_count);
  // -1 here does not unload anything: the image and its log line are there, unlike after a failed
  // header check.
  return unresolved == 0 ? 0 : -1;
}

// Searches the symbols one by one and returns the guest address of the first defined match, or 0.
uint64_t guest_symbol_lookup(const char* name) {
  const uint8_t* base = guest_image.base;
  const uint64_t size = guest_image.size;
  const auto* symtab = guest_image.dynsym;
  const auto* strtab = reinterpret_cast<const uint8_t*>(guest_image.dynstr);
  // Both tables are inside the block; anything else is no table of this image.
  if (base == nullptr || symtab == nullptr || symtab < base || strtab < base) return 0;
  uint64_t sym_off = static_cast<uint64_t>(symtab - base), str_off = static_cast<uint64_t>(strtab - base);
  if (sym_off >= size) return 0;
  uint64_t count = guest_image.dynsym_count;
  // Cuts the count to the whole records that fit between the table and the end of the block.
  if (count > (size - sym_off) / kSymSize) count = (size - sym_off) / kSymSize;
  for (uint64_t i = 0; i < count; ++i) {
    Sym sym = read_sym(symtab + i * kSymSize);
    // Imports carry a name but no address in this image.
    if (sym.shndx == 0) continue;
    const char* s = image_string(base, size, str_off, sym.name);
    if (s != nullptr && std::strcmp(s, name) == 0) return guest_image_base() + sym.value;
  }
  return 0;
}

// Must follow a load, as the entries are addresses that relocation filled in.
void guest_run_init_array(GuestContext* ctx) {
  const uint64_t bytes = guest_image.init_array_size;
  if (bytes < 8) return;
  if (!in_range(guest_image.init_array, bytes, guest_image.size)) {
    log_printf("initialiser array +%#llx outside the image\n", static_cast<unsigned long long>(guest_image.init_array));
    return;
  }
  for (uint64_t i = 0; i < bytes / 8; ++i) {
    uint64_t entry = guest_read<uint64_t>(guest_image_addr(guest_image.init_array + 8 * i));
    // Zero and all ones mark entries that hold no function.
    if (entry == 0 || entry == ~uint64_t{0}) continue;
    // The link register is put back after each initialiser, so the caller's return address
    // survives the run.
    uint64_t saved_lr = ctx->x[30];
    guest_call_indirect(ctx, entry);
    ctx->x[30] = saved_lr;
  }
}

uint64_t guest_import_resolve(const char* full_name, bool is_object) {
  char name[128];
  size_t n = 0;
  // Stops at '@', which drops a version suffix: "fopen@LIBC" is looked up as "fopen". Names are
  // cut to 127 characters.
  while (n < sizeof name - 1 && full_name[n] != '\0' && full_name[n] != '@') {
    name[n] = full_name[n];
    ++n;
  }
  name[n] = '\0';

  // Data imports need an address to read from, so a thunk would be no use: an unknown one gives 0
  // and the relocation decides whether that counts as a failure.
  if (is_object) {
    if (std::strcmp(name, "__sF") == 0) return guest_addr(guest_stdio_area);
    if (const void* iid = sl_iid_data(name)) return guest_addr(iid);
    log_printf("no host data for %s\n", name);
    return 0;
  }
  struct Table {
    const GuestShimEntry* rows;
    uint64_t count;
  };
  // Searched in this order, so a name found in an earlier table hides the same name in a later
  // one.
  const Table tables[] = {{libc_shim_table, libc_shim_table_count},
                          {gles_shim_table, gles_shim_table_count},
                          {sl_shim_table, sl_shim_table_count}};
  for (const Table& t : tables)
    if (const GuestShimEntry* e = find_shim(t.rows, t.count, name)) return guest_thunk_for(e->fn, e->name);
  log_printf("no shim for import %s\n", name);
  // A missing function does not fail the load. The program stops only if the guest calls it.
  return guest_thunk_for(guest_missing_import, "missing_import");
}

void guest_missing_import(GuestContext*, uint64_t) { guest_fatal("call to an import with no shim"); }

void guest_image_release() {
  if (g_loaded_block == nullptr) return;
  // Must come before the block is unmapped, while the image is still in place.
  guest_named_unplace(guest_named_functions, guest_named_function_count);
#if TRX_LEAK_CHECK
  __lsan_unregister_root_region(g_loaded_block, g_loaded_size);
#endif
  munmap(g_loaded_block, g_loaded_size);
  // guest_image is cleared only if it still describes this block, so one set up elsewhere is left
  // alone.
  if (guest_image.base == g_loaded_block) guest_image = GuestImage{};
  ++guest_image_generation;
  // Clearing the pointer makes a second release return at once instead of unmapping twice.
  g_loaded_block = nullptr;
  g_loaded_size = 0;
}
