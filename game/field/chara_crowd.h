// A crowd of 64 field charas for the soak test and the benchmark: the
// player standing still, random walkers of move types 2 (inside their
// event's rectangle) and 3, and charas playing a scripted list again and
// again; one step runs every active chara's state handler, as the field's
// frame update does.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/field/chara_action.guest.h"
#include "game/field/chara_commands.guest.h"
#include "game/field/field_chara.guest.h"
#include "game/field/field_chara.h"
#include "game/field/field_chara_command.guest.h"
#include "runtime/guest.h"

namespace field_crowd {

struct Cell {
  int32_t x, y;
};

constexpr uint32_t kFlags = kCharaFlagSolid | kCharaFlagShown | kCharaFlagActive | kCharaFlagAnimate;
constexpr int32_t kScriptCount = 8;
constexpr int32_t kScript[kScriptCount] = {3, 3, 1, 1, 2, 2, 0, 0};

inline uint64_t run(GuestContext* ctx, GuestFn fn, std::initializer_list<uint64_t> x) {
  int n = 0;
  for (uint64_t v : x) ctx->x[n++] = v;
  fn(ctx, 0);
  return ctx->x[0];
}

class Crowd {
 public:
  // The kind of chara n: 0 the player, then scripted, move type 2 and move
  // type 3 in turn.
  enum Kind { kPlayer, kScripted, kRectangle, kAnywhere };
  static Kind kind_of(int n) {
    if (n == 0) return kPlayer;
    return static_cast<Kind>(1 + (n - 1) % 3);
  }

  // Charas on the given free cells (at least 64), with an event each (the
  // field's event tables then point into the crowd, which must outlive
  // their use).
  void populate(GuestContext* ctx, FieldClass& f, const std::vector<Cell>& cells) {
    const uint64_t field = guest_addr(&f);
    rows_.assign(kFieldCharas, {});
    headers_.assign(kFieldCharas, 0);
    for (int n = 0; n < kFieldCharas; ++n) {
      FieldChara& c = f.charas[n];
      c = FieldChara{};
      c.event_id = n == 0 ? 0 : 100 + n;
      c.image_slot = c.event_index = c.event_action_id = -1;
      c.slot = n;
      c.anime_type = 1;
      c.flags = kFlags;
      c.speed_code = c.default_speed_code = c.base_speed_code = 1 + n % 5;
      c.frequency_code = c.default_frequency_code = n % 7;
      const Cell at = start_of(cells, n);
      std::array<uint8_t, 64>& h = rows_[static_cast<size_t>(n)];
      h[0] = static_cast<uint8_t>(c.event_id >> 8);
      h[1] = static_cast<uint8_t>(c.event_id);
      h[2] = static_cast<uint8_t>(std::max(at.x - 3, 0));
      h[3] = static_cast<uint8_t>(std::max(at.y - 3, 0));
      h[4] = h[5] = 7;
      headers_[static_cast<size_t>(n)] = guest_addr(h.data());
    }
    f.event_headers = guest_addr(headers_.data());
    f.event_count = kFieldCharas;
    f.player_chara = guest_addr(&f.charas[0]);
    for (int n = 0; n < kFieldCharas; ++n) {
      FieldChara& c = f.charas[n];
      const Cell at = start_of(cells, n);
      run(ctx, FieldClass_SetCharaPosition, {field, guest_addr(&c), 0, uint32_t(at.x), uint32_t(at.y), 1});
      switch (kind_of(n)) {
        case kPlayer:
          c.state = kCharaControl;
          run(ctx, FieldClass_SetCharaCommand, {field, guest_addr(&c), 144, 0});
          break;
        case kScripted:
          start_script(ctx, f, n);
          break;
        case kRectangle:
          c.move_type = 2;
          c.event_index = n;
          run(ctx, FieldClass_SetCharaAppear, {field, guest_addr(&c)});
          break;
        case kAnywhere:
          c.move_type = 3;
          run(ctx, FieldClass_SetCharaAppear, {field, guest_addr(&c)});
          break;
      }
    }
  }
  // One frame of every active chara; a scripted chara whose list is done
  // starts it again.
  void step(GuestContext* ctx, FieldClass& f) {
    const uint64_t field = guest_addr(&f);
    for (int n = 0; n < kFieldCharas; ++n) {
      FieldChara& c = f.charas[n];
      if ((c.flags & kCharaFlagActive) == 0) continue;
      const uint64_t chara = guest_addr(&c);
      switch (c.state) {
        case kCharaWait:
          run(ctx, FieldClass_MoveCharaWait, {field, chara});
          break;
        case kCharaAuto:
          if (kind_of(n) == kScripted) {
            start_script(ctx, f, n);
          } else {
            run(ctx, FieldClass_MoveCharaAuto, {field, chara});
          }
          break;
        case kCharaControl:  // the player stands still
          run(ctx, FieldClass_MoveCharaAction, {field, chara});
          break;
        case kCharaEvent:
          run(ctx, FieldClass_MoveCharaEvent, {field, chara});
          break;
        case kCharaHidden:
          run(ctx, FieldClass_MoveCharaHide, {field, chara});
          break;
        default:
          break;
      }
    }
    f.trigger_count = 0;  // the frame update empties the queue
  }

 private:
  static Cell start_of(const std::vector<Cell>& cells, int n) {
    return cells[static_cast<size_t>(n) * (cells.size() / kFieldCharas)];
  }
  static void start_script(GuestContext* ctx, FieldClass& f, int n) {
    std::copy(kScript, kScript + kScriptCount, f.chara_commands[n]);
    run(ctx, FieldClass_SetCharaEventActionStart,
        {guest_addr(&f), guest_addr(&f.charas[n]), uint32_t(n), uint32_t(n % 7), 0, kScriptCount});
  }

  std::vector<std::array<uint8_t, 64>> rows_;
  std::vector<uint64_t> headers_;
};

}  // namespace field_crowd
