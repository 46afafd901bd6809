// The menus' screens on the real WebGPU back end, over any menu fixture: the
// stand-in GPU's textures and the font's glyph pages dropped, the font made
// again in English (the stand-in face draws the texts), and a frame of a
// drawing read back (written as a PNG file into TRX_SHOT_DIR when it names
// a folder).
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/engine/graphics/graphics3d.guest.h"
#include "game/engine/graphics/shapes.guest.h"
#include "game/engine/text/font.guest.h"
#include "render/gpu_test_util.h"
#include "render/texture_dump.h"
#include "runtime/java_state.h"
#include "support/drawing_gpu.h"

template <class Base>
class MenuGpuOver : public Base {
 protected:
  // The back end started; call after the base's set-up.
  void start_gpu() {
    for (uint32_t n : this->names_) this->gl("glDeleteTextures", {1, this->a(&n)});
    this->names_.clear();
    this->call(KelFont_dtor, {this->font_});
    language_ = java_language();
    java_language_store(1);
    this->call(KelFont_ctor, {this->font_});
    this->f().language_type = 1;
    ASSERT_EQ(drawing_gpu_start(), 0);
    this->make_textures();
    this->create(1.0f, 16);
    started_ = true;
  }
  void TearDown() override {
    if (started_) {
      drawing_gpu_end();
      java_language_store(language_);
    }
    Base::TearDown();
  }
  // One frame of `draw` on a cleared target, read back. The texts' glyphs
  // are made by a first pass, as a frame before does.
  std::vector<uint8_t> shot(const char* name, const std::function<void()>& draw) {
    draw();
    gl_frame_clear_lists();
    this->sync(true);
    this->call(KelGraphics3D_SetViewPort, {this->self(), 0, 0, 640, 384});
    this->call(KelGraphics3D_Set2DModeMatrix, {this->self()}, {640, 384});
    this->call(KelGraphics3D_SetBlendMode, {this->self(), 1});
    this->g().clear_color = 0x000000ff;
    this->call(KelGraphics3D_ClearView, {this->self()});
    draw();
    gpu_end_frame();
    std::vector<uint8_t> img = gputest::read_frame_target();
    if (const char* dir = std::getenv("TRX_SHOT_DIR"))
      texture_write_png((std::string(dir) + "/" + name + ".png").c_str(), img.data(), 640, 384, 4);
    return img;
  }

 private:
  int language_ = 0;
  bool started_ = false;
};
