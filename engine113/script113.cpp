/*
 * Replays input, memory dumps and game events at chosen frame numbers, as given by command line
 * options. The option functions parse each value into the shared script s, and the frame functions
 * then walk its lists and act on the entries due at the number they are given. Touches are scaled
 * to the screen and sent to the game, dumps copy guest memory to a file, and events call game
 * functions or write guest memory. Single-frame entries match by equality, so an option must be
 * parsed before its frame comes, and an entry whose frame has passed does not run later.
 */
#include "engine113/script113.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine113/game_start113.h"
#include "engine113/guest_memory.h"
#include "engine113/log113.h"
#include "engine113/padui113.h"

namespace {

// Game functions the events call (bit 0: Thumb).
constexpr uint32_t kSetMapChange = 0x100A0CD1;
constexpr uint32_t kSetMapChangeLoad = 0x100A1E63;
constexpr uint32_t kSetNextMode = 0x100A1EE7;
constexpr uint32_t kSetFlag = 0x100B3609;
constexpr uint32_t kSetVariable = 0x100B3841;
constexpr uint32_t kInitAppearEnemy = 0x1007DE2D;
constexpr uint32_t kLoadFormation = 0x1009D4E9;
constexpr uint32_t kBattleSetup = 0x10092729;

// Applies to taps, repeated taps and holds separately, 16 of each.
constexpr size_t kInputLimit = 16;
constexpr size_t kDumpLimit = 8;
constexpr size_t kEventLimit = 32;
constexpr uint32_t kDumpBytes = 0x80000;

struct Tap {
  int frame;
  float x, y;
};
// Frames 100 to 120 with period 10 touch down at 100, 110 and 120, and lift at 102, 112 and 122.
// The period is a divisor, so the parser admits only values above 0.
struct RepeatedTap {
  int first, last, period;
  float x, y;
};
// dx and dy are the offset from the start point, reached in one jump: 10:14:100:200:50:0 goes down
// at 100,200 on frame 10, moves to 150,200 on frames 11 to 13 and lifts there on 14.
struct Hold {
  int first, last;
  float x, y, dx, dy;
};
struct Dump {
  int frame;
  std::string file;
};
enum EventType { kMap, kBattle, kFlag, kVar, kMode, kBattlePoke };
struct Event {
  int type;
  int frame;
  // Meaning depends on the type: map id, x, y, dir, scenario; formation; type, index, value; mode;
  // or offset, size, value.
  int v[5];
};

struct Script {
  std::vector<Tap> taps;
  std::vector<RepeatedTap> repeated;
  std::vector<Hold> holds;
  std::vector<Dump> dumps;
  int script_w = 0, script_h = 0;
  std::vector<Event> events;
  // Stays -1 until --force-back is given.
  int force_back = -1;
};
Script s;

[[noreturn]] void usage_exit(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
  std::exit(2);
}

// A full list takes the option and drops its value, with a line.
bool dropped(const char* option, const char* value, size_t limit) {
  log_printf_113("%s %s dropped: at most %zu\n", option, value, limit);
  return true;
}

void add_event(const Event& e) {
  if (s.events.size() >= kEventLimit) usage_exit("too many script events\n");
  s.events.push_back(e);
}

// Whether [address, address + length) is guest memory the host may touch.
bool guest_range_ok(uint64_t address, uint64_t length) {
  // The sum is made in 64 bits so that it cannot wrap: 0xFFFFFFFF + 4 stays above the 32-bit
  // range. Both callers pass a 32-bit address, so the narrowing cast loses nothing.
  return address >= kGuestLowEnd && address + length <= kGuestSpaceSize &&
         !guest_stack_gap_touches(static_cast<uint32_t>(address), length);
}

// Action 0 is down, 1 move and 2 up.
void touch(int action, float x, float y, float sx, float sy) { guest_touch_113(action, x * sx, y * sy); }

}  // namespace

int script_force_back() { return s.force_back; }

// True means the option belongs here, even when its value did not parse and nothing was added;
// false leaves it to another parser.
bool script_input_option(const char* option, const char* value) {
  if (std::strcmp(option, "--tap") == 0) {
    if (s.taps.size() >= kInputLimit) return dropped(option, value, kInputLimit);
    Tap t;
    if (std::sscanf(value, "%d:%f:%f", &t.frame, &t.x, &t.y) == 3) s.taps.push_back(t);
    return true;
  }
  if (std::strcmp(option, "--tapevery") == 0) {
    if (s.repeated.size() >= kInputLimit) return dropped(option, value, kInputLimit);
    RepeatedTap t;
    if (std::sscanf(value, "%d:%d:%d:%f:%f", &t.first, &t.last, &t.period, &t.x, &t.y) == 5 && t.period > 0)
      s.repeated.push_back(t);
    return true;
  }
  if (std::strcmp(option, "--hold") == 0) {
    if (s.holds.size() >= kInputLimit) return dropped(option, value, kInputLimit);
    // dx and dy may be left out, and then stay 0 for a hold that does not move.
    Hold h{0, 0, 0, 0, 0, 0};
    if (std::sscanf(value, "%d:%d:%f:%f:%f:%f", &h.first, &h.last, &h.x, &h.y, &h.dx, &h.dy) >= 4) s.holds.push_back(h);
    return true;
  }
  if (std::strcmp(option, "--gcdump") == 0) {
    if (s.dumps.size() >= kDumpLimit) return dropped(option, value, kDumpLimit);
    Dump d;
    int used = 0;
    // %n stores how many characters were read and does not count in sscanf's result. "120:a.bin"
    // gives used 3 and the file a.bin; "120" and "120:" both fall back to gc.bin.
    if (std::sscanf(value, "%d%n", &d.frame, &used) == 1) {
      d.file = value[used] == ':' && value[used + 1] != '\0' ? std::string(value + used + 1) : "gc.bin";
      s.dumps.push_back(d);
    }
    return true;
  }
  if (std::strcmp(option, "--script-size") == 0) {
    int w = 0, h = 0;
    if (std::sscanf(value, "%dx%d", &w, &h) == 2) {
      s.script_w = w;
      s.script_h = h;
    }
    return true;
  }
  return false;
}

// Only a tap's touch down is announced to the pad UI first.
void script_input_frame(int n, int width, int height) {
  // Without a script size, coordinates are screen pixels. With 640x360 on a 1280x720 screen both
  // factors are 2, so a tap at 100,50 lands at 200,100; the log shows the unscaled numbers.
  const float sx = s.script_w > 0 ? static_cast<float>(width) / s.script_w : 1.0f;
  const float sy = s.script_h > 0 ? static_cast<float>(height) / s.script_h : 1.0f;
  for (const Tap& t : s.taps) {
    if (n == t.frame) {
      padui_on_touch_113();
      touch(0, t.x, t.y, sx, sy);
      log_printf_113("frame %d: touch %s at %.0f,%.0f\n", n, "down", t.x, t.y);
    } else if (n == t.frame + 2) {
      touch(2, t.x, t.y, sx, sy);
      log_printf_113("frame %d: touch %s at %.0f,%.0f\n", n, "up", t.x, t.y);
    }
  }
  for (const Hold& h : s.holds) {
    if (n == h.first) {
      touch(0, h.x, h.y, sx, sy);
    } else if (n > h.first && n < h.last) {
      touch(1, h.x + h.dx, h.y + h.dy, sx, sy);
    } else if (n == h.last) {
      touch(2, h.x + h.dx, h.y + h.dy, sx, sy);
    }
  }
  for (const RepeatedTap& t : s.repeated) {
    // The two extra frames let a tap that began on the last frame still lift. The n <= last test
    // below stops a new one starting in them: with first 100, last 118 and period 10, frame 120
    // has phase 0 but sends nothing.
    if (n < t.first || n > t.last + 2) continue;
    const int phase = (n - t.first) % t.period;
    if (phase == 0 && n <= t.last) {
      touch(0, t.x, t.y, sx, sy);
    } else if (phase == 2) {
      touch(2, t.x, t.y, sx, sy);
    }
  }
}

void script_dump_frame(int frame) {
  for (const Dump& d : s.dumps) {
    if (d.frame != frame) continue;
    const uint32_t gc = guest_game_class_113();
    bool ok = false;
    if (gc != 0 && guest_range_ok(gc, kDumpBytes)) {
      if (FILE* f = std::fopen(d.file.c_str(), "wb")) {
        ok = std::fwrite(guest_memory_base() + gc, 1, kDumpBytes, f) == kDumpBytes;
        // fclose comes first in the condition so that the file is closed even after a short write;
        // an error while closing also counts as a failed dump.
        ok = std::fclose(f) == 0 && ok;
      }
    }
    log_printf_113("--gcdump frame %d: GameClass %#x -> %s\n", frame, gc, ok ? d.file.c_str() : "FAILED");
  }
}

bool script_event_option(const char* option, const char* value) {
  Event e{};
  if (std::strcmp(option, "--map") == 0) {
    // Omitted fields keep these defaults: "30:5" asks for map 5 at 0,0 with dir 0, and scenario -1
    // means none was given.
    int v[6] = {0, 0, 0, 0, 0, -1};
    if (std::sscanf(value, "%d:%d:%d:%d:%d:%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) < 2)
      usage_exit("--map N:id[:x:y:dir[:scenario]]\n");
    e = {kMap, v[0], {v[1], v[2], v[3], v[4], v[5]}};
  } else if (std::strcmp(option, "--battle") == 0) {
    if (std::sscanf(value, "%d:%d", &e.frame, &e.v[0]) != 2) usage_exit("--battle N:formation\n");
    e.type = kBattle;
  } else if (std::strcmp(option, "--flag") == 0 || std::strcmp(option, "--var") == 0) {
    if (std::sscanf(value, "%d:%d:%d:%d", &e.frame, &e.v[0], &e.v[1], &e.v[2]) != 4) {
      std::fprintf(stderr, "%s N:type:index:value\n", option);
      std::fflush(stderr);
      std::exit(2);
    }
    e.type = option[2] == 'f' ? kFlag : kVar;
  } else if (std::strcmp(option, "--bpoke") == 0) {
    // %i also takes hexadecimal, so offsets can be written as 0x1F0; a leading 0 makes the number
    // octal.
    if (std::sscanf(value, "%d:%i:%i:%i", &e.frame, &e.v[0], &e.v[1], &e.v[2]) != 4)
      usage_exit("--bpoke N:offset:size:value\n");
    e.type = kBattlePoke;
  } else if (std::strcmp(option, "--mode") == 0) {
    if (std::sscanf(value, "%d:%i", &e.frame, &e.v[0]) != 2) usage_exit("--mode N:mode\n");
    e.type = kMode;
  } else if (std::strcmp(option, "--force-back") == 0) {
    // A setting rather than an event, so it returns before add_event and takes no place in the
    // list.
    s.force_back = std::atoi(value);
    return true;
  } else {
    return false;
  }
  add_event(e);
  return true;
}

void script_event_frame(int n) {
  // Events due on the same frame run in the order their options were parsed.
  for (const Event& e : s.events) {
    if (e.frame != n) continue;
    const uint32_t gc = guest_game_class_113();
    // A skipped event is not retried, because its frame number will not match again.
    if (gc == 0) {
      log_printf_113("script: frame %d: no GameClass yet, event skipped\n", n);
      continue;
    }
    const uint32_t field = gc + kGameClassField113;
    const uint32_t battle = gc + kGameClassBattle113;
    auto call = [](uint32_t address, std::initializer_list<uint32_t> args) {
      guest_call_main(address, static_cast<uint32_t>(args.size()), args.begin());
    };
    auto u = [](int v) { return static_cast<uint32_t>(v); };
    switch (e.type) {
      case kMap: {
        const int map = e.v[0], x = e.v[1], y = e.v[2], dir = e.v[3], scenario = e.v[4];
        if (scenario < 0) {
          call(kSetMapChange, {field, 0, u(map), u(-1), u(x), u(y), u(dir), 0, 0});
          log_printf_113("script: SetMapChange(map %d, %d, %d, dir %d) at frame %d\n", map, x, y, dir, n);
        } else {
          // Stored before the call so that the scenario is in place when the game function runs.
          guest_store_113<uint32_t>(gc + kGameClassScenario113, u(scenario), "script");
          call(kSetMapChangeLoad, {field, u(map), u(-1), u(x), u(y), u(dir)});
          log_printf_113("script: scenario %d, SetMapChangeLoad(map %d, %d, %d, dir %d) at frame %d\n", scenario, map,
                         x, y, dir, n);
        }
        break;
      }
      case kBattle:
        // The battle is set up and its formation loaded before the field is told to change mode.
        call(kBattleSetup, {battle});
        call(kInitAppearEnemy, {battle});
        call(kLoadFormation, {battle, u(e.v[0])});
        call(kSetNextMode, {field, 0x40000});
        log_printf_113("script: battle formation %d (SetNextMode(0x40000)) at frame %d\n", e.v[0], n);
        break;
      case kMode:
        call(kSetNextMode, {field, u(e.v[0])});
        log_printf_113("script: SetNextMode(%#x) at frame %d\n", u(e.v[0]), n);
        break;
      case kBattlePoke: {
        // Any size other than 1 or 2 writes four bytes, while the log line shows the size as
        // given.
        const uint32_t size = e.v[1] == 2 ? 2 : e.v[1] == 1 ? 1 : 4;
        // The mask makes negative offsets work: battle 0x20001000 with offset -4 sums to
        // 0x120000FFC and becomes 0x20000FFC.
        const uint64_t address = (uint64_t{battle} + u(e.v[0])) & 0xFFFFFFFFu;
        if (!guest_range_ok(address, size)) {
          log_printf_113("script: battle+%#x (%d) = %#x at frame %d: outside guest memory, skipped\n", u(e.v[0]),
                         e.v[1], u(e.v[2]), n);
          break;
        }
        const uint32_t a = static_cast<uint32_t>(address);
        if (size == 2)
          guest_store_113<uint16_t>(a, static_cast<uint16_t>(e.v[2]), "script");
        else if (size == 1)
          guest_store_113<uint8_t>(a, static_cast<uint8_t>(e.v[2]), "script");
        else
          guest_store_113<uint32_t>(a, u(e.v[2]), "script");
        log_printf_113("script: battle+%#x (%d) = %#x at frame %d\n", u(e.v[0]), e.v[1], u(e.v[2]), n);
        break;
      }
      case kFlag:
      case kVar:
        call(e.type == kFlag ? kSetFlag : kSetVariable, {field, u(e.v[0]), u(e.v[1]), u(e.v[2])});
        log_printf_113("script: %s[%d][%d] = %d at frame %d\n", e.type == kFlag ? "flag" : "var", e.v[0], e.v[1],
                       e.v[2], n);
        break;
    }
  }
}

#if TRX_TEST_HOOKS
// Assigning a fresh Script empties every list and also puts the script size and force_back back to
// their defaults.
void script_test_reset_113() { s = Script{}; }
#endif
