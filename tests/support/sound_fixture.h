// The shared fixture of the engine's sound tests: the engine fixture with
// memory control on, a file manager over a pack the test serves (the real
// pack reader and Java side), and KelSoundDataReader records in test memory.
// SoundTestOn<Base> puts the same over another fixture that derives from the
// engine fixture (the game object's, for the game's sound controller).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/resource/file_manager.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "game/engine/sound/sound_readers.h"
#include "runtime/jni.h"
#include "runtime/oggahead.h"
#include "support/engine_fixture.h"
#include "support/pack_builder.h"
#include "support/sound_files.h"
#include "support/test_files.h"

template <typename Base>
class SoundTestOn : public Base {
 protected:
  using Base::call;
  using Base::root_;
  using Base::text;

  void SetUp() override {
    Base::SetUp();
    oggahead_reset_for_tests();
    call(SetStorageDirectory);
    call(startMemoryCtrlUse);
    call(initMemoryList);
    pack_path_ = root_ / "main.obb";
    java_data_file_set(pack_path_.c_str());
    call(KelFileManager_Initialize, {files()});
  }
  void TearDown() override {
    call(KelFileManager_Release, {files()});
    oggahead_reset_for_tests();
    Base::TearDown();
  }

  // The file manager (the fixture's, or the one at `manager`) over a pack of these files.
  void serve(const std::vector<PackFile>& pack_files, uint64_t manager = 0) {
    const Pack p = pack_build(pack_files, false, 3);
    write_file(pack_path_, std::string(p.bytes.begin(), p.bytes.end()));
    const uint64_t m = manager != 0 ? manager : files();
    ASSERT_TRUE((call(KelFileManager_SetFileInfo_ModeOnePack, {m, text("main.obb"), 0, 0}) & 0xff) != 0);
  }
  uint64_t files() { return guest_addr(manager_.data()); }

  // A KelSoundDataReader in test memory.
  struct Reader {
    std::vector<uint64_t> words = std::vector<uint64_t>(8, 0x5555555555555555ull);
    uint64_t addr() const { return guest_addr(words.data()); }
    const KelSoundDataReader& r() const { return *reinterpret_cast<const KelSoundDataReader*>(words.data()); }
    const KelSoundFileReader& decoder() const { return *guest_ptr<const KelSoundFileReader>(r().decoder); }
  };
  bool open(Reader& reader, const std::string& name, bool with_files = true, bool flag = false) {
    call(KelSoundDataReader_Initialize, {reader.addr()});
    return (call(KelSoundDataReader_Open, {reader.addr(), text(name), 0, with_files ? files() : 0, flag}) & 0xff) != 0;
  }
  // Read(buffer, 0, frames) into `out` (resized to the frames delivered).
  int32_t read(Reader& reader, int32_t frames, std::vector<uint8_t>* out) {
    const int32_t bpf = std::max(1, reader.r().bytes_per_frame);
    out->assign(static_cast<size_t>(std::max(0, frames)) * bpf + 16, 0xcd);
    const int32_t got = static_cast<int32_t>(
        call(KelSoundDataReader_Read, {reader.addr(), guest_addr(out->data()), 0, static_cast<uint32_t>(frames)}));
    out->resize(static_cast<size_t>(std::max(0, got)) * bpf);
    return got;
  }
  // Every frame from the current position on, in reads of `step` frames.
  std::vector<uint8_t> read_all(Reader& reader, int32_t step) {
    std::vector<uint8_t> all, part;
    while (read(reader, step, &part) > 0) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  void seek(Reader& reader, int32_t frame) {
    call(KelSoundDataReader_Seek, {reader.addr(), static_cast<uint32_t>(frame)});
  }
  void release(Reader& reader) { call(KelSoundDataReader_Release, {reader.addr()}); }

  std::filesystem::path pack_path_;
  std::vector<uint64_t> manager_ = std::vector<uint64_t>(10, 0);
};

using SoundTest = SoundTestOn<EngineTest>;
