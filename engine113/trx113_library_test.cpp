// libtrx113.so as the launcher meets it: loadable on its own, linked with
// Dynarmic, exporting its four entries and nothing else.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

#ifdef TRX113_LIBRARY
// The library's bytes are held whole, and each ELF structure is a pointer into them. Such a
// pointer stays good only while the view lives and `bytes` is unchanged.
struct ElfView {
  std::vector<char> bytes;

  template <class T>
  const T* at(uint64_t offset) const {
    // The record must fit whole: a file of 64 bytes gives its 64-byte ELF header at offset 0, but
    // null at offset 1.
    return offset + sizeof(T) <= bytes.size() ? reinterpret_cast<const T*>(bytes.data() + offset) : nullptr;
  }
  const Elf64_Shdr* section(uint32_t type) const {
    const auto* eh = at<Elf64_Ehdr>(0);
    // A file too short for the header yields null here, so the loop does not start and no section
    // is found.
    for (uint32_t i = 0; eh != nullptr && i < eh->e_shnum; ++i) {
      const auto* sh = at<Elf64_Shdr>(eh->e_shoff + uint64_t{i} * eh->e_shentsize);
      if (sh != nullptr && sh->sh_type == type) return sh;
    }
    return nullptr;
  }
  // `sh` must come from section(), which has then proved the ELF header readable. For symbol
  // tables and the dynamic section, sh_link is the index of the string table.
  const Elf64_Shdr* linked(const Elf64_Shdr* sh) const {
    const auto* eh = at<Elf64_Ehdr>(0);
    return at<Elf64_Shdr>(eh->e_shoff + uint64_t{sh->sh_link} * eh->e_shentsize);
  }
  std::string text(const Elf64_Shdr* strings, uint64_t offset) const {
    const uint64_t start = strings->sh_offset + offset;
    if (start >= bytes.size()) return {};
    // The scan ends at the last byte of the file, so a name without its terminator cannot run past
    // the buffer.
    return std::string(bytes.data() + start, strnlen(bytes.data() + start, bytes.size() - start));
  }
  // Names of the symbols of a symbol table section that pass `keep`.
  template <class Keep>
  std::vector<std::string> symbols(uint32_t type, Keep keep) const {
    std::vector<std::string> names;
    const Elf64_Shdr* table = section(type);
    if (table == nullptr) return names;
    const Elf64_Shdr* strings = linked(table);
    for (uint64_t off = table->sh_offset; off + sizeof(Elf64_Sym) <= table->sh_offset + table->sh_size;
         off += sizeof(Elf64_Sym)) {
      const auto* sym = at<Elf64_Sym>(off);
      if (sym != nullptr && keep(*sym)) names.push_back(text(strings, sym->st_name));
    }
    return names;
  }
};

ElfView read_library() {
  std::ifstream in(TRX113_LIBRARY, std::ios::binary);
  return {std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

TEST(Trx113Library, ExportsOnlyItsOwnNames) {
  const ElfView elf = read_library();
  // A library that cannot be opened reads as an empty vector, which stops the test here.
  ASSERT_GT(elf.bytes.size(), sizeof(Elf64_Ehdr));
  const auto exported = elf.symbols(SHT_DYNSYM, [](const Elf64_Sym& s) {
    // Undefined entries are imports and local ones are invisible to other modules, so neither
    // counts as exported.
    const int bind = ELF64_ST_BIND(s.st_info);
    return s.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK);
  });
  std::vector<std::string> sorted = exported;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted,
            (std::vector<std::string>{"trx113_main", "trx113_proto_main", "trx113_set_import", "trx113_set_saveio"}));

  // Its copies of the shared code and the engine are there, bound inside.
  const auto defined = elf.symbols(SHT_SYMTAB, [](const Elf64_Sym& s) { return s.st_shndx != SHN_UNDEF; });
  // SHT_SYMTAB also lists local symbols. A stripped library has no such section, and the names
  // wanted below would then be missing.
  auto has = [&](const char* name) { return std::find(defined.begin(), defined.end(), name) != defined.end(); };
  for (const char* own :
       {"_Z14guest_call_113P15GuestContext113jjPKj", "_Z16host_rmutex_lockP14RecursiveMutex", "_Z16crashlog_installv"})
    EXPECT_TRUE(has(own)) << own;
  // The 1.2.0 guest core is not.
  for (const char* core : {"_Z19guest_call_indirectP12GuestContextm", "_Z16guest_context_newv"})
    EXPECT_FALSE(has(core)) << core;
}

TEST(Trx113Library, NeedsDynarmicAndLoadsOnItsOwn) {
  const ElfView elf = read_library();
  const Elf64_Shdr* dynamic = elf.section(SHT_DYNAMIC);
  ASSERT_NE(dynamic, nullptr);
  const Elf64_Shdr* strings = elf.linked(dynamic);
  std::vector<std::string> needed;
  for (uint64_t off = dynamic->sh_offset; off + sizeof(Elf64_Dyn) <= dynamic->sh_offset + dynamic->sh_size;
       off += sizeof(Elf64_Dyn)) {
    const auto* d = elf.at<Elf64_Dyn>(off);
    // For DT_NEEDED the value is an offset into the linked string table.
    if (d != nullptr && d->d_tag == DT_NEEDED) needed.push_back(elf.text(strings, d->d_un.d_val));
  }
  EXPECT_NE(std::find(needed.begin(), needed.end(), "libdynarmic.so.6"), needed.end());

  // RTLD_NOW resolves the references at once, so a missing symbol shows up here and not at a later
  // call.
  void* library = dlopen(TRX113_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_EQ(dlsym(library, "_Z14guest_call_113P15GuestContext113jjPKj"), nullptr);
  EXPECT_EQ(dlsym(library, "_Z16host_rmutex_lockP14RecursiveMutex"), nullptr);
  dlclose(library);
}
#endif

}  // namespace
