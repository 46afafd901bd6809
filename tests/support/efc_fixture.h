// The effects' tests: the drawing fixture with the colour packing's shifts in
// the image and memory control on; effect blobs from tests/support/efc_blob.h
// placed outside the memory lists, in a game allocation of their size, or as
// a loose file; bindings, parameter arrays and effect controls on the test's
// side; the whole KeyFrameParam compared byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/scene/efc_ctrl.guest.h"
#include "game/engine/scene/efc_ctrl.h"
#include "game/engine/scene/efc_data.guest.h"
#include "game/engine/scene/efc_data.h"
#include "game/engine/scene/obj_ctrl.h"
#include "support/drawing_fixture.h"
#include "support/efc_blob.h"

class EfcTest : public DrawingTest {
 protected:
  // Where color4f::ToRGBA reads its two shift counts (left by 16, by 8).
  static constexpr uint64_t kPackShifts = 0x6f6b8;

  void SetUp() override {
    DrawingTest::SetUp();
    image().write(kPackShifts, std::array<int32_t, 2>{16, 8});
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    // The first tracked allocation initialises the lists.
    call(FREE_, {call(MALLOC_, {1})});
  }

  // The blob outside the memory lists, with room in front of it (the binding
  // looks for a block header there).
  uint64_t untracked(const efc_test::Blob& b) {
    efc_blobs_.emplace_back(64, 0);
    efc_blobs_.back().insert(efc_blobs_.back().end(), b.bytes.begin(), b.bytes.end());
    return guest_addr(efc_blobs_.back().data()) + 64;
  }
  // The blob in a game allocation of its own size (less `short_by`).
  uint64_t tracked(const efc_test::Blob& b, size_t short_by = 0) {
    const size_t n = b.bytes.size() - short_by;
    const uint64_t p = call(MALLOC_, {static_cast<uint32_t>(n)});
    std::memcpy(guest_ptr<uint8_t>(p), b.bytes.data(), n);
    return p;
  }
  // The blob as a loose file of the storage folder; its name.
  uint64_t file(const efc_test::Blob& b, const std::string& name = "effect.efc") {
    write_file(storage_path(name), std::string(b.bytes.begin(), b.bytes.end()));
    return text(name);
  }

  KelEfcData bind(uint64_t buffer, int32_t offset = 0) {
    KelEfcData d{};
    call(KelEfcData_SetData, {guest_addr(&d), buffer, static_cast<uint32_t>(offset)});
    return d;
  }
  // SetViewParam into `params` (one record per layer, zero-filled first).
  void evaluate(KelEfcData& d, std::vector<KeyFrameParam>& params, int32_t t, uint64_t control = 0, uint64_t events = 0,
                bool no_anchor = false) {
    params.assign(d.layer_count, KeyFrameParam{});
    call(KelEfcData_SetViewParam,
         {guest_addr(&d), guest_addr(params.data()), static_cast<uint32_t>(t), control, events, no_anchor ? 1u : 0u});
  }

  // A zero-filled record with the reset values.
  static KeyFrameParam reset_param() {
    KeyFrameParam p;
    std::memset(&p, 0, sizeof p);
    p.anchor = {0, 1, 0, 1};
    p.scale = {1, 1, 1};
    p.color = {1, 1, 1, 1};
    p.blend_mode = 1;
    return p;
  }
  static void expect_param(const KeyFrameParam& got, const KeyFrameParam& want, const std::string& what) {
    if (std::memcmp(&got, &want, sizeof got) == 0) return;
    auto v3 = [](const vector3& v) {
      return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
    };
    std::string bytes;
    for (size_t k = 0; k < sizeof got; ++k)
      if (reinterpret_cast<const uint8_t*>(&got)[k] != reinterpret_cast<const uint8_t*>(&want)[k])
        bytes += " " + std::to_string(k);
    ADD_FAILURE() << what << ": the records differ at bytes" << bytes << "\n  position " << v3(got.position) << " want "
                  << v3(want.position) << "\n  world " << v3(got.world_position) << " want " << v3(want.world_position)
                  << "\n  anchor " << v3(got.anchor_position) << " want " << v3(want.anchor_position) << "\n  rotation "
                  << got.rotation << " want " << want.rotation << ", colour a " << got.color.a << " want "
                  << want.color.a << ", blend " << got.blend_mode << " want " << want.blend_mode << ", content time "
                  << got.content_time << " want " << want.content_time;
  }

  // An effect control on the test's side, Initialized (its header and pool
  // filled with a marker first).
  KelEfcCtrl* control() {
    controls_.push_back(std::make_unique<KelEfcCtrl>());
    KelEfcCtrl* c = controls_.back().get();
    std::memset(static_cast<void*>(c), 0x5a, sizeof *c);
    c->pool = 0;
    call(KelEfcCtrl_Initialize, {guest_addr(c)});
    return c;
  }
  void TearDown() override {
    for (auto& c : controls_) call(KelEfcCtrl_Release, {guest_addr(c.get())});
    DrawingTest::TearDown();
  }

  // The matrix stack as the drawing object had it: nothing pushed, identity.
  void expect_matrix_back() {
    EXPECT_EQ(g().stack_depth, 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(g().matrix[0].m[k], k % 5 == 0 ? 1.0f : 0.0f) << k;
  }

  std::deque<std::vector<uint8_t>> efc_blobs_;
  std::vector<std::unique_ptr<KelEfcCtrl>> controls_;
};
