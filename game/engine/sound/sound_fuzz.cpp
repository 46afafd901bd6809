// Opens an arbitrary sound file (a container header, a WAV file, an Ogg
// Vorbis stream, or anything else) from a pack through KelSoundDataReader,
// trims it to its loop end as a buffer's load does, then seeks and reads:
// no crash, no sanitizer report, no leak; a read never delivers more frames
// than asked, nor writes past them. The input is the file; its last four
// bytes also choose a seek position.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/resource/file_manager.guest.h"
#include "game/engine/sound/sound_readers.guest.h"
#include "game/engine/sound/sound_readers.h"
#include "tests/support/engine_fuzz.h"
#include "tests/support/pack_builder.h"
#include "tests/support/synthetic_image.h"

namespace {

constexpr int64_t kBufferBytes = 1 << 20;
constexpr int64_t kReadLimit = 200000;  // frames read per input at most

struct Sound {
  FuzzEngine& e;
  uint64_t reader;
  int64_t read_total = 0;

  const KelSoundDataReader& r() const { return *guest_ptr<const KelSoundDataReader>(reader); }

  // Read of `frames` into a buffer that holds exactly those frames.
  int32_t read(int64_t frames) {
    const int64_t bpf = std::max(1, r().bytes_per_frame);
    frames = std::clamp<int64_t>(frames, 0, kBufferBytes / bpf);
    std::vector<uint8_t> out(static_cast<size_t>(std::max<int64_t>(1, frames * bpf)));
    const int32_t got = static_cast<int32_t>(
        e.call(KelSoundDataReader_Read, {reader, guest_addr(out.data()), 0, static_cast<uint64_t>(frames)}));
    if (got > frames) std::abort();
    read_total += std::max(0, got);
    return got;
  }
  void seek(int64_t frame) { e.call(KelSoundDataReader_Seek, {reader, static_cast<uint32_t>(frame)}); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzEngine e;
  // The Ogg decoder's methods are reached at their entries in the image.
  static SyntheticImage image;
  const Pack pack = pack_build({{"s", std::string(reinterpret_cast<const char*>(data), size)}}, false, 2);
  e.write(e.pack, pack.bytes.data(), pack.bytes.size());
  e.begin();
  std::vector<uint64_t> manager(10, 0);
  const uint64_t m = guest_addr(manager.data());
  e.call(KelFileManager_Initialize, {m});
  const std::string pack_name = "main.obb", name = "s";
  e.call(KelFileManager_SetFileInfo_ModeOnePack, {m, guest_addr(pack_name.c_str()), 0, 0});

  std::vector<uint64_t> words(8, 0);
  Sound s{e, guest_addr(words.data())};
  e.call(KelSoundDataReader_Initialize, {s.reader});
  const bool opened = (e.call(KelSoundDataReader_Open, {s.reader, guest_addr(name.c_str()), 0, m, 0}) & 0xff) != 0;
  if (opened) {
    if (s.r().loop_end > 0)
      e.call(KelSoundDataReader_SetAdjustCount,
             {s.reader, 0, static_cast<uint32_t>(static_cast<int64_t>(s.r().frames) - s.r().loop_end)});
    uint32_t tail = 0;
    if (size >= 4) std::memcpy(&tail, data + size - 4, 4);
    const int64_t frames = s.r().frames;
    s.read(1);
    s.read(100);
    s.seek(frames > 0 ? tail % static_cast<uint64_t>(frames) : tail);
    s.read(4096);
    s.seek(frames - 10);
    s.read(100);
    s.read(100);
    s.seek(-3);
    s.read(10);
    s.seek(0);
    while (s.read_total < kReadLimit && s.read(4096) > 0) {
    }
  }
  e.call(KelSoundDataReader_Release, {s.reader});
  e.call(KelFileManager_Release, {m});
  e.end();
  return 0;
}
