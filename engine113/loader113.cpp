/*
 * Loads one 32-bit ARM ELF library from a path or a byte buffer into guest memory at
 * kGuestLibraryBase, binds its symbols and answers queries about it. Both entry points end in
 * load(), which runs check_file over the bytes before it writes to the guest, then copies the
 * segments and applies two relocation tables. The writing steps rely on those checks and do not
 * repeat them. Relocation binds symbols on demand through elf_resolve_symbol_113, to a library
 * address, host data or a stub. The state sits behind g_library, so the constructors, symbol
 * lookup, code test and hash are meaningful only after a successful load.
 */
#include "engine113/loader113.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine113/gles113.h"
#include "engine113/guest_memory.h"
#include "engine113/jit.h"
#include "engine113/libc113.h"
#include "engine113/log113.h"
#include "engine113/sl113.h"
#include "host/checksum.h"

namespace {

constexpr uint32_t kPtLoad = 1, kPtDynamic = 2;
constexpr uint32_t kPfExecute = 1;
constexpr uint32_t kPfWrite = 2;
constexpr uint32_t kShtDynsym = 11;
constexpr uint32_t kDtPltRelSz = 2, kDtInit = 12, kDtFini = 13, kDtRel = 17, kDtRelSz = 18, kDtJmpRel = 23,
                   kDtInitArray = 25, kDtInitArraySz = 27;
constexpr uint32_t kRArmAbs32 = 2, kRArmGlobDat = 21, kRArmJumpSlot = 22, kRArmRelative = 23;
constexpr uint32_t kEhdrSize = 52, kPhdrSize = 32, kShdrSize = 40, kSymSize = 16, kDynSize = 8, kRelSize = 8;
// The library lies below the guest heap: 0x10000000 + p_vaddr + p_memsz <= 0x20000000.
constexpr uint64_t kLibrarySpan = kGuestHeapBase - kGuestLibraryBase;

// Bytes are combined one at a time, so neither the alignment of p nor the byte order of the host
// matters. The bytes 28 00 (hex) give 40.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Library stores guest addresses in the same type, which are higher by kGuestLibraryBase. Subtract
// the base before passing such a range to in_image, as elf_apply_relocs_113 does.
struct Range {
  uint64_t start, end;  // library offsets, [start, end)
};

// One PT_LOAD header. The memsz - filesz bytes past the file content are zero-filled by load().
struct Segment {
  uint32_t offset, vaddr, filesz, memsz;
  bool executable, writable;
};

// What the checks found in the file, before anything is written.
struct Layout {
  std::vector<Segment> loads;  // program-header order
  std::vector<Range> image;    // the loaded segments, sorted and merged
  // These are offsets into the file, not addresses. The symbol and string tables come from the
  // section headers, the dynamic table from its program header.
  uint32_t symbols = 0, symbol_count = 0;
  uint32_t strings = 0, strings_size = 0;
  uint32_t dynamic = 0, dynamic_size = 0;
  // Taken from the dynamic table, where they are addresses; they are used unchanged as file
  // offsets for reading the entries.
  uint32_t rel = 0, rel_size = 0, plt = 0, plt_size = 0;
  // A library offset: the array is read from guest memory after relocation, not from the file.
  uint32_t init_array = 0, init_array_size = 0;
  uint32_t init_fini_entries = 0;  // DT_INIT and DT_FINI, logged and ignored
};

struct Library {
  std::string name;  // the path, for the log lines
  // Must not be resized or replaced after the load, since `symbols`, `strings` and the names given
  // to stubs point into its buffer.
  std::vector<uint8_t> file;
  const uint8_t* symbols = nullptr;  // the first Elf32_Sym, inside `file`
  uint32_t symbol_count = 0;
  const char* strings = nullptr;   // the dynamic string table, inside `file`
  std::vector<uint32_t> resolved;  // per symbol; 0: not bound yet
  Range code[kGuestLibraryCodeRanges113] = {};
  uint32_t code_count = 0;
  uint32_t init_array = 0, init_array_size = 0;
  std::string hash;
  // A deque because emplace_back leaves the existing strings where they are. Growing a vector
  // could move them and leave earlier stubs with dangling name pointers.
  std::deque<std::string> missing_names;  // the names of the stopping stubs
  // What the load gave to the rest of the engine, for the test reset.
  std::vector<Range> written;                       // guest addresses
  std::vector<Range> exec;                          // guest addresses
  uint32_t first_stub = UINT32_MAX, last_stub = 0;  // the stub numbers bound
};

// Set once a load has started writing; never freed outside the test reset
// (stubs keep pointers to the names in its file bytes).
Library* g_library = nullptr;

void log_malformed(const char* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_malformed(const char* name, const char* format, ...) {
  char what[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  log_printf_113("%s: malformed ELF: %s\n", name, what);
}

// The subtraction runs only once offset <= size is known, so it cannot wrap, and offset + length
// is never formed. For offset 90, length 20 and size 100 the second test is 20 <= 10, which fails.
// An empty range at the very end passes.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Whether [start, start + length) lies inside one merged loaded range.
bool in_image(const std::vector<Range>& image, uint64_t start, uint64_t length) {
  // Finds the first range that starts above `start`; since the ranges are sorted and disjoint,
  // only the one before it can hold the address. With [0, 0x1000) and [0x2000, 0x3000), four bytes
  // at 0x1FFE are tested against the first range and refused.
  auto after =
      std::upper_bound(image.begin(), image.end(), start, [](uint64_t v, const Range& r) { return v < r.start; });
  if (after == image.begin()) return false;
  const Range& r = *(after - 1);
  return start >= r.start && start + length <= r.end;
}

// The checks of one relocation table: inside the file, every word inside the
// loaded segments, every symbol inside the table.
bool check_relocs(const char* name, const std::vector<uint8_t>& file, const std::vector<Range>& image,
                  uint32_t symbol_count, uint32_t offset, uint32_t size, const char* label) {
  // An absent table leaves size at 0, and then its offset is not looked at.
  if (size == 0) return true;
  if (!inside(offset, size, file.size())) {
    log_malformed(name, "%s table outside the file", label);
    return false;
  }
  // Leftover bytes too few for a whole entry are ignored, by the same division that apply_relocs
  // uses.
  for (uint32_t i = 0; i < size / kRelSize; ++i) {
    const uint8_t* entry = file.data() + offset + uint64_t{i} * kRelSize;
    const uint32_t r_offset = u32(entry);
    // The upper 24 bits hold the symbol index and the low 8 the type: 0x516 is symbol 5, type
    // 0x16. The type is not tested here; apply_relocs stops on one it does not handle.
    const uint32_t symbol = u32(entry + 4) >> 8;
    if (!in_image(image, r_offset, 4)) {
      log_malformed(name, "%s entry %u: offset %#x outside the segments", label, i, r_offset);
      return false;
    }
    if (symbol >= symbol_count) {
      log_malformed(name, "%s entry %u: symbol %u outside the table (%u symbols)", label, i, symbol, symbol_count);
      return false;
    }
  }
  return true;
}

// Every check of the file, in 64-bit arithmetic; false with the line logged.
bool check_file(const char* name, const std::vector<uint8_t>& file, Layout* out) {
  const uint8_t* d = file.data();
  const uint64_t size = file.size();
  // Twenty bytes are enough to reach the machine field at 18. The tests want class 1 (32-bit),
  // data encoding 1 (little-endian) and machine 40 (ARM). The magic is split into two literals
  // because E is a hex digit and would otherwise be read as part of the \x7f escape.
  if (size < 20 ||
      std::memcmp(d,
                  "\x7f"
                  "ELF",
                  4) != 0 ||
      d[4] != 1 || d[5] != 1 || u16(d + 18) != 40) {
    log_printf_113("%s: not an ELF32 ARM file\n", name);
    return false;
  }
  if (size < kEhdrSize) {
    log_malformed(name, "header outside the file");
    return false;
  }
  const uint32_t phoff = u32(d + 28), shoff = u32(d + 32);
  const uint16_t phentsize = u16(d + 42), phnum = u16(d + 44), shentsize = u16(d + 46), shnum = u16(d + 48);
  // The entry size matters only when there are entries, so a header with a count of zero may hold
  // another value here.
  if (phnum != 0 && phentsize != kPhdrSize) {
    log_malformed(name, "e_phentsize %u (expected 32)", phentsize);
    return false;
  }
  if (shnum != 0 && shentsize != kShdrSize) {
    log_malformed(name, "e_shentsize %u (expected 40)", shentsize);
    return false;
  }
  if (!inside(phoff, uint64_t{phnum} * kPhdrSize, size)) {
    log_malformed(name, "program headers outside the file");
    return false;
  }
  if (!inside(shoff, uint64_t{shnum} * kShdrSize, size)) {
    log_malformed(name, "section headers outside the file");
    return false;
  }

  Layout& l = *out;
  bool have_dynamic = false;
  for (uint32_t i = 0; i < phnum; ++i) {
    const uint8_t* ph = d + phoff + uint64_t{i} * kPhdrSize;
    const uint32_t type = u32(ph);
    if (type == kPtLoad) {
      const uint32_t flags = u32(ph + 24);
      const Segment s{
          u32(ph + 4), u32(ph + 8), u32(ph + 16), u32(ph + 20), (flags & kPfExecute) != 0, (flags & kPfWrite) != 0};
      // load() clears memsz - filesz bytes, an unsigned difference that would wrap to a huge
      // length if filesz were larger.
      if (s.filesz > s.memsz) {
        log_malformed(name, "segment %u: p_filesz above p_memsz", i);
        return false;
      }
      if (!inside(s.offset, s.filesz, size)) {
        log_malformed(name, "segment %u: file range outside the file", i);
        return false;
      }
      // Widened to 64 bits so the sum cannot wrap: vaddr 0xFFFFF000 with memsz 0x2000 gives
      // 0x100000FFF + 1 and is refused, where 32 bits would leave 0x1000.
      if (uint64_t{s.vaddr} + s.memsz > kLibrarySpan) {
        log_malformed(name, "segment %u: ends above 0x20000000", i);
        return false;
      }
      l.loads.push_back(s);
    } else if (type == kPtDynamic) {
      l.dynamic = u32(ph + 4);
      l.dynamic_size = u32(ph + 16);
      have_dynamic = true;
    }
  }

  // A signed 64-bit index keeps -1 apart from all section numbers. If several dynsym sections
  // exist, the last one is used.
  int64_t dynsym = -1;
  for (uint32_t i = 0; i < shnum; ++i)
    if (u32(d + shoff + uint64_t{i} * kShdrSize + 4) == kShtDynsym) dynsym = i;
  if (dynsym < 0 || !have_dynamic) {
    log_printf_113("%s: no dynsym/dynamic\n", name);
    return false;
  }
  // The link field of the dynsym header is the section index of its string table, so it is bounded
  // by shnum before it is used as an index.
  const uint8_t* sh = d + shoff + static_cast<uint64_t>(dynsym) * kShdrSize;
  const uint32_t sym_offset = u32(sh + 16), sym_size = u32(sh + 20), link = u32(sh + 24);
  if (link >= shnum) {
    log_malformed(name, "dynsym link %u outside the section headers", link);
    return false;
  }
  if (!inside(sym_offset, sym_size, size)) {
    log_malformed(name, "dynsym outside the file");
    return false;
  }
  const uint8_t* strsh = d + shoff + uint64_t{link} * kShdrSize;
  l.strings = u32(strsh + 16);
  l.strings_size = u32(strsh + 20);
  if (!inside(l.strings, l.strings_size, size)) {
    log_malformed(name, "string table outside the file");
    return false;
  }
  l.symbols = sym_offset;
  l.symbol_count = sym_size / kSymSize;
  // A name is terminated when a zero follows it inside the table: when it
  // starts at or before the table's last zero.
  const auto* strings = d + l.strings;
  const void* last_zero = l.strings_size == 0 ? nullptr : memrchr(strings, 0, l.strings_size);
  // One past the last zero, or 0 when there is none. In the five bytes 00 61 62 00 63 the last
  // zero is at 3, so the limit is 4: a name at 3 is a valid empty string, one at 4 has no end. A
  // single backward search thus serves all symbols.
  const uint64_t terminated_below =
      last_zero == nullptr ? 0 : static_cast<uint64_t>(static_cast<const uint8_t*>(last_zero) - strings) + 1;
  // Entry 0 is the reserved null symbol, which the resolver and the name lookup leave out too.
  // Passing this loop is what lets the later code treat a name as a C string.
  for (uint32_t i = 1; i < l.symbol_count; ++i) {
    const uint32_t st_name = u32(d + l.symbols + uint64_t{i} * kSymSize);
    if (st_name >= l.strings_size) {
      log_malformed(name, "symbol %u: name outside the string table", i);
      return false;
    }
    if (st_name >= terminated_below) {
      log_malformed(name, "symbol %u: name not terminated", i);
      return false;
    }
  }

  if (!inside(l.dynamic, l.dynamic_size, size)) {
    log_malformed(name, "dynamic segment outside the file");
    return false;
  }
  // Reads all whole entries of the segment; a tag that occurs twice keeps its last value, and tags
  // without a case are passed over.
  for (uint32_t i = 0; i < l.dynamic_size / kDynSize; ++i) {
    const uint8_t* dyn = d + l.dynamic + uint64_t{i} * kDynSize;
    const uint32_t value = u32(dyn + 4);
    switch (u32(dyn)) {
      case kDtPltRelSz:
        l.plt_size = value;
        break;
      case kDtRel:
        l.rel = value;
        break;
      case kDtRelSz:
        l.rel_size = value;
        break;
      case kDtJmpRel:
        l.plt = value;
        break;
      case kDtInitArray:
        l.init_array = value;
        break;
      case kDtInitArraySz:
        l.init_array_size = value;
        break;
      case kDtInit:
      case kDtFini:
        ++l.init_fini_entries;
        break;
      default:
        break;
    }
  }

  for (const Segment& s : l.loads)
    if (s.memsz != 0) l.image.push_back({s.vaddr, uint64_t{s.vaddr} + s.memsz});
  std::sort(l.image.begin(), l.image.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  std::vector<Range> merged;
  for (const Range& r : l.image) {
    // Ranges that merely touch are joined as well: [0, 0x1000) and [0x1000, 0x1800) become [0,
    // 0x1800). A word that straddles the border of two adjacent segments is therefore accepted.
    if (!merged.empty() && r.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, r.end);
    else
      merged.push_back(r);
  }
  l.image = std::move(merged);

  if (!check_relocs(name, file, l.image, l.symbol_count, l.rel, l.rel_size, "REL") ||
      !check_relocs(name, file, l.image, l.symbol_count, l.plt, l.plt_size, "PLT"))
    return false;
  // The size is rounded down to whole words, matching the loop in guest_run_init_array_113. Below
  // 4 bytes there is no entry to run, so the address is not checked.
  if (l.init_array_size >= 4 && !in_image(l.image, l.init_array, l.init_array_size / 4 * uint64_t{4})) {
    log_malformed(name, "init array outside the image");
    return false;
  }
  return true;
}

// Needs index < symbol_count; there is no check here.
const uint8_t* symbol_at(const Library& lib, uint32_t index) { return lib.symbols + uint64_t{index} * kSymSize; }
const char* symbol_name(const Library& lib, const uint8_t* sym) { return lib.strings + u32(sym); }

// The stub of every function import without a shim: stops the program
// naming the import whose stub was entered (the SVC lies 4 bytes before the
// pc).
void missing_import(GuestContext113* ctx) {
  const char* name = jit_stub_name(ctx->r[15] - 4);
  guest_fatal_113("call to import %s: no shim", name != nullptr ? name : "?");
}

// Expects an offset that check_relocs has accepted, because nothing is bounded here.
uint8_t* library_word(uint32_t r_offset) { return guest_memory_base() + kGuestLibraryBase + r_offset; }

// Needs a table that check_relocs has passed, and g_library already set, since the resolver reads
// the global rather than `lib`. Run it once per table: the additive types take their addend from
// the word in guest memory, so a second pass would add the base or symbol again.
void apply_relocs(Library& lib, uint32_t offset, uint32_t size) {
  for (uint32_t i = 0; i < size / kRelSize; ++i) {
    const uint8_t* entry = lib.file.data() + offset + uint64_t{i} * kRelSize;
    const uint32_t r_offset = u32(entry), info = u32(entry + 4);
    const uint32_t type = info & 0xFF;
    uint8_t* at = library_word(r_offset);
    uint32_t word;
    std::memcpy(&word, at, 4);
    switch (type) {
      case kRArmGlobDat:
      case kRArmJumpSlot:
        // The old word is discarded here, while the next two cases add to it.
        word = elf_resolve_symbol_113(info >> 8);
        break;
      case kRArmAbs32:
        word += elf_resolve_symbol_113(info >> 8);
        break;
      case kRArmRelative:
        // A stored 0x2340 becomes 0x10002340, turning a library offset into a guest address.
        word += kGuestLibraryBase;
        break;
      default:
        guest_fatal_113("relocation type %u at %#x", type, r_offset);
    }
    std::memcpy(at, &word, 4);
  }
}

bool read_file(const char* path, std::vector<uint8_t>* out) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer; the
  // regular-file test below then rejects it.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    log_printf_113("cannot open %s\n", path);
    return false;
  }
  struct stat st;
  // The descriptor is queried, not the path, so the type and size belong to the file that is read
  // below.
  bool ok = fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    log_printf_113("%s: not a regular file\n", path);
    ok = false;
  } else if (ok && static_cast<uint64_t>(st.st_size) > kGuestLibraryMaxFile113) {
    log_printf_113("%s: larger than 256 MiB (%lld bytes)\n", path, static_cast<long long>(st.st_size));
    ok = false;
  }
  if (ok) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read() may deliver less than asked, so it is repeated, also after a signal. End of file
    // before the expected size leaves the loop with done too small.
    while (done < out->size()) {
      const ssize_t n = read(fd, out->data() + done, out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ok = done == out->size();  // a short read fails without a line
  }
  close(fd);
  return ok;
}

// Takes over the bytes and returns 0, or -1 while nothing has been written to the guest yet. Once
// g_library is set there is no failure return: an unhandled relocation type ends in
// guest_fatal_113.
int load(std::vector<uint8_t>&& file, const char* name) {
  // A file rejected by the checks leaves g_library null, so another load may follow; after a
  // successful one this test refuses it.
  if (g_library != nullptr) {
    log_printf_113("%s: a library is already loaded\n", name);
    return -1;
  }
  if (file.size() > kGuestLibraryMaxFile113) {
    log_printf_113("%s: larger than 256 MiB (%zu bytes)\n", name, file.size());
    return -1;
  }
  Layout layout;
  if (!check_file(name, file, &layout)) return -1;
  if (guest_memory_init() != 0) return -1;

  auto owned = std::make_unique<Library>();
  Library& lib = *owned;
  lib.name = name;
  // The move comes before the pointers are taken, so they refer to the buffer the library owns.
  // The layout stays valid because it holds offsets.
  lib.file = std::move(file);
  lib.symbols = lib.file.data() + layout.symbols;
  lib.symbol_count = layout.symbol_count;
  lib.strings = reinterpret_cast<const char*>(lib.file.data() + layout.strings);
  lib.init_array = layout.init_array;
  lib.init_array_size = layout.init_array_size;
  // Published before the relocations because elf_resolve_symbol_113 works on g_library.
  g_library = owned.release();

  const bool verbose = log_loader_113();
  for (const Segment& s : layout.loads) {
    const uint32_t start = kGuestLibraryBase + s.vaddr;
    auto* dest = static_cast<uint8_t*>(guest_span_113(start, s.memsz, "library load"));
    // File content first, then zeros up to memsz: filesz 0x1800 with memsz 0x2000 clears the last
    // 0x800 bytes. Segments are written in header order, so a later one wins where two overlap.
    std::memcpy(dest, lib.file.data() + s.offset, s.filesz);
    std::memset(dest + s.filesz, 0, s.memsz - s.filesz);
    if (s.memsz != 0) lib.written.push_back({start, uint64_t{start} + s.memsz});
    if (s.executable) {
      const Range r{start, uint64_t{start} + s.memsz};
      if (lib.code_count < kGuestLibraryCodeRanges113) lib.code[lib.code_count++] = r;
      if (s.memsz != 0) {
        // The last argument is true when the segment lacks the write flag.
        jit_code_range_add(start, start + s.memsz, !s.writable);
        lib.exec.push_back(r);
      }
    }
    if (verbose) log_printf_113("LOAD %#x..%#x (file %#x bytes)\n", s.vaddr, s.vaddr + s.memsz, s.filesz);
  }
  // Must precede apply_relocs, whose resolver indexes this vector.
  lib.resolved.assign(lib.symbol_count, 0);
  for (uint32_t i = 0; i < layout.init_fini_entries; ++i) log_printf_113("DT_INIT/FINI present (ignored)\n");
  // The tables are read from the file at the offset equal to their address:
  // the first segment maps file offsets to addresses one to one.
  apply_relocs(lib, layout.rel, layout.rel_size);
  apply_relocs(lib, layout.plt, layout.plt_size);
  if (verbose)
    log_printf_113("relocated: REL %u, PLT %u entries; %u symbols\n", layout.rel_size / kRelSize,
                   layout.plt_size / kRelSize, lib.symbol_count);
  return 0;
}

}  // namespace

int guest_load_elf_113(const char* path) {
  std::vector<uint8_t> file;
  if (!read_file(path, &file)) return -1;
  return load(std::move(file), path);
}

// Tests the size before making the copy. The library keeps that copy, so the caller's buffer is
// not needed after the return.
int guest_load_elf_bytes_113(const uint8_t* data, size_t size, const char* name) {
  if (size > kGuestLibraryMaxFile113) {
    log_printf_113("%s: larger than 256 MiB (%zu bytes)\n", name, size);
    return -1;
  }
  return load(std::vector<uint8_t>(data, data + size), name);
}

// Returns the guest value for a symbol, caching it so that an import gets one stub however many
// relocations name it. Index 0, an index past the table or no library gives 0. A cached 0 means
// unbound, so a data import without host data is looked up and logged again on each request.
uint32_t elf_resolve_symbol_113(uint32_t index) {
  Library* lib = g_library;
  if (lib == nullptr || index == 0 || index >= lib->symbol_count) return 0;
  if (lib->resolved[index] != 0) return lib->resolved[index];
  const uint8_t* sym = symbol_at(*lib, index);
  const char* name = symbol_name(*lib, sym);
  const uint32_t value = u32(sym + 4);
  // The low four bits are the type. Masking with 0x0D gives zero for just 0 (NOTYPE) and 2 (FUNC):
  // 0x12, a global function, gives 0, while 0x11, a global object, gives 1. The binding in the
  // high bits has no influence.
  const uint8_t info = sym[12];
  uint32_t bound;
  // A nonzero section index means the library defines the symbol itself. Bit 0 of the value, which
  // marks a Thumb function, is carried over: 0x1235 becomes 0x10001235.
  if (u16(sym + 14) != 0) {
    bound = kGuestLibraryBase + value;
  } else if ((info & 0x0D) != 0) {
    // Neither STT_NOTYPE nor STT_FUNC: a data import.
    bound = libc_host_data(name);
    if (bound == 0) log_printf_113("no host data for %s\n", name);
  } else {
    // The first table that knows the name wins, in the order libc, gles, sl.
    GuestShim113 shim = libc_shim_113(name);
    if (shim == nullptr) shim = gles_shim_113(name);
    if (shim == nullptr) shim = sl_shim_113(name);
    if (shim != nullptr) {
      bound = jit_stub_register(shim, name);
    } else {
      log_printf_113("no shim for import %s\n", name);
      // The name is stored first, so the pointer handed to the stub refers to a string that lives
      // as long as the library.
      lib->missing_names.emplace_back(name);
      bound = jit_stub_register(missing_import, lib->missing_names.back().c_str());
    }
    // Stubs are numbered in steps of 8 bytes from kGuestStubBase, so base + 0x18 is number 3. The
    // test reset uses the lowest and highest number to decide whether they can be removed.
    const uint32_t number = (bound - kGuestStubBase) / 8;
    lib->first_stub = std::min(lib->first_stub, number);
    lib->last_stub = std::max(lib->last_stub, number);
  }
  lib->resolved[index] = bound;
  return bound;
}

// Applies a further table, given by its offset in the file. The merged ranges are rebuilt from
// `written` because the layout of the load is not kept. The whole table is checked before its
// first word is changed, and -1 means that nothing was applied.
int elf_apply_relocs_113(uint32_t offset, uint32_t size, const char* label) {
  Library* lib = g_library;
  if (lib == nullptr) return -1;
  std::vector<Range> image;
  for (const Range& r : lib->written) image.push_back({r.start - kGuestLibraryBase, r.end - kGuestLibraryBase});
  std::sort(image.begin(), image.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
  std::vector<Range> merged;
  for (const Range& r : image) {
    if (!merged.empty() && r.start <= merged.back().end)
      merged.back().end = std::max(merged.back().end, r.end);
    else
      merged.push_back(r);
  }
  if (!check_relocs(lib->name.c_str(), lib->file, merged, lib->symbol_count, offset, size, label)) return -1;
  apply_relocs(*lib, offset, size);
  return 0;
}

// Scans the table in order and returns the first defined symbol of that name; imports are skipped.
// 0 stands for not found.
uint32_t guest_library_symbol(const char* name) {
  const Library* lib = g_library;
  if (lib == nullptr || name == nullptr) return 0;
  for (uint32_t i = 1; i < lib->symbol_count; ++i) {
    const uint8_t* sym = symbol_at(*lib, i);
    if (u16(sym + 14) != 0 && std::strcmp(symbol_name(*lib, sym), name) == 0) return kGuestLibraryBase + u32(sym + 4);
  }
  return 0;
}

void guest_run_init_array_113(GuestContext113* ctx) {
  const Library* lib = g_library;
  if (lib == nullptr || lib->init_array_size < 4) return;
  const bool verbose = log_loader_113();
  for (uint32_t i = 0; i < lib->init_array_size / 4; ++i) {
    // Read from guest memory, not from the file, because the relocations have turned the entries
    // into guest addresses there. Entries run in ascending order, and the values 0 and 0xFFFFFFFF
    // are passed over without a call.
    const uint32_t word = guest_load_113<uint32_t>(kGuestLibraryBase + lib->init_array + 4 * i, "init_array");
    if (word == 0 || word == 0xFFFFFFFFu) continue;
    if (verbose) log_printf_113("init_array[%u] = %#x\n", i, word - kGuestLibraryBase);
    guest_call_113(ctx, word, 0, nullptr);
  }
}

bool guest_library_code_contains(uint32_t address) {
  const Library* lib = g_library;
  if (lib == nullptr) return false;
  for (uint32_t i = 0; i < lib->code_count; ++i)
    if (address >= lib->code[i].start && address < lib->code[i].end) return true;
  return false;
}

// Hashes the file bytes on the first call and keeps the text. Relocation changes guest memory
// only, so the result is that of the file as supplied. The pointer lasts as long as the library;
// without one the result is an empty string.
const char* guest_library_sha256() {
  Library* lib = g_library;
  if (lib == nullptr) return "";
  if (lib->hash.empty()) {
    Sha256Context context;
    char hex[kSha256HexSize];
    sha256_init(&context);
    sha256_update(&context, lib->file.data(), lib->file.size());
    sha256_final_hex(&context, hex);
    lib->hash = hex;
  }
  return lib->hash.c_str();
}

#if TRX_TEST_HOOKS
namespace {

// The library's file bytes and names, kept when its stubs stay.
std::vector<std::unique_ptr<Library>>& retired() {
  static auto* kept = new std::vector<std::unique_ptr<Library>>;
  return *kept;
}

}  // namespace

void guest_library_test_reset_113() {
  // Takes ownership, so the library is freed on return unless it is moved to retired() at the end.
  std::unique_ptr<Library> lib(g_library);
  g_library = nullptr;
  if (!lib) return;
  uint8_t* base = guest_memory_base();
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  for (const Range& r : lib->written) {
    // Whole pages are given back as demand-zero memory, the edges cleared.
    const uint64_t first = (r.start + page - 1) / page * page, last = r.end / page * page;
    // With 4 KiB pages, 0x10000800..0x10003400 gives first 0x10001000 and last 0x10003000, leaving
    // edges of 0x800 and 0x400 bytes to clear by hand. Edge pages may hold bytes of a neighbour,
    // so they are not given back whole. A range without a full page takes the other branch.
    if (first < last) {
      std::memset(base + r.start, 0, first - r.start);
      madvise(base + first, last - first, MADV_DONTNEED);
      std::memset(base + last, 0, r.end - last);
    } else {
      std::memset(base + r.start, 0, r.end - r.start);
    }
    jit_invalidate(static_cast<uint32_t>(r.start), static_cast<uint32_t>(r.end - r.start));
  }
  for (const Range& r : lib->exec)
    jit_code_range_test_remove(static_cast<uint32_t>(r.start), static_cast<uint32_t>(r.end));
  // No stub was bound, so none holds a name from this library and it can be freed.
  if (lib->first_stub == UINT32_MAX) return;
  // Stubs can be cut off only at the end of the table. If numbers 5 to 9 were bound and the count
  // is 10, truncating to 5 removes them; with a count of 12, later stubs lie above, so these stay
  // and the library is kept for their names.
  if (jit_stub_test_count() == lib->last_stub + 1)
    jit_stub_test_truncate(lib->first_stub);
  else
    retired().push_back(std::move(lib));
}
#endif
