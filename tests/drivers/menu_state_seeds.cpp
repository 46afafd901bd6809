// Writes the menu_state fuzzer's seeds into the folder given: the party,
// members, bag, shop record, help columns and configuration of
// game/menu/menu_state_fuzz.cpp's input, then operations that run every
// built set-up, every widget set, the containers, the drawing and the fades,
// the help's and the configuration's steps and drawing, and the main menu's,
// the formation's and the suspend screen's steps and drawing, and the item
// and magic use calls.
#include <array>
#include <cstdint>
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

// Item and magic use: each of the seven calls over restores, statuses and
// full restores of every kind, with a data operation after each.
std::vector<Op> uses() {
  std::vector<Op> ops;
  ops.push_back({0, 0, 0, 1});  // the main menu's set-up (the party's pictures)
  ops.push_back({2, 2, 0, 0});  // the target panel
  for (uint8_t k = 0; k < 21; ++k) {
    const uint8_t call = static_cast<uint8_t>(0xe0 + k % 7);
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
    const uint8_t call = static_cast<uint8_t>(k % 4 == 3 ? 0xe9 : 0xe8);
    ops.push_back(
        {call, static_cast<uint8_t>(k * 9), static_cast<uint8_t>(k % 5 + (k << 3)), static_cast<uint8_t>(k % 3)});
    ops.push_back({static_cast<uint8_t>(5 + k * 11), static_cast<uint8_t>(k * 37), static_cast<uint8_t>(k * 23 + 16),
                   static_cast<uint8_t>(k % 4 + 1)});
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
      {"uses", input(0, 4, party, members, 4, 3, 0, uses())},
      {"magic_screen", input(0, 4, party, members, 4, 3, 0, magic_screen())},
      {"uses_empty_party", input(0, 4, {-1, -1, -1, -1, -1, -1, -1, -1}, members, 4, 3, 0, uses())},
      {"member_steps", input(0, 4, {0, 1, 2, 3, -1, -1, -1, -1}, members, 4, 3, 0, member_steps())},
      {"member_steps_reserve", input(0, 4, {0, 1, 2, 3, -1, -1, 2, -1}, members, 4, 3, 0, member_steps())},
      {"member_drawing", input(0, 4, party, members, 4, 3, 0, member_drawing())},
      {"member_drawing_wide", input(0, 9, {0, 1, 2, 3, -1, -1, 2, 1}, members, 4, 3, 0, member_drawing())},
  };
  return write_seed_files(argc, argv, seeds);
}
