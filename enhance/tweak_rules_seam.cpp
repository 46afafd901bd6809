// Stand-in for the rule tweaks' hook until the gameplay tweaks exist: every
// rule site lets the game run. Weak, so the real definition replaces it;
// delete this file when it lands.
#include "enhance/tweak_rules.h"

__attribute__((weak)) int tweak_rules_hook(GuestContext*, uint64_t) { return 0; }
