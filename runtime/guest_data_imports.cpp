// The least of the C library's stream area and of the OpenSL ES interface ids
// that import binding needs: the addresses the library's data imports are
// bound to. The stream shims and the OpenSL ES shim own what these mean.
#include "runtime/guest_data_imports.h"

#include <cstring>

alignas(16) uint8_t guest_stdio_area[3 * kGuestStdioRecordSize];

namespace {

// An interface id: 16 bytes whose first word tells the interfaces apart.
struct SlInterfaceIdRecord {
  uint32_t kind;
  uint8_t rest[12];
};
static_assert(sizeof(SlInterfaceIdRecord) == 16);

const SlInterfaceIdRecord kSlIids[5] = {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}};
const SlInterfaceIdRecord* const kSlIidPointers[5] = {&kSlIids[0], &kSlIids[1], &kSlIids[2], &kSlIids[3],
                                                      &kSlIids[4]};
const char* const kSlIidNames[5] = {"SL_IID_ENGINE", "SL_IID_PLAY", "SL_IID_VOLUME", "SL_IID_BUFFERQUEUE",
                                    "SL_IID_ANDROIDSIMPLEBUFFERQUEUE"};

}  // namespace

const void* sl_iid_data(const char* name) {
  for (int i = 0; i < 5; ++i)
    if (std::strcmp(name, kSlIidNames[i]) == 0) return &kSlIidPointers[i];
  return nullptr;
}
