// Writes the menu_state fuzzer's seeds into the folder given: the party,
// members, bag, shop record, help columns and configuration of
// game/menu/menu_state_fuzz.cpp's input, then operations that run every
// built set-up, every widget set, the containers, the drawing and the fades,
// the help's and the configuration's steps and drawing, and the main menu's,
// the formation's and the suspend screen's steps and drawing, the name
// input's set-up, steps, text box answers and drawing, the member screens'
// machinery, the equipment, status, job and ability screens' and the shop's
// steps and drawing, the item and magic use calls, the item screen's steps
// and drawing over fuzzed bags; and the world map after
// 48 operations.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/seed_files.h"

namespace {

struct Member {
  int16_t commands = 0, slots = 0;
  std::array<int16_t, 6> slot{};
  uint8_t flags = 0, condition = 0;
};
struct Op {
  uint8_t what, mode, sub, flags;
};

void s16(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}

std::vector<uint8_t> input(int8_t row_add, int8_t party_count, const std::array<int8_t, 8>& party,
                           const std::array<Member, 4>& members, int8_t wares, int8_t help_columns, int8_t page,
                           const std::vector<Op>& ops) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(row_add), static_cast<uint8_t>(party_count)};
  for (int8_t id : party) out.push_back(static_cast<uint8_t>(id));
  for (const Member& m : members) {
    s16(out, m.commands);
    s16(out, m.slots);
    for (int16_t s : m.slot) s16(out, s);
    out.push_back(m.flags);
    out.push_back(m.condition);
    for (char c : std::string("Membr") + '\0') out.push_back(static_cast<uint8_t>(c));
  }
  for (int i = 0; i < 16; ++i) {
    s16(out, static_cast<int16_t>(i < 6 ? 1 + 3 * i : 0));
    out.push_back(static_cast<uint8_t>(i < 6 ? 2 + i : 0));
  }
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(wares));
  for (int i = 0; i < 16; ++i) s16(out, static_cast<int16_t>(i < 4 ? 10 + i : 0));
  out.push_back(1);  // the name-input member
  out.push_back(static_cast<uint8_t>(help_columns));
  out.push_back(1);
  out.push_back(2);
  out.push_back(2);
  for (int16_t n : {5, 30, 0, -4}) s16(out, n);
  for (int k = 0; k < 10; ++k) out.push_back(static_cast<uint8_t>(k % 3));
  out.push_back(0);  // the minimap setting
  out.push_back(static_cast<uint8_t>(page));
  for (int k = 0; k < 5; ++k) out.push_back(static_cast<uint8_t>(k * 60));
  for (int k = 0; k < 5; ++k) out.push_back(static_cast<uint8_t>(k % 2));
  for (const Op& o : ops) out.insert(out.end(), {o.what, o.mode, o.sub, o.flags});
  return out;
}

// Every built set-up, then every (mode, sub-state) widget set, the
// containers, the drawing, the fades and the small members.
std::vector<Op> every() {
  std::vector<Op> ops;
  for (uint8_t k = 0; k < 14; ++k) ops.push_back({0, k, static_cast<uint8_t>(k % 8), static_cast<uint8_t>(k)});
  for (uint8_t k = 0; k < 19; ++k) ops.push_back({1, k, static_cast<uint8_t>(k % 16), 3});
  for (uint8_t k = 0; k < 5; ++k) ops.push_back({2, k, k, static_cast<uint8_t>(k)});
  for (uint8_t k = 0; k < 4; ++k) ops.push_back({3, k, k, static_cast<uint8_t>(k)});
  ops.push_back({4, 0, 5, 0});
  ops.push_back({4, 0, 5, 1});
  ops.push_back({5, 3, 2, 0x31});
  ops.push_back({5, 25, 0, 0x10});
  return ops;
}

// The help and the configuration: their set-ups, steps under every key of
// the fuzzer's table in both views and both sub-states, and their drawing.
std::vector<Op> screens() {
  std::vector<Op> ops;
  ops.push_back({0, 8, 0, 0});  // the help's set-up
  for (uint8_t k = 0; k < 16; ++k) ops.push_back({6, 1, static_cast<uint8_t>(k % 4), static_cast<uint8_t>(k * 9)});
  for (uint8_t k = 0; k < 3; ++k) ops.push_back({7, k, 0, 0});
  ops.push_back({0, 6, 0, 0});  // the configuration's set-up
  for (uint8_t k = 0; k < 16; ++k) ops.push_back({6, 0, static_cast<uint8_t>(k % 10), static_cast<uint8_t>(k * 9)});
  for (uint8_t k = 0; k < 3; ++k) ops.push_back({7, k, 0, 0});
  return ops;
}

// The main menu's, the formation's and the suspend screen's steps with
// keys, touches, party-list reports and dialog answers, and the main menu
// drawn behind each.
std::vector<Op> main_screens() {
  std::vector<Op> ops;
  ops.push_back({0, 0, 0, 1});  // the main menu's set-up
  for (uint8_t k = 0; k < 12; ++k)
    ops.push_back(
        {8, static_cast<uint8_t>(3 * (k % 4) << 2), static_cast<uint8_t>(k * 21), static_cast<uint8_t>(k * 37)});
  for (uint8_t k = 0; k < 6; ++k) ops.push_back({9, k, static_cast<uint8_t>(k * 5), static_cast<uint8_t>(k * 45)});
  ops.push_back({0, 5, 0, 0});  // the formation's set-up
  for (uint8_t k = 0; k < 12; ++k)
    ops.push_back({8, static_cast<uint8_t>(1 + (3 * (k % 2) << 2) + (k << 4)), static_cast<uint8_t>(k * 23),
                   static_cast<uint8_t>(k * 41)});
  for (uint8_t k = 0; k < 6; ++k) ops.push_back({8, static_cast<uint8_t>(2 + (k % 4 << 2)), k, 0});
  return ops;
}

// The bytes of a text as operations of four raw bytes (zeros after it).
void raw(std::vector<Op>& ops, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint8_t b[4] = {0, 0, 0, 0};
    for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k) b[k] = static_cast<uint8_t>(bytes[i + k]);
    ops.push_back({b[0], b[1], b[2], b[3]});
  }
}

// The name input: its data (text, reset text, caption, the member sub / 4),
// mode 15's set-up, a tap that opens the entry, the box's answers (six
// two-byte characters, seven characters, a cancel), reset and OK, the
// drawing and DrawAnmCtrl; then over-long texts and a member outside 0-23.
std::vector<Op> name_input() {
  constexpr uint8_t kSetUp = 200, kStep = 201, kDraw = 202, kAnm = 203;
  constexpr uint8_t kRelease = 1, kAnswer = 2, kCancel = 0x80;
  const auto answer = [](int n) { return static_cast<uint8_t>(kAnswer | (n / 2) << 2); };  // n even
  std::vector<Op> ops;
  ops.push_back({kSetUp, 8, 4, 4});
  raw(ops, "Name OldTomoCap");
  ops.push_back({0, 11, 0, 0});  // mode 15's set-up
  ops.push_back({kDraw, 0, 0, 0});
  ops.push_back({kStep, 0, 0, kRelease});
  ops.push_back({kStep, 0, 1, 0});
  ops.push_back({kStep, 2, 1, answer(12)});
  raw(ops, "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC");
  ops.push_back({kDraw, 0, 0, 0});
  ops.push_back({kStep, 1, 0, 0});
  ops.push_back({kStep, 0, 0, kRelease});
  ops.push_back({kStep, 0, 1, answer(8)});
  raw(ops, "Abcdefg");
  ops.push_back({kStep, 0, 0, kRelease});
  ops.push_back({kStep, 0, 1, kAnswer | kCancel});
  ops.push_back({kStep, 2, 0, 0});
  ops.push_back({kAnm, 4, 2, 3});
  ops.push_back({kAnm, 0, 1, 1});
  ops.push_back({kAnm, 31, 0, 0});
  ops.push_back({kSetUp, 40, 40, 12});
  std::string long_text;
  for (int k = 0; k < 40; ++k) long_text += k % 3 == 0 ? "\xF0\x9F\x98\x80" : k % 3 == 1 ? "\xFF\xC3" : "ab";
  raw(ops, long_text.substr(0, 92));
  ops.push_back({kStep, 1, 0, 0});
  ops.push_back({kStep, 0, 0, kRelease});
  ops.push_back({kStep, 0, 1, answer(40)});
  raw(ops, "a\xFF" + std::string(38, 'x'));
  ops.push_back({kDraw, 0, 0, 0});
  ops.push_back({kSetUp, 0, 0x80, 0x30});
  ops.push_back({kStep, 2, 0, 0});
  ops.push_back({kStep, 4, 3, 0});
  ops.push_back({kDraw, 0, 0, 0});
  return ops;
}

// Item and magic use: each of the seven calls over restores, statuses and
// full restores of every kind, with a data operation after each.
std::vector<Op> uses() {
  std::vector<Op> ops;
  ops.push_back({0, 0, 0, 1});  // the main menu's set-up (the party's pictures)
  ops.push_back({2, 2, 0, 0});  // the target panel
  for (uint8_t k = 0; k < 21; ++k) {
    const uint8_t call = static_cast<uint8_t>(210 + k % 7);
    ops.push_back({call, static_cast<uint8_t>(0x26 + k * 49), static_cast<uint8_t>(k * 29 + 0x20),
                   static_cast<uint8_t>(k % 9 + 0x10 * (k % 8) + 1)});
    ops.push_back({static_cast<uint8_t>(10 + k * 7), static_cast<uint8_t>(k * 13), static_cast<uint8_t>(k * 41 + 1),
                   static_cast<uint8_t>(k * 19)});
  }
  return ops;
}

// The magic screen: steps of each sub-state under keys and taps, and its
// drawing, each with a data operation after it.
std::vector<Op> magic_screen() {
  std::vector<Op> ops;
  ops.push_back({0, 2, 0, 0});  // the magic screen's set-up
  for (uint8_t k = 0; k < 20; ++k) {
    const uint8_t call = static_cast<uint8_t>(k % 4 == 3 ? 219 : 218);
    ops.push_back(
        {call, static_cast<uint8_t>(k * 9), static_cast<uint8_t>(k % 5 + (k << 3)), static_cast<uint8_t>(k % 3)});
    ops.push_back({static_cast<uint8_t>(5 + k * 11), static_cast<uint8_t>(k * 37), static_cast<uint8_t>(k * 23 + 16),
                   static_cast<uint8_t>(k % 4 + 1)});
  }
  return ops;
}

// The item screen: its set-up, then steps of each state under keys, taps,
// holds and dialog answers, its drawing, the list length with a row and the
// memory screen, each with a data operation (the bag's slots) after it.
std::vector<Op> item_screen() {
  std::vector<Op> ops;
  ops.push_back({0, 1, 0, 0});  // the item screen's set-up
  for (uint8_t k = 0; k < 22; ++k) {
    const uint8_t call = static_cast<uint8_t>(220 + (k % 5 == 4 ? 1 : k % 4));
    ops.push_back({call, static_cast<uint8_t>(k * 29 + 1), static_cast<uint8_t>(k * 17), static_cast<uint8_t>(k * 43)});
    ops.push_back({static_cast<uint8_t>(k * 23 + 7), static_cast<uint8_t>(k * 61), static_cast<uint8_t>(k * 11 + 3),
                   static_cast<uint8_t>(k * 7)});
  }
  return ops;
}

// The member screens' steps: a swipe of 104 units to the right through
// the whole slide, one of 21 that snaps back, taps on the four icons, and
// the keys and the back button.
std::vector<Op> member_steps() {
  std::vector<Op> ops;
  const auto touch = [&](uint8_t what, uint8_t x, uint8_t y, uint8_t action, uint8_t keys = 0) {
    ops.push_back({what, x, y, static_cast<uint8_t>(action | keys << 5)});
  };
  touch(251, 100, 60, 0);
  touch(251, 140, 60, 1);
  touch(251, 0, 0, 2);
  for (int k = 0; k < 9; ++k) touch(251, 0, 0, 3);
  touch(250, 200, 60, 0);
  touch(251, 192, 60, 1);
  touch(251, 0, 0, 2);
  for (uint8_t x : {190, 210, 230, 240}) {
    touch(251, x, 10, 0);
    touch(251, 0, 0, 2);
  }
  for (uint8_t k = 0; k < 8; ++k) touch(251, 0, static_cast<uint8_t>(k), 3, k);
  return ops;
}

// Slide steps from every state, the icon strip and the arrows, and the
// ability windows and an ability's row text of each member.
std::vector<Op> member_drawing() {
  std::vector<Op> ops;
  for (uint8_t k = 0; k < 10; ++k) ops.push_back({252, 0, static_cast<uint8_t>(0x80 | k), 3});
  for (uint8_t k = 0; k < 6; ++k) ops.push_back({253, static_cast<uint8_t>(k * 41), static_cast<uint8_t>(k * 4), k});
  for (uint8_t k = 0; k < 16; ++k)
    ops.push_back({static_cast<uint8_t>(254 + k % 2), k, static_cast<uint8_t>(k * 17), static_cast<uint8_t>(k * 5)});
  return ops;
  return ops;
}

// ---- The world map ----

struct MapEvent {
  uint8_t fixed, x, y, w, h, hidden, kind;
  int16_t name;
  uint16_t order;
};
struct MapStep {
  uint8_t action;  // 0 none; 1-3 down, move, up of touch 0; 4-6 of touch 1
  float x, y;
  uint8_t key;  // the fuzzer's key table
};
void f32(std::vector<uint8_t>& out, float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}
// The world-map block after 48 operations (fade steps fill up to 48), on an
// input without operations.
std::vector<uint8_t> with_world_map(std::vector<uint8_t> in, size_t ops, const std::vector<MapEvent>& events,
                                    int8_t cells_w, int8_t cells_h, int16_t iw, int16_t ih, float zoom,
                                    const std::vector<MapStep>& steps) {
  for (size_t k = ops; k < 48; ++k) in.insert(in.end(), {4, 0, 5, 0});
  in.push_back(static_cast<uint8_t>(events.size()));
  for (size_t k = 0; k < 16; ++k) {
    const MapEvent e = k < events.size() ? events[k] : MapEvent{};
    in.insert(in.end(),
              {e.fixed, e.x, e.y, e.w, e.h, e.hidden, e.kind, static_cast<uint8_t>(e.name >> 8),
               static_cast<uint8_t>(e.name), static_cast<uint8_t>(e.order >> 8), static_cast<uint8_t>(e.order), 0});
  }
  in.push_back(static_cast<uint8_t>(cells_w));
  in.push_back(static_cast<uint8_t>(cells_h));
  s16(in, iw);
  s16(in, ih);
  for (float v : {zoom, zoom, 0.0f, 0.0f, 0.0f, 0.0f}) f32(in, v);
  in.insert(in.end(), {10, 40, 0, 1, 1});  // vehicle flags from 10, events from 40, both shown
  s16(in, 0);
  for (size_t k = 0; k < 12; ++k) {
    const MapStep st = k < steps.size() ? steps[k] : MapStep{};
    in.push_back(st.action);
    s16(in, static_cast<int16_t>(st.x * 4));
    s16(in, static_cast<int16_t>(st.y * 4));
    in.push_back(st.key);
  }
  return in;
}
std::vector<MapEvent> map_events() {
  return {{1, 3, 4, 2, 2, 0, 2, 1, 5}, {1, 19, 9, 1, 1, 0, 2, 2, 1},         {1, 0, 0, 1, 1, 0, 3, 3, 0},
          {0, 5, 5, 1, 1, 0, 3, 0, 2}, {1, 7, 7, 1, 1, 1, 2, 1, 0},          {1, 8, 8, 1, 1, 0, 4, 2, 0},
          {1, 2, 2, 1, 1, 0, 0, 3, 0}, {1, 250, 250, 9, 9, 0, 2, -5, 0xffff}};
}
// A tab switch, a row choice, a marker tap, a drag, a pinch and the cancel key.
std::vector<MapStep> map_steps() {
  return {{1, 577, 22, 0},  {3, 577, 22, 0},  {1, 492, 74, 0},  {3, 492, 74, 0},  {1, 60, 100, 0},  {3, 60, 100, 0},
          {1, 200, 200, 0}, {2, 150, 170, 0}, {4, 300, 200, 0}, {5, 340, 220, 0}, {2, 120, 160, 0}, {0, 0, 0, 2}};
}

// The equipment and status screens: their set-ups, then steps over every
// sub-state, released widget, key pair, slide and member switch, each drawn.
std::vector<Op> member_screens() {
  std::vector<Op> ops;
  ops.push_back({0, 3, 0, 0});  // the equipment's set-up
  for (uint8_t k = 0; k < 40; ++k)
    ops.push_back(
        {240, static_cast<uint8_t>((k % 16) << 1), static_cast<uint8_t>(k * 13), static_cast<uint8_t>(k * 29)});
  ops.push_back({0, 4, 1, 0});  // the status's set-up
  for (uint8_t k = 0; k < 12; ++k)
    ops.push_back({241, static_cast<uint8_t>(1 | (k % 16) << 1 | (k % 8) << 5), static_cast<uint8_t>(k * 7),
                   static_cast<uint8_t>(k * 37)});
  return ops;
}

// The job and ability screens: member 0's job data, the job screen's set-up,
// steps of every state under the keys and ids of the fuzzer's tables and
// its drawing; then the ability screen's set-up with the job change, its
// steps and drawing.
std::vector<Op> job_screens() {
  std::vector<Op> ops;
  ops.push_back({0xe0, 1, 1, 0});              // member 0's job mask
  ops.push_back({0xe0, 1 + (2 << 2), 1, 20});  // its level in job 0
  ops.push_back({0xe0, 1 + (4 << 2), 1, 3});   // its JP
  ops.push_back({0xe0, 0, 1, 0});              // the job screen's set-up
  for (uint8_t k = 0; k < 18; ++k)
    ops.push_back({0xe0, static_cast<uint8_t>(2 + (k << 2)), static_cast<uint8_t>(1 + (k % 6 << 4) + (k & 2)),
                   static_cast<uint8_t>(k * 9)});
  for (uint8_t k = 0; k < 4; ++k)
    ops.push_back(
        {0xe0, static_cast<uint8_t>(3 + (k << 3)), static_cast<uint8_t>(1 + (k << 4)), static_cast<uint8_t>(k * 17)});
  ops.push_back({0xe0, 0, 0, 9});  // the ability screen's set-up with the change
  for (uint8_t k = 0; k < 16; ++k)
    ops.push_back({0xe0, static_cast<uint8_t>(2 + (k << 2)), static_cast<uint8_t>(k % 8 << 4 | (k & 6)),
                   static_cast<uint8_t>(k * 13)});
  for (uint8_t k = 0; k < 4; ++k)
    ops.push_back(
        {0xe0, static_cast<uint8_t>(3 + (k << 3)), static_cast<uint8_t>(k << 4), static_cast<uint8_t>(k * 29)});
  return ops;
}

}  // namespace

namespace {

// The shop: its set-up, then steps of each state with keys, touches and the
// detail window, a ware's record changed before each, drawn after each.
std::vector<Op> shop() {
  std::vector<Op> ops;
  ops.push_back({5, 0xc0, 0, 1});
  for (uint8_t k = 0; k < 30; ++k)
    ops.push_back({5, static_cast<uint8_t>(0x80 | (k % 11) | (k % 7 == 3 ? 0x10 : 0) | (k % 5 == 2 ? 0x20 : 0)),
                   static_cast<uint8_t>(k * 37), static_cast<uint8_t>(k * 13 + 1)});
  ops.push_back({5, 0xc8, 3, 17});
  ops.push_back({5, 0x87, 0x90, 0});
  return ops;
}

}  // namespace

int main(int argc, char** argv) {
  Member plain;
  plain.commands = 3;
  Member slotted;
  slotted.slots = 3;
  slotted.slot = {1, -1, 0, 0, 0, 0};
  slotted.flags = 1;
  Member odd;
  odd.commands = -7;
  odd.slots = 300;
  odd.slot = {2, 900, -3, 5, 0, 1};
  odd.condition = 0x80;
  Member empty;
  const std::array<Member, 4> members = {plain, slotted, odd, empty};
  const std::array<int8_t, 8> party = {0, 1, -1, 3, -1, 2, -1, -1};
  const SeedFiles seeds = {
      {"whole", input(0, 4, party, members, 4, 3, 0, every())},
      {"no_rows", input(-5, 0, party, members, 100, 0, 1, every())},
      {"negative_rows", input(-9, -3, party, members, -20, -1, 2, every())},
      {"wide", input(20, 8, {0, 1, 2, 3, 0, 1, 2, 3}, members, 64, 120, 7, every())},
      {"empty_party", input(1, 4, {-1, -1, -1, -1, -1, -1, -1, -1}, members, 0, 2, -1, every())},
      {"help_config", input(0, 4, party, members, 4, 3, 2, screens())},
      {"help_config_bad", input(0, 4, party, members, 4, -2, 9, screens())},
      {"main_screens", input(0, 4, party, members, 4, 3, 0, main_screens())},
      {"main_screens_empty_party", input(0, 4, {-1, -1, -1, -1, -1, -1, -1, -1}, members, 4, 3, 0, main_screens())},
      {"name_input", input(0, 4, party, members, 4, 3, 0, name_input())},
      {"uses", input(0, 4, party, members, 4, 3, 0, uses())},
      {"magic_screen", input(0, 4, party, members, 4, 3, 0, magic_screen())},
      {"item_screen", input(0, 4, party, members, 4, 3, 0, item_screen())},
      {"item_screen_rows", input(3, 4, {-1, -1, -1, -1, -1, -1, -1, -1}, members, 4, 3, 0, item_screen())},
      {"uses_empty_party", input(0, 4, {-1, -1, -1, -1, -1, -1, -1, -1}, members, 4, 3, 0, uses())},
      {"member_steps", input(0, 4, {0, 1, 2, 3, -1, -1, -1, -1}, members, 4, 3, 0, member_steps())},
      {"member_steps_reserve", input(0, 4, {0, 1, 2, 3, -1, -1, 2, -1}, members, 4, 3, 0, member_steps())},
      {"member_drawing", input(0, 4, party, members, 4, 3, 0, member_drawing())},
      {"member_drawing_wide", input(0, 9, {0, 1, 2, 3, -1, -1, 2, 1}, members, 4, 3, 0, member_drawing())},
      {"world_map",
       with_world_map(input(0, 4, party, members, 4, 3, 0, {}), 0, map_events(), 20, 10, 420, 216, 1.0f, map_steps())},
      {"world_map_zoomed",
       with_world_map(input(0, 4, party, members, 4, 3, 0, {}), 0, map_events(), 20, 10, 804, 372, 3.4f, map_steps())},
      {"world_map_no_cells",
       with_world_map(input(0, 4, party, members, 4, 3, 0, {}), 0, map_events(), 0, -3, 36, 216, 1.0f, map_steps())},
      {"world_map_no_image",
       with_world_map(input(0, 4, party, members, 4, 3, 0, {}), 0, map_events(), 20, 10, 0, 0, 1.0f, map_steps())},
      {"member_screens", input(0, 4, party, members, 4, 3, 0, member_screens())},
      {"member_screens_one", input(-1, 2, {2, -1, -1, -1, -1, -1, -1, -1}, members, 4, 3, 0, member_screens())},
      {"job_screens", input(0, 4, party, members, 4, 3, 0, job_screens())},
      {"job_screens_odd", input(2, 8, {2, 1, 0, 3, 2, 1, 0, 3}, members, 4, 3, 0, job_screens())},
      {"shop", input(0, 4, party, members, 4, 3, 0, shop())},
      {"shop_no_wares", input(0, 2, party, members, 0, 3, 0, shop())},
      {"shop_wares_past_the_record", input(0, 12, party, members, 100, 3, 0, shop())},
  };
  return write_seed_files(argc, argv, seeds);
}
