// What the tests that load the game's images share: a fake GPU that counts
// texture uploads (one per image loaded), and the game's pack serving one
// small ICP image under each name given.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "render/texture_table.h"
#include "runtime/jni.h"
#include "support/gl_harness.h"
#include "support/image_files.h"
#include "support/pack_builder.h"
#include "support/test_files.h"

inline int& texture_uploads() {
  static int n = 0;
  return n;
}
inline const TextureGpuBackend* counting_gpu() {
  static const TextureGpuBackend backend = [] {
    TextureGpuBackend b = *FakeGpu::backend();
    b.write_texture = [](WGPUTexture t, const uint8_t* rgba, int32_t w, int32_t h) {
      ++texture_uploads();
      FakeGpu::backend()->write_texture(t, rgba, w, h);
    };
    return b;
  }();
  return &backend;
}

// The pack main.obb in `root`, made the Java side's data file, holding an
// ICP image under each name (its image size iw x ih over an 8 x 4 texture);
// the test then opens it with
// KelFileManager::SetFileInfo_ModeOnePack(name, 1, kServedPackKey).
constexpr uint8_t kServedPackKey = 0x42;
inline void write_icp_pack(const std::filesystem::path& root, const std::vector<std::string>& names, int iw = 6,
                           int ih = 3) {
  const std::string icp = icp_file(1, iw, ih, 8, 4, icp_png(palette_and_indices(8, 4)));
  std::vector<PackFile> files;
  for (const std::string& n : names) files.push_back({n, icp});
  const Pack p = pack_build(files, true, 2);
  const std::vector<uint8_t> bytes = p.scrambled(kServedPackKey);
  write_file(root / "main.obb", std::string(bytes.begin(), bytes.end()));
  java_data_file_set((root / "main.obb").c_str());
}

// A fixture over `Base` (an engine fixture) that serves those images: the
// pack written into its folder and opened as the game's.
template <class Base>
class ServedImagesOver : public Base {
 protected:
  void serve(const std::vector<std::string>& names, int iw = 6, int ih = 3) {
    write_icp_pack(this->root_, names, iw, ih);
    ASSERT_EQ(this->call(KelFileManager_SetFileInfo_ModeOnePack,
                         {this->call(GetFileManager), this->text("main.obb"), 1, kServedPackKey}) &
                  0xff,
              1u);
  }
};
