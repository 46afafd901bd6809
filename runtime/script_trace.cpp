/*
 * Watches game functions at their entry: script_trace_hook picks a handler by site offset, and the
 * handler reads its arguments from guest registers and memory without changing them. Where a
 * handler serves the scripted runs, with a tag, the player position or the map count, it does so
 * before testing the flags that script_trace_configure sets, so that work goes on with the traces
 * off. The globals carry what the suppression of repeats needs from call to call. None of them is
 * locked, so callers must stay on one thread.
 */
#include "runtime/script_trace.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/guest_args.h"
#include "runtime/guest_hooks.h"
#include "runtime/libc_time.h"
#include "runtime/log.h"

namespace {

using EF = FieldEventFields;

bool g_traces = false;          // TRX_HOOKS set
bool g_position_trace = false;  // "pad" or "all"
bool g_all = false;             // "all": every event line
ScriptTagReporter g_reporter = nullptr;

ScriptPlayerPosition g_player{0, -1, -1};
int32_t g_map_changes = 0;

// The last position and slide-pad text logged.
bool g_position_logged = false;
// Means something only once g_position_logged is set; without that flag a first position of all
// zeros would match this zeroed array and go unlogged.
int32_t g_last_position[4];
char g_last_slidepad[128];

// How often each event line (event e <= 1023, line i <= 255) was logged
// since the last map load.
constexpr int kEvents = 1024, kLinesPerEvent = 256;
std::array<uint8_t, kEvents * kLinesPerEvent> g_line_counts;

struct OpcodeName {
  int opcode;
  const char* name;
};
// Opcodes absent here show as "?". One from 125 to 149 cannot be added without enlarging the
// table, since its index would be 231 to 255.
constexpr OpcodeName kOpcodeNames[] = {
    {0, "MESSAGE"},
    {1, "SENTENCE"},
    {2, "MAP_NAME"},
    {3, "VARIABLE"},
    {4, "FLAG"},
    {6, "TIMER"},
    {7, "MONEY_ADD"},
    {8, "ITEM_ADD"},
    {9, "EQUIP"},
    {11, "JOB_CHANGE"},
    {13, "ABILITY"},
    {14, "MAGIC"},
    {16, "MEMBER_HP"},
    {17, "MEMBER_MP"},
    {18, "MEMBER_CONDITION"},
    {19, "RECOVER"},
    {20, "ENTRY_SET"},
    {22, "PARTY_EDIT"},
    {23, "PARTY_SET"},
    {24, "MEMBER_ENTRY"},
    {26, "MEMBER_ANIME_CHANGE"},
    {27, "LOOK_CHARA_CHANGE"},
    {31, "CHARA_SPEED"},
    {32, "CHARA_POSITION"},
    {33, "CHARA_VISIBLE"},
    {34, "CHARA_OFFSET_X"},
    {35, "CHARA_OFFSET_Y"},
    {36, "CHARA_HIT"},
    {37, "EFFECT"},
    {38, "EFFECT_STOP"},
    {39, "PALETTE"},
    {40, "PALETTE_STOP"},
    {41, "PALETTE_SET"},
    {42, "FADE"},
    {43, "FLASH"},
    {44, "SHAKE"},
    {46, "MAP_SCROLL"},
    {47, "MAP_WRITE"},
    {48, "EXTRA_OBJ"},
    {49, "WINDOW_CLOSE"},
    {50, "WAIT"},
    {52, "BGM_FADE"},
    {53, "BGM_PLAY"},
    {54, "SE_PLAY"},
    {55, "BGM_STOP"},
    {56, "SE_STOP"},
    {57, "ENCOUNT_BGM_CHANGE"},
    {58, "ENCOUNT_RATIO_CHANGE"},
    {59, "YES_NO"},
    {60, "DIVERGE"},
    {61, "IF"},
    {63, "GOTO"},
    {64, "GOTO_RANDOM"},
    {65, "MAP_CHANGE"},
    {66, "VIEW_MODE_CHANGE"},
    {67, "OBLIQUE"},
    {79, "SHOP"},
    {80, "ENCOUNT"},
    {81, "SAVE"},
    {82, "WEB_CONNECT"},
    {83, "CERTIFY"},
    {84, "QUIT_TITLE"},
    {85, "GAME_CLEAR"},
    {86, "COMMENT"},
    {87, "EXIT"},
    {90, "EVENT_ANIME_CHANGE"},
    {94, "TELEPORT"},
    {97, "DOWNLOAD"},
    {100, "MAP_FLAGS_CHANGE"},
    {101, "IF_END"},
    {102, "CALL"},
    {103, "KEY_INPUT"},
    {104, "CHARA_ACTION"},
    {105, "CHARA_ACTION_WAIT"},
    {106, "LABEL"},
    {107, "VARIABLE_SET_LIST"},
    {108, "NAME_INPUT"},
    {109, "JOB_CONTROL"},
    {110, "FOG_CONTROL"},
    {111, "PARTY_MERGE"},
    {112, "MENU_FLAGS_CONTROL"},
    {113, "PARTY_INFO_SWAP"},
    {114, "MAP_ZOOM"},
    {115, "MEMBER_JOB_POINT"},
    {116, "ENCOUNT_EFFECT"},
    {117, "JINGLE_PLAY"},
    {118, "HELP"},
    {119, "SOUND_WAIT"},
    {120, "MESSAGE_WAIT"},
    {121, "MEMBER_NAME_CHANGE"},
    {122, "CHARA_PARAM_CHANGE"},
    {123, "PARTY_MEMORY_PARAM"},
    {124, "MEMBER_LEVEL"},
    {150, "SCREEN_FILTER"},
    {160, "SYSTEM_BUTTON_SET"},
    {161, "SYSTEM_BUTTON_ERASE"},
    {170, "VIEW_WORLD_MAP"},
    {171, "EQUIP_DISABLE_FLAG_SET"},
};

// The trace's table: index (opcode + 106) mod 256, 231 entries.
constexpr int kOpcodeTableSize = 231;
// Filled at compile time, so an entry with an index outside the array stops the build. Opcode 150
// goes to index 0, 171 to 21, 0 to 106 and 124 to 230, the last one.
struct OpcodeTable {
  const char* names[kOpcodeTableSize] = {};
  constexpr OpcodeTable() {
    for (const OpcodeName& n : kOpcodeNames) names[(n.opcode + 106) % 256] = n.name;
  }
};
constexpr OpcodeTable kOpcodeTable;

void report(const char* tag) {
  if (g_reporter != nullptr) g_reporter(tag);
}

int32_t word(GuestContext* ctx, int n) { return guest_int(ctx, n); }

void set_map_change(GuestContext* ctx) {
  if (!g_traces) return;
  // The seventh value is a single byte whose upper register bits carry no meaning, hence the mask.
  // The eighth no longer fits the argument registers x0 to x7 and lies at the stack pointer.
  log_printf("[hook] f%d SetMapChange(%d, %d, %d, %d, %d, %d, %d, %d)\n", guest_frame_count, word(ctx, 1), word(ctx, 2),
             word(ctx, 3), word(ctx, 4), word(ctx, 5), word(ctx, 6), static_cast<int>(ctx->x[7] & 0xff),
             static_cast<int>(guest_read<uint8_t>(ctx->sp)));
}

void load_map(GuestContext* ctx) {
  // After a map load each line may be logged twice again.
  g_line_counts.fill(0);
  // Raised before the tag goes out, so a reporter that asks for the count already sees this load.
  g_map_changes += 1;
  char tag[32];
  std::snprintf(tag, sizeof tag, "map%d", word(ctx, 1));
  report(tag);
  if (g_traces)
    log_printf("[hook] f%d LoadMap(%d, %d, %d, %d, %d, %d) rand %llu\n", guest_frame_count, word(ctx, 1), word(ctx, 2),
               word(ctx, 3), word(ctx, 4), word(ctx, 5), static_cast<int>(ctx->x[6] & 0xff),
               static_cast<unsigned long long>(libc_rand_calls()));
}

void move_chara_control(GuestContext* ctx) {
  const uint64_t a = guest_pointer(ctx, 1);
  const int32_t v[4] = {guest_read<int32_t>(a + 8), guest_read<int32_t>(a + 12), guest_read<int32_t>(a + 16),
                        guest_read<int32_t>(a + 24)};
  // Stored with the traces off as well, since script_trace_player returns it; the facing at byte
  // 24 serves the trace alone.
  g_player = ScriptPlayerPosition{v[0], v[1], v[2]};
  if (!g_position_trace) return;
  // All four values count, so a turn on the spot is logged while standing still is not.
  if (g_position_logged && std::memcmp(v, g_last_position, sizeof v) == 0) return;
  std::memcpy(g_last_position, v, sizeof v);
  g_position_logged = true;
  log_printf("[hook] f%d player layer %d at (%d, %d) facing %d\n", guest_frame_count, v[0], v[1], v[2], v[3]);
}

void set_menu_name_input(GuestContext* ctx) {
  report("name");
  if (g_traces)
    log_printf("[hook] f%d SetMenuNameInput(title %d, default %d, member %d, flag %d)\n", guest_frame_count,
               word(ctx, 1), word(ctx, 2), word(ctx, 3), word(ctx, 4));
}

// " %02x" for each of the `count` bytes after the opcode, as far as they can be read.
std::string dump_bytes(uint64_t line, int count) {
  std::string out;
  // Starts at 1 to skip the opcode. Each byte is probed before it is read, because the count for a
  // line of unknown length may run past readable memory.
  for (int k = 1; k <= count; ++k) {
    if (!guest_memory_readable(line + k, 1)) break;
    // A space, two hex digits and the terminator fill this exactly.
    char b[4];
    std::snprintf(b, sizeof b, " %02x", guest_read<uint8_t>(line + k));
    out += b;
  }
  return out;
}

// Finds the event number and line index at bytes 20 and 24 of argument 1, then follows the field
// object's tables to that event's line.
void move_event_script(GuestContext* ctx) {
  const uint64_t field = guest_pointer(ctx, 0);
  const uint64_t a = guest_pointer(ctx, 1);
  const int32_t e = guest_read<int32_t>(a + 20);
  const int32_t i = guest_read<int32_t>(a + 24);
  const int32_t count = guest_read<int32_t>(guest_read<uint64_t>(field + EF::kLineCounts) + 4 * int64_t{e});
  const char* prefix = e >= guest_read<int32_t>(field + EF::kFirstCommonEvent) ? "c" : "";
  // This lookup and the next are deferred, so a call that logs nothing does not touch the headers.
  auto header = [&] { return guest_read<uint64_t>(guest_read<uint64_t>(field + EF::kHeaders) + 8 * int64_t{e}); };
  auto event_id = [&] {
    const uint64_t h = header();
    // Big-endian: bytes 01 10 give 0x110, or 272.
    return (guest_read<uint8_t>(h) << 8) | guest_read<uint8_t>(h + 1);
  };

  // An index equal to the count means the event has run out of lines. Leaving here keeps the table
  // read below within its entries and sends no tag.
  if (i >= count) {
    if (g_traces && g_all)
      log_printf("[hook] f%d event %s%d id %d line %d: end\n", guest_frame_count, prefix, e, event_id(), i);
    return;
  }
  const uint64_t table = guest_read<uint64_t>(guest_read<uint64_t>(field + EF::kLines) + 8 * int64_t{e});
  const uint64_t line = guest_read<uint64_t>(table + 8 * int64_t{i});
  const uint8_t opcode = guest_read<uint8_t>(line);
  char tag[8];
  std::snprintf(tag, sizeof tag, "op%02x", opcode);
  // Comes before the repeat limit, so the scripted runs get a tag however often a line is
  // executed.
  report(tag);
  if (!g_traces) return;
  if (!g_all && e >= 0 && e < kEvents && i >= 0 && i < kLinesPerEvent) {
    uint8_t& seen = g_line_counts[static_cast<size_t>(e) * kLinesPerEvent + static_cast<size_t>(i)];
    if (seen >= 2) return;
    seen += 1;
  }
  // The length is the distance to the next line's address; the last line has no successor and gets
  // 0.
  const int64_t length =
      i + 1 < count ? static_cast<int64_t>(guest_read<uint64_t>(table + 8 * (int64_t{i} + 1)) - line) : 0;
  // Length 5 gives 4 bytes, 30 is cut to 24 and gives 23, 1 gives none, and 0 or 64 falls back to
  // 11.
  const int bytes = length >= 1 && length <= 63 ? static_cast<int>(std::min<int64_t>(length, 24)) - 1 : 11;
  const uint64_t h = header();
  log_printf("[hook] f%d event %s%d id %d boot %d line %d/%d op %02x %s:%s\n", guest_frame_count, prefix, e, event_id(),
             guest_read<uint8_t>(h + 8), i, count, opcode, script_event_opcode_name(opcode),
             dump_bytes(line, bytes).c_str());
}

void slide_pad(GuestContext* ctx) {
  if (!g_position_trace) return;
  const uint64_t pad = guest_pointer(ctx, 0);
  char text[128];
  std::snprintf(text, sizeof text, "pressed %d shown %d tracking %d finger (%.0f, %.0f) centre (%.0f, %.0f)",
                guest_read<uint8_t>(pad + 15), guest_read<uint8_t>(pad + 162), guest_read<uint8_t>(pad + 163),
                static_cast<double>(guest_read<float>(pad + 104)), static_cast<double>(guest_read<float>(pad + 108)),
                static_cast<double>(guest_read<float>(pad + 172)), static_cast<double>(guest_read<float>(pad + 176)));
  // The finished text is the key for spotting repeats. Its coordinates are rounded, so a finger
  // moving from 100.1 to 100.4 logs nothing new.
  if (std::strcmp(text, g_last_slidepad) == 0) return;
  std::memcpy(g_last_slidepad, text, sizeof text);
  log_printf("[hook] f%d slidepad %s\n", guest_frame_count, text);
}

}  // namespace

int script_trace_hook(GuestContext* ctx, uint64_t site) {
  switch (site) {
    case kSiteSetMapChange:
      set_map_change(ctx);
      break;
    case kSiteLoadMap:
      load_map(ctx);
      break;
    case kSiteMoveCharaControl:
      move_chara_control(ctx);
      break;
    case kSiteSetMenuNameInput:
      set_menu_name_input(ctx);
      break;
    case kSiteMoveEventScript:
      move_event_script(ctx);
      break;
    case kSiteSlidePadCalcDir:
      slide_pad(ctx);
      break;
    default:
      // A site without a handler still shows up by its offset.
      if (g_traces) log_printf("[hook] f%d +%#llx\n", guest_frame_count, static_cast<unsigned long long>(site));
      break;
  }
  return 0;
}

// The string is compared here and not kept. Line counts and last logged values stay as they are;
// only script_trace_reset_for_tests clears them all.
void script_trace_configure(const char* hooks) {
  g_traces = hooks != nullptr;
  g_all = hooks != nullptr && std::strcmp(hooks, "all") == 0;
  g_position_trace = hooks != nullptr && (g_all || std::strcmp(hooks, "pad") == 0);
}

bool script_trace_on() { return g_traces; }

void script_trace_set_tag_reporter(ScriptTagReporter reporter) { g_reporter = reporter; }
void script_trace_report(const char* name) { report(name); }

// A map load does not reset this: until the next MoveCharaControl it holds the position from
// before the load.
ScriptPlayerPosition script_trace_player() { return g_player; }
int32_t script_trace_map_changes() { return g_map_changes; }

const char* script_event_opcode_name(uint8_t opcode) {
  // Opcodes from 150 wrap to the front, so 255 gives 105. Those from 125 to 149 give 231 to 255
  // and must fail the bound test before the array is read.
  const int index = (opcode + 106) % 256;
  const char* name = index < kOpcodeTableSize ? kOpcodeTable.names[index] : nullptr;
  return name != nullptr ? name : "?";
}

void script_trace_reset_for_tests() {
  script_trace_configure(nullptr);
  g_reporter = nullptr;
  g_player = ScriptPlayerPosition{0, -1, -1};
  g_map_changes = 0;
  // Clearing the flag is enough, as g_last_position is not compared until it is set again.
  g_position_logged = false;
  g_last_slidepad[0] = '\0';
  g_line_counts.fill(0);
}
