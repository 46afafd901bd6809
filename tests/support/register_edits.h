// A test dispatcher for hook sites that hand registers to the host: at each
// site it records the site with x0..x30, applies the register changes the
// test chose for that site, then runs the test's extra step if it set one.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/guest.h"
#include "runtime/guest_access.h"

namespace hook_edits {

// A register change at a site: 'x' adds to a w register, 'v' sets an x
// register, 's' adds to an s register.
struct Edit {
  uint64_t site;
  char kind;
  int reg;
  int64_t value;
};

inline std::vector<Edit> edits;
inline std::vector<std::pair<uint64_t, std::vector<uint64_t>>> seen;  // site, x0..x30
inline std::function<void(GuestContext*, uint64_t)> extra;

inline void reset() {
  edits.clear();
  seen.clear();
  extra = nullptr;
}

inline int dispatcher(GuestContext* c, uint64_t site) {
  seen.emplace_back(site, std::vector<uint64_t>(c->x, c->x + 31));
  for (const Edit& e : edits) {
    if (e.site != site) continue;
    if (e.kind == 's')
      guest_set_float(c, e.reg, guest_float(c, e.reg) + static_cast<float>(e.value));
    else if (e.kind == 'v')
      c->x[e.reg] = static_cast<uint64_t>(e.value);
    else
      c->x[e.reg] = static_cast<uint32_t>(static_cast<int32_t>(c->x[e.reg]) + static_cast<int32_t>(e.value));
  }
  if (extra) extra(c, site);
  return 0;
}

}  // namespace hook_edits
