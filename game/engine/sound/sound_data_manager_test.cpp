#include "game/engine/sound/sound_data_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/sound/sound_data_manager.guest.h"
#include "game/engine/sound/sound_manager.guest.h"
#include "game/engine/sound/sound_manager.h"
#include "runtime/guest_hooks.h"
#include "runtime/oggahead.h"
#include "support/sound_fixture.h"

namespace {

namespace sf = sound_files;

class SoundDataManagerTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    std::vector<PackFile> pack;
    for (int id = 0; id < 12; ++id) pack.push_back({name(id), sf::wav(sf::samples(480, 1, id + 1), 1, 48000)});
    pack.push_back({"long.ogg", sf::as_string(sf::ogg_encode(4 * 22050, 1, 22050, sf::tones(22050)))});
    pack.push_back({"short.ogg", sf::as_string(sf::ogg_encode(22050, 1, 22050, sf::tones(22050)))});
    serve(pack);
    ASSERT_EQ(call(KelSoundManager_Initialize, {sound(), 3, 6}) & 0xff, 1u);
    call(KelSoundDataManager_Initialize, {cache()});
  }
  void TearDown() override {
    call(KelSoundDataManager_Release, {cache()});
    call(KelSoundManager_Release, {sound()});
    SoundTest::TearDown();
  }

  static std::string name(int id) { return "se" + std::to_string(id) + ".wav"; }
  uint64_t sound() { return guest_addr(sound_words_.data()); }
  uint64_t cache() { return guest_addr(cache_words_.data()); }
  const KelSoundDataManager& c() const { return *reinterpret_cast<const KelSoundDataManager*>(cache_words_.data()); }
  KelSoundBuffer& slot(int i) { return guest_ptr<KelSoundBuffer>(c().buffers)[i]; }
  uint64_t slot_addr(int i) { return c().buffers + sizeof(KelSoundBuffer) * i; }
  int32_t id_of(int i) const { return guest_ptr<int32_t>(c().ids)[i]; }
  int32_t count_of(int i) const { return guest_ptr<int32_t>(c().counts)[i]; }
  KelSoundSource& source(int i) {
    return guest_ptr<KelSoundSource>(reinterpret_cast<const KelSoundManager*>(sound_words_.data())->sources)[i];
  }

  bool load(const std::string& file, int id, bool with_sound = true) {
    return (call(KelSoundDataManager_LoadSoundData,
                 {cache(), text(file), static_cast<uint32_t>(id), 0, with_sound ? sound() : 0, files()}) &
            0xff) != 0;
  }
  int32_t index_of(int id) {
    return static_cast<int32_t>(call(KelSoundDataManager_GetSoundDataIndex, {cache(), static_cast<uint32_t>(id)}));
  }
  // The slot's buffer played (looping) on a source of the sound manager.
  void play(int source_index, int slot_index) {
    ASSERT_EQ(
        call(KelSoundManager_Play_buffer, {sound(), static_cast<uint32_t>(source_index), slot_addr(slot_index), 1, 0}) &
            0xff,
        1u);
  }
  void stop(int source_index) { call(KelSoundSource_Stop, {guest_addr(&source(source_index)), 0}); }

  std::vector<uint64_t> sound_words_ = std::vector<uint64_t>(5, 0);
  std::vector<uint64_t> cache_words_ = std::vector<uint64_t>(4, 0x5555555555555555ull);
};

struct Request {
  int id;
  int slot;                   // where the id is afterwards
  bool loads;                 // its file was read (else a hit, or the slot's own name)
  std::array<int, 8> counts;  // every slot's use count afterwards
  int play_slot = -1;         // before the request: play this slot on source 1
};

// Eight slots filled, then hits, and new ids taking the slot with the
// smallest count that is not playing, the lowest among equals.
TEST_F(SoundDataManagerTest, EvictsTheLeastAskedSlotThatIsNotPlaying) {
  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 8}) & 0xff, 1u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(id_of(i), -1);
    EXPECT_EQ(count_of(i), 0);
    EXPECT_EQ(slot(i).state, kBufferEmpty);
  }
  const std::vector<Request> requests = {
      {0, 0, true, {1, 0, 0, 0, 0, 0, 0, 0}},
      {1, 1, true, {1, 1, 0, 0, 0, 0, 0, 0}},
      {2, 2, true, {1, 1, 1, 0, 0, 0, 0, 0}},
      {3, 3, true, {1, 1, 1, 1, 0, 0, 0, 0}},
      {4, 4, true, {1, 1, 1, 1, 1, 0, 0, 0}},
      {5, 5, true, {1, 1, 1, 1, 1, 1, 0, 0}},
      {6, 6, true, {1, 1, 1, 1, 1, 1, 1, 0}},
      {7, 7, true, {1, 1, 1, 1, 1, 1, 1, 1}},
      {3, 3, false, {1, 1, 1, 2, 1, 1, 1, 1}},
      {3, 3, false, {1, 1, 1, 3, 1, 1, 1, 1}},
      {0, 0, false, {2, 1, 1, 3, 1, 1, 1, 1}},
      {5, 5, false, {2, 1, 1, 3, 1, 2, 1, 1}},
      // Slot 1 plays: the lowest of the others with count 1 is slot 2.
      {8, 2, true, {2, 1, 1, 3, 1, 2, 1, 1}, 1},
      // The new id's count is 1 again: it is the next to go.
      {9, 2, true, {2, 1, 1, 3, 1, 2, 1, 1}},
      {9, 2, false, {2, 1, 2, 3, 1, 2, 1, 1}},
      {10, 4, true, {2, 1, 2, 3, 1, 2, 1, 1}},
  };
  for (size_t k = 0; k < requests.size(); ++k) {
    const Request& r = requests[k];
    SCOPED_TRACE(testing::Message() << "request " << k << ": id " << r.id);
    if (r.play_slot >= 0) play(1, r.play_slot);
    const uint64_t data_before = slot(r.slot).data;
    ASSERT_TRUE(load(name(r.id), r.id));
    EXPECT_EQ(index_of(r.id), r.slot);
    EXPECT_EQ(call(KelSoundDataManager_GetSoundData, {cache(), static_cast<uint32_t>(r.id)}), slot_addr(r.slot));
    EXPECT_EQ(slot(r.slot).state, kBufferWhole);
    EXPECT_STREQ(guest_ptr<const char>(slot(r.slot).name), name(r.id).c_str());
    if (!r.loads) {
      EXPECT_EQ(slot(r.slot).data, data_before) << "a hit reads nothing";
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(count_of(i), r.counts[i]) << "slot " << i;
  }
  EXPECT_EQ(index_of(2), -1) << "evicted";
  EXPECT_EQ(call(KelSoundDataManager_GetSoundData, {cache(), 2}), 0u);
  EXPECT_EQ(call(KelSoundDataManager_GetSoundData, {cache(), 77}), 0u);
  EXPECT_EQ(static_cast<int32_t>(call(KelSoundDataManager_GetFreeSoundDataIndex, {cache()})), 4);
}

// The evicted whole buffer is listed by two sources (stopped, so not
// playing): both lose their players before its data is freed.
TEST_F(SoundDataManagerTest, TheSourcesListingAnEvictedBufferAreReleasedFirst) {
  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 1}) & 0xff, 1u);
  ASSERT_TRUE(load(name(0), 0));
  play(0, 0);
  play(2, 0);
  stop(0);
  stop(2);
  EXPECT_EQ(slot(0).source, guest_addr(&source(2)));
  ASSERT_NE(source(0).player, 0u);
  ASSERT_NE(source(2).player, 0u);
  ASSERT_TRUE(load(name(1), 1));
  EXPECT_EQ(source(0).player, 0u);
  EXPECT_EQ(source(0).list, 0u);
  EXPECT_EQ(source(2).player, 0u);
  EXPECT_EQ(source(2).list, 0u);
  EXPECT_EQ(id_of(0), 1);

  // While it plays nothing is evicted.
  play(1, 0);
  EXPECT_FALSE(load(name(2), 2));
  EXPECT_EQ(id_of(0), 1);
  EXPECT_EQ(static_cast<int32_t>(call(KelSoundDataManager_GetFreeSoundDataIndex, {cache()})), -1);
}

// The game's shut-down releases the sound manager first: the cache's
// buffers no longer point at the freed sources.
TEST_F(SoundDataManagerTest, TheSoundManagerReleasedBeforeTheCache) {
  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 2}) & 0xff, 1u);
  ASSERT_TRUE(load(name(0), 0));
  ASSERT_TRUE(load(name(1), 1));
  play(0, 0);
  play(1, 1);
  EXPECT_EQ(slot(1).source, guest_addr(&source(1)));
  call(KelSoundManager_Release, {sound()});
  EXPECT_EQ(slot(0).source, 0u);
  EXPECT_EQ(slot(1).source, 0u);
  call(KelSoundDataManager_Release, {cache()});
  EXPECT_EQ(c().buffers, 0u);
}

// A streamed effect is never a hit: each request loads it again into the
// slot chosen then. A failed load leaves the chosen slot empty with its id
// and count.
TEST_F(SoundDataManagerTest, StreamedEffectsAndFailedLoads) {
  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 2}) & 0xff, 1u);
  ASSERT_TRUE(load("long.ogg", 40));
  EXPECT_EQ(slot(0).state, kBufferStreaming);
  ASSERT_TRUE(load("long.ogg", 40));
  EXPECT_EQ(slot(1).state, kBufferStreaming);
  EXPECT_EQ(id_of(0), 40);
  EXPECT_EQ(id_of(1), 40);
  EXPECT_EQ(index_of(40), 0);
  // Slot 0 has the lowest count among equals and the same name: no load, count 1.
  ASSERT_TRUE(load("long.ogg", 40));
  EXPECT_EQ(count_of(0), 1);

  EXPECT_FALSE(load("missing.wav", 41));
  EXPECT_EQ(slot(0).state, kBufferEmpty);
  EXPECT_EQ(id_of(0), 40);
  EXPECT_EQ(count_of(0), 1);
}

TEST_F(SoundDataManagerTest, CreateAndRelease) {
  EXPECT_EQ(call(KelSoundDataManager_Create, {cache(), static_cast<uint32_t>(-1)}) & 0xff, 0u);
  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 0}) & 0xff, 1u);
  EXPECT_EQ(c().slot_count, 0);
  EXPECT_FALSE(load(name(0), 0));
  EXPECT_EQ(call(KelSoundDataManager_GetSoundData, {cache(), 0}), 0u);
  EXPECT_EQ(static_cast<int32_t>(call(KelSoundDataManager_GetFreeSoundDataIndex, {cache()})), -1);
  call(KelSoundDataManager_Finalize, {cache()});
  EXPECT_EQ(c().buffers, 0u);

  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 3}) & 0xff, 1u);
  ASSERT_TRUE(load(name(0), 0, false));
  call(KelSoundDataManager_Release, {cache()});
  EXPECT_EQ(c().buffers, 0u);
  EXPECT_EQ(c().ids, 0u);
  EXPECT_EQ(c().counts, 0u);
  EXPECT_EQ(c().slot_count, 0);
  EXPECT_FALSE(load(name(0), 0)) << "no slots after Release";
}

// A hook at the Ogg decoder's Read site that answers for the body: the
// effect's data is what the hook delivered.
int answering_hook(GuestContext* ctx, uint64_t site) {
  if (site != kOggReaderRead) return 0;
  const uint64_t out = guest_pointer(ctx, 1) + static_cast<uint64_t>(int64_t{guest_int(ctx, 2)});
  const int32_t frames = guest_int(ctx, 3);
  std::memset(guest_ptr<void>(out), 0x5a, static_cast<size_t>(frames) * 2);
  ctx->x[0] = static_cast<uint32_t>(frames);
  return 1;
}

TEST_F(SoundDataManagerTest, AHookAtTheReadSiteAnswersForTheBody) {
  guest_hook_install(GuestHook::kEnhGame, answering_hook);
  ASSERT_EQ(call(KelSoundDataManager_Create, {cache(), 2}) & 0xff, 1u);
  ASSERT_TRUE(load("short.ogg", 5));
  const KelSoundBuffer& b = slot(0);
  ASSERT_EQ(b.state, kBufferWhole);
  ASSERT_EQ(b.data_bytes, 2 * 22050);
  const auto* data = guest_ptr<const uint8_t>(b.data);
  EXPECT_TRUE(std::all_of(data, data + b.data_bytes, [](uint8_t v) { return v == 0x5a; }));
}

}  // namespace
