// Guest addresses of the functions registered by game name alone, and their
// placement in the loaded library.
#include "runtime/guest_named.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/guest.h"
#include "runtime/image.h"
#include "runtime/log.h"

namespace {

// The placed functions, sorted by offset (what the dispatcher indexes).
std::vector<GuestFunctionEntry> g_placed;

// The size of an ELF64 symbol record: name offset at byte 0, type and binding at 4, section index
// at 6, value at 8.
constexpr uint64_t kSymSize = 24;
constexpr uint8_t kSttFunc = 2;

// Every defined function symbol of the image's dynamic symbol table, the
// first definition of a name.
std::unordered_map<std::string_view, uint64_t> image_functions() {
  // The keys point into the image's own string table, so the map may be used only while the image
  // stays loaded.
  std::unordered_map<std::string_view, uint64_t> out;
  const uint8_t* base = guest_image.base;
  const uint8_t* symtab = guest_image.dynsym;
  const auto* strtab = reinterpret_cast<const uint8_t*>(guest_image.dynstr);
  const uint64_t size = guest_image.size;
  // The comparisons with base come before the subtractions below, which would wrap to huge offsets
  // for a table below it.
  if (base == nullptr || symtab == nullptr || strtab == nullptr || symtab < base || strtab < base) return out;
  const uint64_t sym_off = static_cast<uint64_t>(symtab - base), str_off = static_cast<uint64_t>(strtab - base);
  if (sym_off >= size || str_off >= size) return out;
  // The declared count is cut to the whole records that fit before the image ends: with 100 bytes
  // left, at most 4 are read.
  const uint64_t count = std::min<uint64_t>(guest_image.dynsym_count, (size - sym_off) / kSymSize);
  out.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* sym = symtab + i * kSymSize;
    uint32_t name;
    uint16_t shndx;
    uint64_t value;
    std::memcpy(&name, sym, 4);
    std::memcpy(&shndx, sym + 6, 2);
    std::memcpy(&value, sym + 8, 8);
    // Section index 0 marks an undefined symbol, an import. The low four bits of the info byte are
    // the type, so 0x12 (a global function) passes as 2.
    if (shndx == 0 || (sym[4] & 0xF) != kSttFunc || name >= size - str_off) continue;
    const char* s = reinterpret_cast<const char*>(strtab + name);
    // The terminator has to lie inside the image, or measuring the name would run past its end.
    const void* end = std::memchr(s, 0, size - str_off - name);
    if (end == nullptr) continue;
    // emplace leaves an existing key alone, which is what makes the first definition win.
    out.emplace(std::string_view(s, static_cast<const char*>(end) - s), value);
  }
  return out;
}

// The function map's record at an offset, or null.
const GuestFunctionEntry* registered_at(uint64_t off) {
  const GuestFunctionEntry* end = guest_function_map + guest_function_map_count;
  // The binary search relies on guest_function_map being sorted by offset.
  const GuestFunctionEntry* e = std::lower_bound(guest_function_map, end, off,
                                                 [](const GuestFunctionEntry& r, uint64_t o) { return r.offset < o; });
  return e != end && e->offset == off ? e : nullptr;
}

// The names run parallel to guest_function_map, so e must point into that array and not into
// g_placed.
const char* function_name_at(const GuestFunctionEntry* e) { return guest_function_names[e - guest_function_map]; }

}  // namespace

uint64_t guest_named_place_address(GuestNamedPlace* place) {
  uint64_t address = place->address.load(std::memory_order_acquire);
  if (address != 0) return address;
  // Without a placement the thunk becomes the address and is stored, so later calls take the early
  // return until a placement replaces it.
  address = guest_thunk_for(place->fn, place->name);
  place->address.store(address, std::memory_order_release);
  return address;
}

uint64_t guest_named_site(GuestNamedPlace* place, uint64_t distance) {
  const uint64_t address = place->address.load(std::memory_order_acquire);
  // Only an address inside the image has an offset to report. A place that is still unset or holds
  // its thunk gives 0; one at image base + 0x2000 with distance 0x10 gives 0x2010.
  if (address == 0 || guest_thunk_name(address) != nullptr || address < guest_image_base()) return 0;
  return address - guest_image_base() + distance;
}

uint64_t guest_named_address(GuestFn fn) {
  // A short scan: addresses are asked for when tables are built, not per call.
  for (uint64_t i = 0; i < guest_named_function_count; ++i)
    if (guest_named_functions[i].fn == fn && fn != nullptr)
      return guest_named_place_address(guest_named_functions[i].place);
  // A null fn ends here too, since the loop never accepts it as a match.
  guest_fatal("guest_named_address: %p is not registered by name", reinterpret_cast<void*>(fn));
}

GuestNamedPlacement guest_named_place(const GuestNamedEntry* rows, uint64_t count) {
  // Earlier placements are dropped first, so a second call starts afresh and no row keeps an
  // address from the previous run.
  guest_named_unplace(rows, count);
  GuestNamedPlacement result;
  const auto exported = image_functions();
  const bool list_missing = std::getenv("TRX_LOG_NAMED") != nullptr;
  std::vector<GuestFunctionEntry> placed;
  std::vector<const GuestNamedEntry*> owners;  // parallel to placed
  for (uint64_t i = 0; i < count; ++i) {
    const GuestNamedEntry& row = rows[i];
    uint64_t first = 0;
    bool found = false;
    // The loop goes on after a hit: each usable symbol gets a dispatch entry for row.fn, while the
    // row's own address comes from the first.
    for (const char* const* sym = row.symbols; sym != nullptr && *sym != nullptr; ++sym) {
      auto it = exported.find(*sym);
      if (it == exported.end()) continue;
      // Set before the checks below, so a symbol that is exported but rejected does not count as
      // missing.
      found = true;
      const uint64_t off = it->second;
      // AArch64 instructions are 4 bytes long and aligned, so any other offset cannot be an entry.
      if (off % 4 != 0 || off >= guest_image.size) {
        log_printf("named %s: %s at +%#llx is no code address of the image: not placed\n", row.name, *sym,
                   static_cast<unsigned long long>(off));
        continue;
      }
      // A function registered by offset keeps its entry; the named one is not placed over it.
      if (const GuestFunctionEntry* e = registered_at(off)) {
        log_printf("named %s: %s at +%#llx is where %s is registered: not placed\n", row.name, *sym,
                   static_cast<unsigned long long>(off), function_name_at(e));
        continue;
      }
      if (first == 0) first = off;
      placed.push_back({off, row.fn});
      owners.push_back(&row);
    }
    if (first != 0) {
      row.place->address.store(guest_image_addr(first), std::memory_order_release);
      ++result.placed;
    } else {
      // Missing rows are a subset of the unplaced ones: both counters rise here, only unplaced for
      // a rejected row.
      if (!found) {
        if (list_missing)
          log_printf("named %s: the library does not export %s: not placed\n", row.name, row.symbols[0]);
        ++result.missing;
      }
      ++result.unplaced;
    }
  }
  // One function per entry: where two names share one (identical code
  // folded by the game's linker), the first answers.
  std::vector<size_t> order(placed.size());
  // Indices are sorted instead of the entries, so that owners still matches placed. The stable
  // sort keeps row order among equal offsets, which decides who answers at a shared entry.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return placed[a].offset < placed[b].offset; });
  g_placed.clear();
  for (size_t k = 0; k < order.size(); ++k) {
    const GuestFunctionEntry& e = placed[order[k]];
    // After the sort, equal offsets are neighbours, so comparing with the last kept entry is
    // enough. Rows A at 0x30, B at 0x10 and C at 0x30 leave B, then A. Two symbols of one function
    // at the same offset are dropped without a log line.
    if (!g_placed.empty() && g_placed.back().offset == e.offset) {
      if (g_placed.back().fn != e.fn)
        log_printf("named %s shares its entry +%#llx with an earlier name; that one answers there\n",
                   owners[order[k]]->name, static_cast<unsigned long long>(e.offset));
      continue;
    }
    g_placed.push_back(e);
  }
  char rejected[48] = "";
  // With 5 rows unplaced and 3 of them missing, the summary says ", 2 rejected".
  if (result.unplaced > result.missing)
    std::snprintf(rejected, sizeof rejected, ", %llu rejected",
                  static_cast<unsigned long long>(result.unplaced - result.missing));
  log_printf(
      "named functions: %llu placed%s; %llu of %llu functions registered by name are not in this library's "
      "symbols%s\n",
      static_cast<unsigned long long>(result.placed), rejected, static_cast<unsigned long long>(result.missing),
      static_cast<unsigned long long>(count),
      result.missing != 0 && !list_missing ? " (TRX_LOG_NAMED=1 lists them)" : "");
  // The dispatcher gets the list only now that it is sorted and holds one entry per offset.
  guest_dispatch_placed_set(g_placed.data(), g_placed.size());
  return result;
}

void guest_named_unplace(const GuestNamedEntry* rows, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    // A placed address belongs to the image; the thunk serves from now on.
    uint64_t address = rows[i].place->address.load(std::memory_order_acquire);
    // Thunk addresses stay as they are. Zero makes guest_named_place_address ask for the thunk at
    // the next request.
    if (address != 0 && guest_thunk_name(address) == nullptr)
      rows[i].place->address.store(0, std::memory_order_release);
  }
  g_placed.clear();
  guest_dispatch_placed_set(nullptr, 0);
}
