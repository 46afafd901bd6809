// The slide pad's tests: the pad made in game memory as the field makes it,
// its image set (a 128 x 128 base with four highlights and a 40 x 40 knob)
// as entry 2 of the UI animation data, the pad type setting, and the parts
// of its drawing called directly for the reference.
#pragma once

#include <array>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "game/core/top/game_accessors.guest.h"
#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/scene/anm_data.guest.h"
#include "game/engine/scene/anm_data.h"
#include "game/ui/slide_pad.guest.h"
#include "game/ui/ui_provider.h"
#include "game/ui/widget_fixture.h"

// The pad image: animation 0 the 128 x 128 base with four highlights at
// frame times 1-4, animation 1 the 40 x 40 knob; both centred on the
// origin. S is 128, the dead band 8 and the knob's reach 46. Installed as
// entry 2 of the game's UI animation data.
struct PadImageSet {
  static constexpr float kSize = 128.0f;

  void install(GameClass* gc, const KelAnmData& first) {
    parts_pad_.assign(10 * 2, 0);
    put16(parts_pad_, 0, {0, 0, 0, 128, 128});
    put16(parts_pad_, 10, {0, 0, 0, 40, 40});
    animes_.assign(16 * 2, 0);
    put32(animes_, 0, {5, 0, 0, 0});
    put32(animes_, 16, {1, 5, 0, 0});
    frames_.assign(8 * 6, 0);
    for (int f = 0; f < 6; ++f) {
      put16(frames_, 8 * f, {1, 1});
      put32(frames_, 8 * f + 4, {f});
    }
    cells_.assign(20 * 6, 0);
    for (int c = 0; c < 5; ++c) put16(cells_, 20 * c, {0, -64, -64});
    put16(cells_, 100, {1, -20, -20});
    for (int c = 0; c < 6; ++c) put32(cells_, 20 * c + 12, {-1});
    sets_[0] = first;
    sets_[2] = {};
    sets_[2].data = guest_addr(animes_.data());
    sets_[2].anime_count = 2;
    sets_[2].part_count = 2;
    sets_[2].texture_count = 1;
    sets_[2].part_table = guest_addr(parts_pad_.data());
    sets_[2].anime_table = guest_addr(animes_.data());
    sets_[2].frame_table = guest_addr(frames_.data());
    sets_[2].cell_table = guest_addr(cells_.data());
    gc->ui_anm_data = guest_addr(sets_.data());
    gc->step_time_add = 30;
  }
  static void put16(std::vector<uint8_t>& b, size_t at, std::initializer_list<int> v) {
    for (int x : v) {
      const int16_t w = static_cast<int16_t>(x);
      std::memcpy(b.data() + at, &w, 2);
      at += 2;
    }
  }
  static void put32(std::vector<uint8_t>& b, size_t at, std::initializer_list<int> v) {
    for (int x : v) {
      std::memcpy(b.data() + at, &x, 4);
      at += 4;
    }
  }
  KelAnmData& set(int n) { return sets_[static_cast<size_t>(n)]; }

  std::vector<uint8_t> parts_pad_, animes_, frames_, cells_;
  std::array<KelAnmData, 3> sets_{};
};

class PadTest : public WidgetTest {
 protected:
  static constexpr float kSize = PadImageSet::kSize;

  void SetUp() override {
    WidgetTest::SetUp();
    images_.install(gc(), anm_);
    set_type(0);
  }
  void set_type(int32_t t) { gc()->config[2] = t; }

  uint64_t new_pad() {
    const uint64_t p = call(operator_new, {sizeof(JobsMenuSlidePad)});
    call(JobsMenuSlidePad_ctor, {p, 0, 0, 640, 384});
    item(p)->id = 1;
    item(p)->catch_all_touches = 1;
    return p;
  }
  // A pad steered by a finger at offset d from the centre (0, 0).
  void steer(uint64_t p, float dx, float dy) {
    item(p)->active = 1;
    pad(p)->tracking = 1;
    pad(p)->centre = {0.0f, 0.0f};
    item(p)->cur_point = {dx, dy};
  }
  static JobsMenuSlidePad* pad(uint64_t p) { return guest_ptr<JobsMenuSlidePad>(p); }
  int32_t dir(uint64_t p, float* strength) {
    call(JobsMenuSlidePad_CalcDir, {p, strength != nullptr ? guest_addr(strength) : 0});
    return w0();
  }
  int32_t sub_dir(uint64_t p) {
    call(JobsMenuSlidePad_CalcSubDir, {p});
    return w0();
  }
  void update(uint64_t p) { call(JobsMenuSlidePad_Update, {p}); }

  // ---- Drawing --------------------------------------------------------------------------------
  Vertices draw(uint64_t p) {
    return vertices([&] {
      ctx()->x[0] = p;
      ctx()->x[1] = self();
      ctx()->x[30] = kReturnMarker;
      guest_call_indirect(ctx(), ui::slot_address(p, kSlotDraw));
    });
  }
  struct Part {
    int32_t anime, time;
    vector3 at;
    uint32_t colour;
  };
  // The parts drawn around the centre, as the pad draws them.
  Vertices expected(vector2 centre, const std::vector<Part>& parts) {
    return reference([&] {
      call(KelGraphics3D_PushMatrix, {self()});
      call(KelGraphics3D_Translate, {self()}, {centre.x, centre.y, 0.0f});
      const uint64_t tex = call(GetTexture, {3});
      for (const Part& q : parts) {
        vector3 at = q.at;
        call(KelAnmData_Draw_texture,
             {guest_addr(&images_.set(2)), self(), tex, word(q.anime), word(q.time), guest_addr(&at), 0, q.colour});
      }
      call(KelGraphics3D_PopMatrix, {self()});
    });
  }

  PadImageSet images_;
};
