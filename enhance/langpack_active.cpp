// The embedded pack's on flag and its one parsed copy.
#include "enhance/langpack.h"
#include "runtime/log.h"

namespace {

// Translates message blocks through one shared pack, parsed by the first call that arrives while
// the flag is on and reused by later ones.
bool g_active = false;
bool g_parsed = false;
LangPack g_pack;

void parse_once(const char* text, size_t size) {
  // Set before the parse and whatever its result: after a failed allocation the pack stays empty,
  // every block gets null, and no later call retries.
  g_parsed = true;
  g_pack.parse(text, size);
  log_printf("langpack: es, %d strings (%d English strings with more than one translation)\n",
             static_cast<int>(g_pack.size()), g_pack.ambiguous());
}

}  // namespace

void langpack_set_active(bool on) { g_active = on; }
bool langpack_active() { return g_active; }

char* langpack_translate_block(const char* block, uint64_t limit, int slots, int groups, int encoding, int* out_size) {
  // Cleared ahead of the flag check, so a null return while off also leaves size 0.
  if (out_size != nullptr) *out_size = 0;
  if (!g_active || out_size == nullptr) return nullptr;
  if (!g_parsed) parse_once(kLangPackText, kLangPackTextSize);
  return g_pack.translate(block, limit, slots, groups, encoding, out_size);
}

// Marks the pack parsed, so the embedded text won't replace this one; the flag still has to be set
// separately.
void langpack_parse_for_tests(const char* text, size_t size) { parse_once(text, size); }

void langpack_reset_for_tests() {
  g_active = false;
  g_parsed = false;
  g_pack = LangPack{};
}
