// The text fit over the player's data: the message rules on fuzzed line
// arrays (game allocations, grown through a resize that fails where the
// input says), and the layout-id shifts, scopes, command window and patches
// on a fuzzed layout table (a game allocation, its count fuzzed) with a
// fuzzed narrowed state, shrink, margin, menu mode and controller look.
//
// The input:
//   1 byte    the share of the input that is text (n x size / 256 bytes)
//   the text: its lines split at line feeds; its first byte the page size
//             and the bits of the resizes to refuse
//   the rest: 8 bytes of state (margin s8, shrink, flags: narrowed, look,
//             menu open; menu mode, config page, language, scope steps,
//             frames), then the layout table as the game reads it
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/ctrlui_state.h"
#include "enhance/enh_calls.h"
#include "enhance/textfit_layout.h"
#include "enhance/textfit_rules.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "runtime/java_state.h"
#include "support/game_fuzz.h"

// The log is silent (support/engine_fuzz.h), its test-hook notices too.
bool log_test_hook_ignored(const char*) { return false; }

namespace {

struct Resizes {
  uint32_t refuse;
  int n = 0;
};
char* resize(void* context, char* line, int32_t size) {
  auto* r = static_cast<Resizes*>(context);
  if ((r->refuse >> (r->n++ % 32) & 1) != 0) return nullptr;
  return guest_ptr<char>(enh_game_string_move(guest_addr(line), size));
}

void text_rules(GameFuzz& f, const uint8_t* data, size_t size) {
  if (size < 5) return;
  const int32_t page = data[0] % 8;
  Resizes r{static_cast<uint32_t>(data[1] | data[2] << 8 | data[3] << 16 | data[4] << 24)};
  const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
  const std::string cut = text.substr(0, text.find('\0'));
  std::vector<char> buffer(cut.size() + 1 + data[0] % 3);
  textfit_join_lines(cut.c_str(), buffer.data(), buffer.size() - data[0] % 3);
  uint8_t marks[64];
  const int32_t n_marks = textfit_paragraph_marks(cut.c_str(), page, marks, 64);
  std::vector<uint64_t> lines;
  for (size_t at = 0;;) {
    const size_t e = cut.find('\n', at);
    const std::string line = cut.substr(at, e == std::string::npos ? std::string::npos : e - at);
    std::vector<uint8_t> bytes(line.begin(), line.end());
    bytes.push_back(0);
    lines.push_back(f.tracked_copy(bytes));
    if (e == std::string::npos || lines.size() == 64) break;
    at = e + 1;
  }
  std::vector<char*> ptrs;
  for (uint64_t l : lines) ptrs.push_back(guest_ptr<char>(l));
  const auto count = static_cast<int32_t>(ptrs.size());
  std::vector<int32_t> pads(ptrs.size());
  textfit_page_padding(ptrs.data(), count, page, pads.data());
  std::vector<int32_t> out(256);
  textfit_page_starts(ptrs.data(), count, page, marks, n_marks, out.data(), static_cast<int32_t>(out.size()));
  textfit_fix_line_starts(ptrs.data(), count, resize, &r);
  for (char* p : ptrs) f.engine->call(FREE_, {guest_addr(p)});
}

void layout(GameFuzz& f, const uint8_t* data, size_t size) {
  if (size < 8) return;
  const int8_t margin = static_cast<int8_t>(data[0]);
  const uint8_t flags = data[2];
  textfit_reset_for_tests();
  ctrlui_settings_apply((flags & 2) != 0 ? 2 : 0, 0);
  java_language_store(data[5] % 9);
  f.game->menu.is_open = (flags & 4) != 0 ? 1 : 0;
  f.game->menu.mode = data[3] % 17;
  f.game->menu.config_page = data[4] % 3;
  const std::vector<uint8_t> table(data + 8, data + size);
  f.game->layout_table = table.empty() ? 0 : f.tracked_copy(table);
  g_textfit.narrowed = (flags & 1) != 0;
  g_textfit.shrink = data[1] % 198 - 1;
  for (int scope = 0; scope < 4; ++scope) enh_layout_id_shift(margin, scope);
  for (int k = 0; k < 8; ++k) enh_layout_scope((data[6] >> k & 1) != 0, margin);
  textfit_member_scope(true);
  textfit_member_scope(false);
  for (int frame = 0; frame < data[7] % 40; ++frame) {
    textfit_save_layout((flags & 8) != 0 && frame % 2 == 0);
    textfit_menu_row_patch();
    textfit_save_info_layout();
    textfit_cmd_window_update(margin, ctrlui_active() == 1 && frame < 5);
  }
  textfit_save_layout(false);
  if (f.game->layout_table != 0) f.engine->call(FREE_, {f.game->layout_table});
  f.game->layout_table = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameFuzz* f = new GameFuzz(fuzz_engine_on_colour_image());
  if (size < 1 || size > (1u << 16)) return 0;
  f->begin();
  const size_t text = (size - 1) * data[0] / 256;
  text_rules(*f, data + 1, text);
  layout(*f, data + 1 + text, size - 1 - text);
  ctrlui_reset_for_tests();
  textfit_reset_for_tests();
  f->engine->end();
  return 0;
}
