// The battle picture's tests: the widget kit's game object and drawing
// object with the battle inside the game object, texture slots 2 (the
// digits, 256 x 16) and 12 (the background, 100 x 60), the library's scene
// draw table, system messages "m<n>", UI icon cells, the party count behind
// the library's word, and a recording dispatcher in every hook slot: it keeps
// the sites it sees, the sprite list at each sprite draw (answering 1 so
// that the test's controls are not drawn), the model-view matrix at the
// status displays' entry, the command cursor's arguments, and edits or
// answers at the site a test names.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/battle_class.h"
#include "game/core/state/member_status.h"
#include "game/engine/graphics/graphics3d.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/obj_ctrl.h"
#include "game/engine/scene/sprite.h"
#include "game/ui/menu_widget.guest.h"
#include "game/ui/widget_fixture.h"
#include "render/gl_context.h"
#include "runtime/guest_hooks.h"

class BattleDrawFixture : public WidgetTest {
 protected:
  static constexpr uint64_t kDrawTable = 0x3180ee, kPartyCountWord = 0x45ca60, kStatusIconTable = 0x318740;
  static constexpr uint64_t kBottomSite = 0x38540c, kSpriteDrawSite = 0x37ba38, kStatusSite = 0x386f3c,
                            kCursorIconSite = 0x3f3a04;
  static constexpr int kMessages = 500;

  struct Cursor {
    float x, y;
    uint32_t anime, flip, alpha;
  };
  // What the dispatcher saw at one site: the registers and the drawing
  // object's colour when x1 or x19 or x21 is the drawing object.
  struct Seen {
    uint64_t site;
    std::array<uint64_t, 8> x;
    uint32_t colour;
  };

  void SetUp() override {
    WidgetTest::SetUp();
    current_ = this;
    app_.font = font_;
    textures_.resize(13);
    textures_[2] = texture(256, 16, 256, 16, [](int x, int) {
      return std::array<uint8_t, 4>{static_cast<uint8_t>(x), 90, 90, 255};
    });
    textures_[12] = texture(100, 60, 128, 64, [](int, int y) {
      return std::array<uint8_t, 4>{30, static_cast<uint8_t>(y * 4), 60, 255};
    });
    gc()->texture_manager.textures = guest_addr(textures_.data());
    gc()->texture_manager.texture_count = 13;
    list_ = {guest_addr(&textures_[1]), guest_addr(&textures_[2])};
    image().write(kDrawTable, std::array<uint8_t, 6>{0, 2, 42, 48, 57, 61});
    image().write(kPartyCountWord, guest_addr(&party_count_));
    // The library's flip of mode 1: x mirrored.
    image().write<float>(0x317fc4, -1.0f);
    image().write<float>(0x318018, 1.0f);
    for (int n = 0; n < 200; ++n) cell(n, 0, 0, 0, 12, 12);
    cell(136, 0, 0, 0, 54, 8);
    cell(137, 0, 2, 1, 50, 6);
    messages_.resize(kMessages);
    for (int n = 0; n < kMessages; ++n) messages_[n] = text("m" + std::to_string(n));
    gc()->system_messages.entries = guest_addr(messages_.data());
    gc()->system_messages.count = kMessages;
    battle().message_time_unit = 16;
    battle().time_unit = 100;
    for (auto& g : battle().enemy_groups) g[0] = -1, g[1] = 0;
    prepare("abcdefghijklmnopqrstuvwxyz0123456789/ ");
    sprites_.assign(16, KelSprite{});
    gc()->sprite_manager.controls = guest_addr(sprites_.data());
    gc()->sprite_manager.count = 16;
    for (GuestHook h : {GuestHook::kEnhLayout, GuestHook::kEnhText, GuestHook::kCtrlUi, GuestHook::kCtrlUiDraw})
      guest_hook_install(h, record_hook);
    // The drawing object's own matrices the identity, as the game's 2-D set-up
    // leaves the model-view before a scene draws.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto& m : g().matrix) std::memcpy(&m, kIdentity, sizeof kIdentity);
    g().matrix_mode = 0;
    object_ = {};
    object_.anime.visible = true;
    menu_object_ = {};
    menu_object_.anime.visible = true;
  }
  void TearDown() override {
    if (battle().menu_widgets == guest_addr(menu_widgets_.data()))
      for (MenuWidget& w : menu_widgets_) call(MenuWidget_Finalize, {guest_addr(&w)});
    guest_hook_switch_set(kHookSwitchEnhance | kHookSwitchCtrlUi, false);
    current_ = nullptr;
    WidgetTest::TearDown();
  }

  // The frame list's vertices with their texture coordinates, so that texts
  // of one width but other letters differ.
  using Vertices = std::vector<std::array<float, 8>>;
  static Vertices vertices(const std::function<void()>& draw) {
    gl_frame_clear_lists();
    draw();
    Vertices out;
    for (const FrameVertex& v : gl_frame.vertices)
      out.push_back({v.pos[0], v.pos[1], v.col[0], v.col[1], v.col[2], v.col[3], v.uv[0], v.uv[1]});
    return out;
  }
  Vertices reference(const std::function<void()>& draw) {
    Vertices v = vertices(draw);
    EXPECT_FALSE(v.empty()) << "a reference that draws nothing proves nothing";
    return v;
  }

  BattleClass& battle() { return gc()->battle; }
  uint64_t bc() { return guest_addr(&gc()->battle); }
  uint64_t effect_at(int k) { return bc() + offsetof(BattleClass, screen_effect) + 44ull * static_cast<uint64_t>(k); }
  // Screen effect k as a fixed tint of `colour`, shown.
  void set_effect(int k, uint32_t colour) {
    int32_t* r = reinterpret_cast<int32_t*>(battle().screen_effect[k]);
    std::memset(r, 0, 44);
    r[0] = 0x21;
    r[7] = static_cast<int32_t>(colour);
  }
  uint64_t message(int n) { return messages_[static_cast<size_t>(n)]; }
  uint64_t act_addr(int i) { return guest_addr(&battle().act[i]); }

  // ---- Battlers ----
  // n party battlers in use with members named "p<i>".
  void party(int n) {
    party_count_ = n;
    members_.assign(5, MEMBER_STATUS{});
    for (int i = 0; i < n; ++i) {
      BTLACT& b = battle().act[i];
      std::memset(static_cast<void*>(&b), 0, sizeof b);
      b.in_use = 1;
      b.id = i;
      b.atb_rate = 16;
      b.hp = 100 + i, b.max_hp = 200 + i, b.mp = 30 + i;
      b.atb_wait = 100, b.atb_count = 50;
      for (size_t at : {320u, 324u, 332u}) guest_write<int32_t>(guest_addr(&b) + at, 32);
      std::snprintf(members_[static_cast<size_t>(i)].name, sizeof members_[0].name, "p%d", i);
      b.member = guest_addr(&members_[static_cast<size_t>(i)]);
    }
  }
  // Battler i showing a count-down of n on the fixture's object control at
  // (x, y), its status point 0 above.
  BTLACT& countdown_battler(int i, int32_t n, float x, float y, int32_t side = 0, float w = 32.0f, float h = 16.0f) {
    BTLACT& b = battle().act[i];
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.in_use = 1;
    b.id = i;
    b.side = side;
    b.status[1] = 1;
    guest_write<int32_t>(guest_addr(&b) + 496, n);
    b.object = guest_addr(&object_);
    object_.anime.visible = true;
    object_.anime.image_rect = {0.0f, 0.0f, w, h};
    object_.anime.position = {x, y, 0.0f};
    object_.anime.offset = {0.0f, object_point_y(), 0.0f};
    return b;
  }
  static float object_point_y() { return 0.0f; }
  // The command menu open on battler i, its object at (x, y) with the
  // status point (10, 20) away.
  void menu_on(int i, float x, float y) {
    BTLACT& b = battle().act[i];
    b.object = guest_addr(&menu_object_);
    menu_object_.anime.position = {x, y, 0.0f};
    menu_object_.anime.offset = {10.0f, 20.0f, 0.0f};
    battle().menu_open = 1;
    battle().menu_battler = guest_addr(&b);
    battle().menu_steps = 33;
  }
  // The battle's six menu widgets, empty; released at the end.
  void menu_widgets() {
    for (MenuWidget& w : menu_widgets_) {
      call(MenuWidget_ctor, {guest_addr(&w)});
      call(MenuWidget_Initialize, {guest_addr(&w)});
    }
    battle().menu_widgets = guest_addr(menu_widgets_.data());
  }
  void clear_battlers() {
    for (BTLACT& b : battle().act) std::memset(static_cast<void*>(&b), 0, sizeof b);
  }
  void item(int id, const char* name, uint8_t icon) {
    gc()->items[id].name = text(name);
    gc()->items[id].kind = icon;
  }
  void enemy_kinds(std::vector<std::string> names) {
    enemies_.assign(names.size(), ENEMY_DATA{});
    for (size_t k = 0; k < names.size(); ++k) enemies_[k].name = text(names[k]);
    gc()->enemy_data = guest_addr(enemies_.data());
    gc()->enemy_count = static_cast<int32_t>(names.size());
  }
  void enemy(int i, int32_t kind) {
    BTLACT& b = battle().act[i];
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    b.in_use = 1;
    b.id = i;
    b.side = 1;
    b.unit_no = kind;
  }

  // ---- Scene controls for the sprite passes ----
  void object_control(int32_t priority) {
    obj_ = {};
    obj_.managed = 1;
    obj_.priority = priority;
    gc()->obj_manager.head = guest_addr(&obj_);
  }
  uint64_t obj_addr() { return guest_addr(&obj_); }
  void effect_control(int i, int32_t priority, bool active) {
    efcs_[i] = {};
    efcs_[i].managed = active ? 1 : 0;
    efcs_[i].priority = priority;
    if (i > 0) efcs_[i - 1].next = guest_addr(&efcs_[i]);
    gc()->efc_manager.head = guest_addr(&efcs_[0]);
  }
  uint64_t efc(int i) { return guest_addr(&efcs_[i]); }

  // ---- The recording dispatcher ----
  static int record_hook(GuestContext* c, uint64_t site) { return current_->seen(c, site); }
  int seen(GuestContext* c, uint64_t site) {
    Seen s{site, {}, 0};
    std::copy(c->x, c->x + 8, s.x.begin());
    for (int r : {1, 19, 20, 21})
      if (c->x[r] == self()) s.colour = g().color;
    seen_.push_back(s);
    if (site == kSpriteDrawSite && sprites_on_) {
      std::vector<std::pair<int32_t, uint64_t>> pass;
      for (uint64_t e = gc()->sprite_manager.head; e != 0; e = guest_ptr<KelSprite>(e)->next)
        pass.emplace_back(guest_ptr<KelSprite>(e)->priority, guest_ptr<KelSprite>(e)->target);
      passes_.push_back(pass);
      return 1;
    }
    if (site == kStatusSite) {
      std::array<float, 16> m{};
      std::memcpy(m.data(), gl_ctx_top(gl_context.modelview), sizeof m);
      status_matrix_.push_back(m);
    }
    if (site == kCursorIconSite && sprites_on_) {
      cursor_.push_back({guest_float(c, 0), guest_float(c, 1), guest_uint(c, 2), guest_uint(c, 4), guest_uint(c, 5)});
      return 1;
    }
    if (site == kBottomSite) bottom_colour_ = guest_ptr<KelGraphics3D>(c->x[19])->color;
    if (site == replace_site_ && replace_site_ != 0) c->x[0] = replace_value_;
    for (const auto& e : edits_)
      if (e.site == site) c->x[e.reg] = static_cast<uint32_t>(static_cast<int32_t>(c->x[e.reg]) + e.add);
    return site == answer_site_ && answer_site_ != 0 ? 1 : 0;
  }
  // Recording of the sprite passes and the command cursor on or off (off
  // the sprites are drawn); either way the sites start over.
  void record_sprites(bool on) {
    sprites_on_ = on;
    if (on) {
      seen_.clear();
      passes_.clear();
      status_matrix_.clear();
      cursor_.clear();
    }
  }
  // The sites seen, of the battle's own drawing and the sprite draw.
  std::vector<uint64_t> sites() const {
    static const std::vector<uint64_t> kOwn = {0x385278, 0x38527c, 0x386d64, 0x37ba38, 0x386f3c, 0x385548, 0x387f48,
                                               0x387ffc, 0x388648, 0x38869c, 0x3886a0, 0x385418, 0x385424, 0x38540c,
                                               0x38555c, 0x385580, 0x385584, 0x387bbc, 0x38778c, 0x3877dc};
    std::vector<uint64_t> out;
    for (const Seen& s : seen_)
      if (std::find(kOwn.begin(), kOwn.end(), s.site) != kOwn.end()) out.push_back(s.site);
    return out;
  }
  const std::vector<Seen>& recorded() const { return seen_; }
  std::vector<Seen> at(uint64_t site) const {
    std::vector<Seen> out;
    for (const Seen& s : seen_)
      if (s.site == site) out.push_back(s);
    return out;
  }
  void clear_seen() { seen_.clear(); }
  const std::vector<std::vector<std::pair<int32_t, uint64_t>>>& passes() const { return passes_; }
  const std::vector<std::array<float, 16>>& status_matrix() const { return status_matrix_; }
  const std::vector<Cursor>& cursor() const { return cursor_; }
  void answer_at(uint64_t site) { answer_site_ = site; }
  void replace_x0_at(uint64_t site, uint64_t value) { replace_site_ = site, replace_value_ = value; }
  void add_at(uint64_t site, int reg, int32_t add) { edits_.push_back({site, reg, add}); }
  void clear_edits() { edits_.clear(); }
  uint32_t colour_at_bottom_site() const { return bottom_colour_; }
  BattleClass& other_battle() { return *other_; }

  // ---- Reading the frame lists ----
  // The digit image's quads in drawing order: left edge and top.
  std::vector<std::array<float, 2>> digit_quads() const {
    std::vector<std::array<float, 2>> out;
    for (const DrawRecord& d : gl_frame.draws)
      if (d.texture == static_cast<int32_t>(textures_[2].texture_name)) out.push_back(corner(d));
    return out;
  }
  // The digit the i-th digit quad shows, from its smallest u.
  int digit_of(size_t i) const {
    size_t n = 0;
    for (const DrawRecord& d : gl_frame.draws) {
      if (d.texture != static_cast<int32_t>(textures_[2].texture_name)) continue;
      if (n++ != i) continue;
      float u = 1e9f;
      for (uint32_t k = 0; k < d.count; ++k) u = std::min(u, gl_frame.vertices[d.first + k].uv[0]);
      return static_cast<int>(std::lround(u * 256.0f / 16.0f));
    }
    return -1000;
  }
  // The background's rectangle (left, top, right, bottom as float words)
  // and its colour word.
  std::vector<uint32_t> background_words() const {
    for (const DrawRecord& d : gl_frame.draws) {
      if (d.texture != static_cast<int32_t>(textures_[12].texture_name)) continue;
      float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (uint32_t k = 0; k < d.count; ++k) {
        const FrameVertex& v = gl_frame.vertices[d.first + k];
        x0 = std::min(x0, v.pos[0]), y0 = std::min(y0, v.pos[1]);
        x1 = std::max(x1, v.pos[0]), y1 = std::max(y1, v.pos[1]);
      }
      const FrameVertex& v = gl_frame.vertices[d.first];
      uint32_t colour = 0;
      for (int k = 0; k < 4; ++k) colour |= static_cast<uint32_t>(std::lround(v.col[k] * 255.0f)) << (24 - 8 * k);
      return {std::bit_cast<uint32_t>(x0), std::bit_cast<uint32_t>(y0), std::bit_cast<uint32_t>(x1),
              std::bit_cast<uint32_t>(y1), colour};
    }
    return {};
  }
  // The count-down as the reference gives it: tens drawn, the tens' x (0
  // when not drawn), the units' x, the y, the tens (0 when not drawn), the
  // units.
  std::vector<uint32_t> digit_words(bool) const {
    const std::vector<std::array<float, 2>> q = digit_quads();
    auto w = [](float v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); };
    if (q.size() == 2)
      return {1,
              w(q[0][0]),
              w(q[1][0]),
              w(q[1][1]),
              static_cast<uint32_t>(digit_of(0)),
              static_cast<uint32_t>(digit_of(1))};
    if (q.size() == 1) return {0, 0, w(q[0][0]), w(q[0][1]), 0, static_cast<uint32_t>(digit_of(0))};
    return {};
  }

  int32_t party_count_ = 0;
  std::vector<uint64_t> messages_;
  std::vector<MEMBER_STATUS> members_;
  std::vector<ENEMY_DATA> enemies_;
  std::vector<KelSprite> sprites_;
  std::array<MenuWidget, 6> menu_widgets_{};
  KelObjCtrl object_{}, menu_object_{}, obj_{};
  std::array<KelEfcCtrl, 6> efcs_{};
  std::unique_ptr<BattleClass> other_ = std::make_unique<BattleClass>();

 private:
  struct Edit {
    uint64_t site;
    int reg;
    int32_t add;
  };
  static inline BattleDrawFixture* current_ = nullptr;
  std::vector<Seen> seen_;
  std::vector<std::vector<std::pair<int32_t, uint64_t>>> passes_;
  std::vector<std::array<float, 16>> status_matrix_;
  std::vector<Cursor> cursor_;
  std::vector<Edit> edits_;
  bool sprites_on_ = false;
  uint64_t answer_site_ = 0, replace_site_ = 0, replace_value_ = 0;
  uint32_t bottom_colour_ = 0;
};
