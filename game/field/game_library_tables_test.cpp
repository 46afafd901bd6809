// The end-to-end runs' game library holds the field's event tables as the
// in-process tests write them: the waits', the script's and the commands'
// tables, the message window's, and the choice list's virtual table behind
// its word, whose slots reach the translated functions.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/field/message_window_fixture.h"
#include "game/ui/ui_provider.h"
#include "runtime/image.h"
#include "support/field_image.h"
#include "support/game_fixture.h"

namespace {

class GameLibraryTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (game_fixture_library_path() == nullptr) GTEST_SKIP() << "no AArch64 fixture";
    testing::internal::CaptureStderr();
    library_ = std::make_unique<LoadedImage>(game_fixture_library_path());
    log_ = testing::internal::GetCapturedStderr();
    ASSERT_EQ(library_->result(), 0) << log_;
  }
  const uint8_t* at(uint64_t offset) { return guest_image.base + offset; }
  template <typename T>
  T read(uint64_t offset) {
    T v;
    std::memcpy(&v, at(offset), sizeof v);
    return v;
  }
  std::unique_ptr<LoadedImage> library_;
  std::string log_;
};

// Every byte the field tables' installer writes (found by installing over
// two fills) is the library's, but the words, which point at arrays: those
// arrays hold the same values.
TEST_F(GameLibraryTablesTest, HoldsTheFieldEventTables) {
  namespace fi = fieldimage;
  constexpr size_t kSpan = fi::kBlockSizeWord + 8;
  ASSERT_GE(guest_image.size, kSpan);
  fi::FieldImage zeros, ones;
  std::vector<uint8_t> low(kSpan, 0x00), high(kSpan, 0xFF);
  zeros.install(low.data());
  ones.install(high.data());
  struct Word {
    uint64_t offset;
    const void* values;
    size_t size;
  };
  const Word words[] = {
      {fi::kBlockSizeWord, zeros.block_sizes.data(), sizeof zeros.block_sizes},
      {fi::kExpectedTypesWord, zeros.expected.data(), sizeof zeros.expected},
      {fi::kKeyMasksWord, zeros.key_masks.data(), sizeof zeros.key_masks},
      {fi::kKeyBitsWord, zeros.key_bits.data(), sizeof zeros.key_bits},
  };
  auto in_word = [&](uint64_t offset) {
    for (const Word& w : words)
      if (offset >= w.offset && offset < w.offset + 8) return true;
    return false;
  };
  size_t written = 0;
  for (uint64_t k = 0; k < kSpan; ++k) {
    if (low[k] != high[k] || in_word(k)) continue;
    ++written;
    EXPECT_EQ(*at(k), low[k]) << std::hex << "at 0x" << k;
  }
  EXPECT_GT(written, 0u);
  for (const Word& w : words) {
    SCOPED_TRACE(w.offset);
    const uint64_t target = read<uint64_t>(w.offset);
    ASSERT_TRUE(guest_in_image(target)) << std::hex << target;
    EXPECT_EQ(std::memcmp(guest_ptr<uint8_t>(target), w.values, w.size), 0);
  }
}

TEST_F(GameLibraryTablesTest, HoldsTheMessageWindowTables) {
  using namespace message_test;
  EXPECT_EQ((read<std::array<uint16_t, 5>>(kStateTable)), kStates);
  EXPECT_EQ((read<std::array<uint8_t, 5>>(kSpeedTable)), kSpeeds);
  EXPECT_EQ((read<std::array<uint8_t, 4>>(kSentenceTable)), kSentences);
  EXPECT_EQ((read<std::array<float, 2>>(kListCellWords)), kListCells);
  EXPECT_EQ(*at(0x72d67), 0) << "the empty speaker name";
}

// The word at 0x45ca70 names the library's JobsMenuListControl table (less
// 16), which the widget kit's provider binds too; each slot is where the
// provider's slot function is placed.
TEST_F(GameLibraryTablesTest, TheChoiceListsTableReachesTheTranslatedFunctions) {
  constexpr int kList = static_cast<int>(UiVtable::kJobsMenuListControl);
  const uint64_t table = read<uint64_t>(0x45ca70) + 16;
  EXPECT_EQ(table, ui_vtable(UiVtable::kJobsMenuListControl));
  EXPECT_TRUE(ui_provider().vtable_bound(kList));
  const EngineVtable& vtable = ui_provider().vtables().at(kList);
  for (size_t k = 0; k < vtable.slots.size(); ++k) {
    SCOPED_TRACE(k);
    const uint64_t slot = guest_read<uint64_t>(table + 8 * k);
    EXPECT_TRUE(guest_in_image(slot)) << std::hex << slot;
    EXPECT_EQ(slot, vtable.slots[k].address());
  }
}

}  // namespace
