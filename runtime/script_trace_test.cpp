/*
 * Drives script_trace_hook through the hook macro with made-up guest memory and compares the
 * captured stderr text, the tags and the stored state. FakeField builds the tables that the event
 * trace follows, while the fixture supplies a guest context, a fixed frame number and a reporter
 * that collects tags. The helpers fill argument registers, enter one site and return what was
 * logged, so an empty result means silence. The fixture resets the trace state around each test,
 * as settings and counts would otherwise carry over.
 */
#include "runtime/script_trace.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/frame_count.h"
#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/libc_time.h"
#include "runtime/time_shims.guest.h"

namespace {

using EF = FieldEventFields;

// A field object with the event tables the trace reads: events 0..2 (2 and
// up are common events), each a header (big-endian id, boot value at byte
// 8), a line count and a table of line pointers into one script buffer.
struct FakeField {
  // Large enough for the last field the trace reads, the pointer at 0xf3f0. The other vectors own
  // the memory it leads to, so a copy of this struct would still point into the first one's
  // buffers.
  std::vector<uint8_t> object = std::vector<uint8_t>(0x10000, 0);
  std::vector<uint64_t> header_ptrs, line_tables;
  std::vector<int32_t> counts;
  std::vector<std::vector<uint64_t>> lines;
  std::vector<std::vector<uint8_t>> headers;
  std::vector<uint8_t> script = std::vector<uint8_t>(4096, 0);

  // Events of the given line lengths (the last line of each has no length).
  explicit FakeField(const std::vector<std::vector<int>>& events, const std::vector<uint8_t>& opcodes) {
    // Opcodes are handed out in order across all events and start over when the list runs out.
    size_t at = 0, op = 0;
    for (size_t e = 0; e < events.size(); ++e) {
      headers.push_back(std::vector<uint8_t>(16, 0));
      headers.back()[0] = 0x01;
      headers.back()[1] = static_cast<uint8_t>(0x10 + e);  // id 0x110 + e
      headers.back()[8] = static_cast<uint8_t>(3 + e);     // boot
      std::vector<uint64_t> table;
      for (int length : events[e]) {
        script[at] = opcodes[op++ % opcodes.size()];
        // Writes 1 to 29 whatever the length, and the next line overwrites the tail. The script
        // buffer does not grow, so the lines and this overrun must fit in 4096 bytes.
        for (int k = 1; k < 30; ++k) script[at + k] = static_cast<uint8_t>(k);
        table.push_back(guest_addr(script.data() + at));
        // A last line takes 40 bytes, so the next event's first line leaves its 11 dumped bytes
        // intact.
        at += static_cast<size_t>(length > 0 ? length : 40);
      }
      lines.push_back(table);
      counts.push_back(static_cast<int32_t>(table.size()));
    }
    // Addresses are taken only once the vectors they point into have stopped growing; a later
    // push_back could move that storage.
    for (size_t e = 0; e < events.size(); ++e) {
      header_ptrs.push_back(guest_addr(headers[e].data()));
      line_tables.push_back(guest_addr(lines[e].data()));
    }
    // Makes event 2 the first one shown with the prefix "c".
    guest_write<int32_t>(addr() + EF::kFirstCommonEvent, 2);
    guest_write<uint64_t>(addr() + EF::kHeaders, guest_addr(header_ptrs.data()));
    guest_write<uint64_t>(addr() + EF::kLineCounts, guest_addr(counts.data()));
    guest_write<uint64_t>(addr() + EF::kLines, guest_addr(line_tables.data()));
  }
  uint64_t addr() const { return guest_addr(object.data()); }
};

class ScriptTraceTest : public testing::Test {
 protected:
  void SetUp() override {
    script_trace_reset_for_tests();
    guest_hooks_reset_for_tests();
    guest_hook_switch_set(kHookSwitchScript, true);
    ctx_ = guest_context_new();
    // Appears as f42 in the expected lines.
    guest_frame_count = 42;
    tags_.clear();
    // The reporter is a plain function pointer, so the lambda cannot capture the fixture; tags_ is
    // static for that reason.
    script_trace_set_tag_reporter([](const char* tag) { tags_.push_back(tag); });
  }
  void TearDown() override {
    script_trace_reset_for_tests();
    guest_hooks_reset_for_tests();
    guest_frame_count = 0;
    guest_context_free(ctx_);
  }

  // A game function's entry with the hook's observing site, as translated
  // code places it; the result is ignored.
  void site(uint64_t offset) { HOOK_OBSERVE(ctx_, script_trace_hook, offset); }

  std::string event_line(const FakeField& f, int32_t e, int32_t i) {
    // Entries 5 and 6 are bytes 20 and 24, where the hook reads event and line.
    int32_t args[8] = {0, 0, 0, 0, 0, e, i, 0};
    ctx_->x[0] = f.addr();
    ctx_->x[1] = guest_addr(args);
    testing::internal::CaptureStderr();
    site(kSiteMoveEventScript);
    return testing::internal::GetCapturedStderr();
  }
  std::string load_map(int32_t map) {
    // Sets the map number alone; the other registers keep what the test put there.
    ctx_->x[1] = static_cast<uint32_t>(map);
    testing::internal::CaptureStderr();
    site(kSiteLoadMap);
    return testing::internal::GetCapturedStderr();
  }

  GuestContext* ctx_ = nullptr;
  static std::vector<std::string> tags_;
};
std::vector<std::string> ScriptTraceTest::tags_;

// Probes the edges of the wrapped index: 124 is the last entry at 230, 125 and 149 give 231 and
// 255 outside the table, and 150 wraps to 0. Opcodes 5, 172 and 255 fall inside it on entries
// without a name.
TEST_F(ScriptTraceTest, OpcodeNamesComeFromTheTableOf231) {
  const struct {
    int opcode;
    const char* name;
  } kCases[] = {
      {0, "MESSAGE"}, {4, "FLAG"}, {5, "?"},   {65, "MAP_CHANGE"},     {124, "MEMBER_LEVEL"},
      {125, "?"},     {130, "?"},  {149, "?"}, {150, "SCREEN_FILTER"}, {171, "EQUIP_DISABLE_FLAG_SET"},
      {172, "?"},     {255, "?"},
  };
  for (const auto& c : kCases)
    EXPECT_STREQ(script_event_opcode_name(static_cast<uint8_t>(c.opcode)), c.name) << c.opcode;
}

TEST_F(ScriptTraceTest, EveryEventLineWithAllAtMostTwiceOtherwise) {
  // Event 0: lines of length 5 and 30, then the last line; event 2 (common): one 64-byte line and the last.
  FakeField f({{5, 30, 0}, {}, {64, 0}}, {0x82, 0x00, 0x41, 0x96, 0x04});
  // Opcode 0x82 is 130, which has no name. The id 0x110 prints as 272, and a length of 5 leaves 4
  // bytes to dump.
  const std::string line0 = "[hook] f42 event 0 id 272 boot 3 line 0/3 op 82 ?: 01 02 03 04\n";
  const std::string line1 =
      "[hook] f42 event 0 id 272 boot 3 line 1/3 op 00 MESSAGE: 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 "
      "12 13 14 15 16 17\n";
  // The last line has no successor to measure against, so 11 bytes are shown.
  const std::string line2 =
      "[hook] f42 event 0 id 272 boot 3 line 2/3 op 41 MAP_CHANGE: 01 02 03 04 05 06 07 08 09 0a 0b\n";
  const std::string common =
      "[hook] f42 event c2 id 274 boot 5 line 0/2 op 96 SCREEN_FILTER: 01 02 03 04 05 06 07 08 09 0a 0b\n";
  const std::string end = "[hook] f42 event 0 id 272 line 3: end\n";

  script_trace_configure("all");
  // Three rounds, one more than the limit that applies without "all".
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(event_line(f, 0, 0), line0);
    EXPECT_EQ(event_line(f, 0, 1), line1);
    EXPECT_EQ(event_line(f, 0, 2), line2);
    EXPECT_EQ(event_line(f, 2, 0), common);
    EXPECT_EQ(event_line(f, 0, 3), end);
  }

  for (const char* value : {"1", "pad"}) {
    script_trace_reset_for_tests();
    script_trace_configure(value);
    for (int round = 0; round < 3; ++round) EXPECT_EQ(event_line(f, 0, 0), round < 2 ? line0 : "") << value;
    EXPECT_EQ(event_line(f, 0, 3), "") << value;  // the end line only with "all"
    load_map(9);                                  // clears the counts
    EXPECT_EQ(event_line(f, 0, 0), line0) << value;
  }
}

TEST_F(ScriptTraceTest, TheDumpLengthFollowsTheLineLength) {
  // The closing 0 adds a successor to the 64-byte line, without which its length would be unknown.
  FakeField f({{1, 63, 64, 0}}, {0x00});
  script_trace_configure("all");
  const struct {
    int line;
    const char* dump;
  } kCases[] = {
      {0, ""},                                                                       // length 1: the opcode alone
      {1, " 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17"},  // 63: 23 bytes
      {2, " 01 02 03 04 05 06 07 08 09 0a 0b"},                                      // 64: 11 bytes
  };
  for (const auto& c : kCases)
    EXPECT_EQ(event_line(f, 0, c.line),
              "[hook] f42 event 0 id 272 boot 3 line " + std::to_string(c.line) + "/4 op 00 MESSAGE:" + c.dump + "\n");
}

TEST_F(ScriptTraceTest, LinesOutsideTheCounterTableAreLoggedEveryTime) {
  // Event 0 with 257 lines (line 256 lies outside the table), event 1024
  // (outside it too) with one.
  std::vector<std::vector<int>> events(1025);
  events[0] = std::vector<int>(257, 5);
  events[1024] = {0};
  FakeField f(events, {0x00});
  script_trace_configure("1");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(event_line(f, 0, 255).empty(), round >= 2) << round;
    EXPECT_NE(event_line(f, 0, 256).find(" line 256/257 op 00 "), std::string::npos) << round;
    EXPECT_NE(event_line(f, 1024, 0).find("event c1024 "), std::string::npos) << round;
  }
}

TEST_F(ScriptTraceTest, TheDumpOfALastLineStopsAtUnreadableMemory) {
  const long page = sysconf(_SC_PAGESIZE);
  auto* block =
      static_cast<uint8_t*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(block, MAP_FAILED);
  // Makes the second page unreadable, so a read past the line would fault instead of returning
  // stray bytes.
  ASSERT_EQ(mprotect(block + page, page, PROT_NONE), 0);
  FakeField f({{0}}, {0x42});
  // The event's only line: its opcode and three bytes before the unreadable page.
  uint8_t* line = block + page - 4;
  line[0] = 0x42;
  line[1] = 0xa1;
  line[2] = 0xa2;
  line[3] = 0xa3;
  // Changing the entry in place is enough, since the field object already leads to this table.
  f.lines[0][0] = guest_addr(line);
  script_trace_configure("all");
  EXPECT_EQ(event_line(f, 0, 0), "[hook] f42 event 0 id 272 boot 3 line 0/1 op 42 VIEW_MODE_CHANGE: a1 a2 a3\n");
  munmap(block, 2 * page);
}

TEST_F(ScriptTraceTest, TagsReachTheReporterWithOrWithoutTraces) {
  // SetUp leaves the traces off, so these tags are shown not to depend on them.
  FakeField f({{8, 0}}, {0x07, 0x41});
  load_map(12);
  int32_t unused[8] = {};
  ctx_->x[1] = guest_addr(unused);
  site(kSiteSetMenuNameInput);
  event_line(f, 0, 0);
  event_line(f, 0, 1);
  event_line(f, 0, 2);  // past the last line: no tag
  EXPECT_EQ(tags_, (std::vector<std::string>{"map12", "name", "op07", "op41"}));
  EXPECT_EQ(script_trace_map_changes(), 1);
  load_map(3);
  EXPECT_EQ(script_trace_map_changes(), 2);
}

TEST_F(ScriptTraceTest, TheSwitchKeepsTheHookAway) {
  guest_hook_switch_set(kHookSwitchScript, false);
  load_map(12);
  EXPECT_TRUE(tags_.empty());
  EXPECT_EQ(script_trace_map_changes(), 0);
}

TEST_F(ScriptTraceTest, PlayerPositionAndSlidePadTracesWithPadOrAll) {
  // Entries 2, 3, 4 and 6 are layer, x, y and facing, at bytes 8, 12, 16 and 24.
  int32_t chara[8] = {0, 0, 2, 17, 23, 0, 1, 0};
  auto move = [&] {
    ctx_->x[1] = guest_addr(chara);
    testing::internal::CaptureStderr();
    site(kSiteMoveCharaControl);
    return testing::internal::GetCapturedStderr();
  };
  alignas(8) uint8_t pad[192] = {};
  auto slide = [&] {
    ctx_->x[0] = guest_addr(pad);
    testing::internal::CaptureStderr();
    site(kSiteSlidePadCalcDir);
    return testing::internal::GetCapturedStderr();
  };
  auto set_float = [&](int at, float v) { std::memcpy(pad + at, &v, 4); };

  EXPECT_EQ(script_trace_player().x, -1);  // unknown before the first move
  script_trace_configure("1");
  // With "1" the position is not logged, yet it is stored, as the checks below show.
  EXPECT_EQ(move(), "");
  EXPECT_EQ(slide(), "");
  EXPECT_EQ(script_trace_player().layer, 2);
  EXPECT_EQ(script_trace_player().x, 17);
  EXPECT_EQ(script_trace_player().y, 23);

  for (const char* value : {"pad", "all"}) {
    // Forgets the last logged position, which is the same for both values, so that the first move
    // logs again.
    script_trace_reset_for_tests();
    script_trace_configure(value);
    EXPECT_EQ(move(), "[hook] f42 player layer 2 at (17, 23) facing 1\n") << value;
    EXPECT_EQ(move(), "") << value;  // unchanged
    // Only the facing changes, which must count as a new position.
    chara[6] = 3;
    EXPECT_EQ(move(), "[hook] f42 player layer 2 at (17, 23) facing 3\n") << value;
    chara[6] = 1;
    pad[15] = 1;
    pad[162] = 1;
    // 100.4 and 200.6 show as 100 and 201, since the text rounds to whole numbers.
    set_float(104, 100.4f);
    set_float(108, 200.6f);
    set_float(172, 96.0f);
    set_float(176, 180.0f);
    EXPECT_EQ(slide(), "[hook] f42 slidepad pressed 1 shown 1 tracking 0 finger (100, 201) centre (96, 180)\n")
        << value;
    EXPECT_EQ(slide(), "") << value;
    pad[163] = 1;
    EXPECT_EQ(slide(), "[hook] f42 slidepad pressed 1 shown 1 tracking 1 finger (100, 201) centre (96, 180)\n")
        << value;
    // Back to zero for the next value, whose first line expects tracking 0.
    std::memset(pad, 0, sizeof pad);
  }
}

TEST_F(ScriptTraceTest, CallLinesOfTheOtherSites) {
  script_trace_configure("1");
  // The upper halves full of ones show that an int argument is taken from the low 32 bits.
  for (int i = 1; i <= 7; ++i) ctx_->x[i] = 0xffffffff00000000ull | static_cast<uint32_t>(i * 10);
  ctx_->x[7] = 0x1234501;   // a bool: its low byte
  uint8_t stack[16] = {2};  // the eighth argument, on the stack
  const uint64_t saved_sp = ctx_->sp;
  ctx_->sp = guest_addr(stack);
  testing::internal::CaptureStderr();
  site(kSiteSetMapChange);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[hook] f42 SetMapChange(10, 20, 30, 40, 50, 60, 1, 2)\n");
  ctx_->sp = saved_sp;
  ctx_->x[6] = 0x100;  // the bool's low byte is 0
  for (int k = 0; k < 3; ++k) libc_rand_shim(ctx_);
  // The draw count is not part of the fixture's reset, so the expected text takes it from
  // libc_rand_calls instead of assuming 3.
  EXPECT_EQ(load_map(10), "[hook] f42 LoadMap(10, 20, 30, 40, 50, 0) rand " + std::to_string(libc_rand_calls()) + "\n");
  testing::internal::CaptureStderr();
  site(kSiteSetMenuNameInput);
  site(0x123458);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[hook] f42 SetMenuNameInput(title 10, default 20, member 30, flag 40)\n[hook] f42 +0x123458\n");
  // Without traces: nothing.
  script_trace_configure(nullptr);
  testing::internal::CaptureStderr();
  site(kSiteSetMapChange);
  site(0x123458);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
