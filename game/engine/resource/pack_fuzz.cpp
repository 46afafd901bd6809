// Sets the file manager up over an arbitrary pack (or data file 0 of the
// numbered form) and looks names up in it: every listed name, names next to
// them and fixed ones, with LoadFile and OpenFileForResource on what is
// found. No crash, no sanitizer report, no leak; a found entry names what was
// asked. Input: a flag byte (bit 0 the variant layout, bit 1 the numbered
// form), the key byte, then the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/platform/bytearray.h"
#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/file_manager.h"
#include "game/engine/resource/readers.guest.h"
#include "game/engine/resource/readers.h"
#include "tests/support/engine_fuzz.h"

namespace {

// A word as the reader sees it: past the end of the file the Java side's
// zeros, descrambled.
uint32_t word(const std::vector<uint8_t>& b, size_t at, uint8_t key) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t{at + i < b.size() ? b[at + i] : key} << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine e;
  if (size < 2) return 0;
  const bool variant = (data[0] & 1) != 0, numbered = (data[0] & 2) != 0;
  const uint8_t key = data[1];
  const size_t n = size - 2;
  // The Java side answers every range with an array of the length asked (a
  // short read leaves zeros): ranges longer than the file would only make it
  // allocate what is asked, so such packs are not tried.
  std::vector<uint8_t> plain(data + 2, data + size);
  for (uint8_t& b : plain) b ^= key;
  if (!numbered) {
    const int64_t blocks = static_cast<int32_t>(word(plain, variant ? 8 : 4, key));
    if (blocks > 0 && 4 * (blocks + 1) > static_cast<int64_t>(n)) return 0;
    const int64_t table = static_cast<int32_t>(word(plain, 16, key) - word(plain, 12, key));
    if (blocks > 0 && table > static_cast<int64_t>(n)) return 0;
  }
  e.write(numbered ? e.storage + "/d0" : e.pack, data + 2, n);
  e.begin();
  std::vector<uint64_t> manager(10, 0);
  const uint64_t m = guest_addr(manager.data());
  e.call(KelFileManager_Initialize, {m});
  std::string name = numbered ? "d%d" : "main.obb";
  e.call(numbered ? KelFileManager_SetFileInfo : KelFileManager_SetFileInfo_ModeOnePack,
         {m, guest_addr(name.c_str()), variant, key});
  const auto* fm = reinterpret_cast<const KelFileManager*>(manager.data());
  std::vector<std::string> names = {"", "a", "main.obb", "zzzz", std::string(300, 'x')};
  if (fm->ready)
    for (int32_t i = 0; i < fm->entry_count && i < 64; ++i) {
      const int32_t name_offset = guest_read<int32_t>(fm->entries + 24ull * i);
      const std::string listed = guest_ptr<const char>(fm->names + static_cast<int64_t>(name_offset) + 1);
      names.push_back(listed);
      names.push_back(listed + "~");
      if (!listed.empty()) names.push_back(listed.substr(0, listed.size() - 1));
    }
  for (const std::string& asked : names) {
    const uint64_t a = guest_addr(asked.c_str());
    const uint64_t entry = e.call(KelFileManager_SearchFileInfo, {m, a});
    const bool exists = (e.call(KelFileManager_IsFileExist, {m, a}) & 0xff) != 0;
    if (exists != (entry != 0)) std::abort();
    if (entry == 0) continue;
    const int32_t name_offset = guest_read<int32_t>(entry);
    if (std::strcmp(guest_ptr<const char>(fm->names + static_cast<int64_t>(name_offset) + 1), asked.c_str()) != 0)
      std::abort();
    if (guest_read<FileTableEntry>(entry).size > n) continue;  // the same allocation limit as above
    e.call(KelFileManager_LoadFile, {m, a});
    bytearray b = guest_bytearray_result(e.ctx);
    e.call(bytearray_free, {guest_addr(&b)});
    const uint64_t reader = e.call(KelFileManager_OpenFileForResource, {m, a, 0, 0});
    if (reader != 0) {
      std::vector<uint8_t> out(64);
      e.call(KelFileReader_Read, {reader, guest_addr(out.data()), out.size()});
      e.call(KelFileReader_dtor, {reader});
      e.call(operator_delete, {reader});
    }
  }
  e.call(KelFileManager_Release, {m});
  e.end();
  return 0;
}
