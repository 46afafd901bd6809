// The OpenSL ES interface ids: five 16-byte records whose first word tells
// the interfaces apart, compared by address, and the pointer variables the
// library's data imports are bound to.
#include <cstring>

#include "runtime/opensl.h"

namespace {

struct SlInterfaceIdRecord {
  uint32_t kind;
  uint8_t rest[12];
};
static_assert(sizeof(SlInterfaceIdRecord) == 16);

const SlInterfaceIdRecord kSlIids[kSlIidCount] = {{1, {}}, {2, {}}, {3, {}}, {4, {}}, {5, {}}};
// The variables the data imports name: each holds its record's address.
const SlInterfaceIdRecord* const kSlIidPointers[kSlIidCount] = {&kSlIids[0], &kSlIids[1], &kSlIids[2], &kSlIids[3],
                                                                &kSlIids[4]};
const char* const kSlIidNames[kSlIidCount] = {"SL_IID_ENGINE", "SL_IID_PLAY", "SL_IID_VOLUME", "SL_IID_BUFFERQUEUE",
                                              "SL_IID_ANDROIDSIMPLEBUFFERQUEUE"};

}  // namespace

const void* sl_iid_data(const char* name) {
  for (int i = 0; i < kSlIidCount; ++i)
    if (std::strcmp(name, kSlIidNames[i]) == 0) return &kSlIidPointers[i];
  return nullptr;
}

uint64_t sl_iid_address(SlIid iid) { return reinterpret_cast<uint64_t>(&kSlIids[iid]); }
