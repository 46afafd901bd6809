/*
 * Runs the text functions, the owning string and the packed string table through the fixture's
 * call, passing host addresses of texts and records as 64-bit arguments. LocalStringsTest supplies
 * the helpers, and StringArrayTest adds one table record that its tests fill, pack, read back and
 * free. Results are checked together with the memory behind them: tests that look at a block
 * header or at block_count run start() first, then compare sizes, types and the number of live
 * blocks. Many tests loop over a table of cases, and where a case allocates, the round releases
 * the result before the next one begins. The last test needs a child process, because it lowers
 * the address-space limit.
 */
#include "game/engine/text/local_strings.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "game/engine/platform/cxx_runtime.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/text/local_strings.guest.h"
#include "support/engine_fixture.h"
#include "support/page_end.h"

namespace {

// Holds the records it hands out, so a test may keep a record's address until the test ends.
class LocalStringsTest : public EngineTest {
 protected:
  // Must come before a test reads a block header or compares block_count. StringArrayTest does it
  // in SetUp; the other tests call it themselves where they need it.
  void start() {
    call(startMemoryCtrlUse);
    call(initMemoryList);
  }
  // The header lies directly in front of the data, so data must be the exact pointer the allocator
  // returned. An address inside a block, such as a packed entry after the first, would give a
  // meaningless header.
  static const MemoryBlockHeader& header(uint64_t data) {
    return *guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize);
  }
  // Calls fn and reads its result as a signed 32-bit word, which is how the -1 results become
  // comparable. Functions that return a pointer go through call directly, since this would cut the
  // address.
  int32_t i32(GuestFn fn, std::initializer_list<uint64_t> x) {
    call(fn, x);
    return w0();
  }
  // A MyLocalString in test memory.
  uint64_t local_string() {
    // The new record starts zeroed, so it is a valid empty string even before a constructor runs
    // on it.
    strings_.emplace_back();
    return guest_addr(&strings_.back());
  }
  // A deque, because emplace_back at its end does not move the elements already there. With a
  // vector, growth would leave the addresses handed out earlier dangling.
  std::deque<MyLocalString> strings_;
};

// Passes an int as the low 32 bits of an argument, with zeros above: -1 becomes
// 0x00000000ffffffff. The cast is also needed to compile, as a signed variable in a braced list of
// uint64_t is a narrowing conversion.
uint64_t arg(int32_t v) { return static_cast<uint32_t>(v); }

// ---- The walkers --------------------------------------------------------------------------

// Every walker on one table of texts, each placed so that its terminator is
// the last readable byte. offsets[i] is PointerOfIndex_MLS(s, i) as a byte
// offset (-1: null), for i from 0 to two past the character count; chars[i]
// is CharAt_MLS(s, i).
TEST_F(LocalStringsTest, WalkersStopAtTheTerminatorAndAtEndMarks) {
  PageEnd edge;
  ASSERT_TRUE(edge.ok());
  struct Case {
    const char* what;
    std::string bytes;
    int32_t size;    // GetUTF8Size of the first character
    uint32_t code;   // GetUTF8Char of it
    int32_t length;  // Length_MLS
    // Index -1 never counts down to 0, so the walk ends only at the terminator or an end mark. The
    // value is therefore the byte length, or -1 for a text with an end mark, and the loop below
    // uses it to tell the two apart.
    int32_t beyond;  // PointerOfIndex_MLS with index -1 (offset, -1 null)
    std::vector<int32_t> offsets;
    std::vector<uint32_t> chars;
  };
  const uint32_t kNone = 0xffffffffu;
  // Codes hold the bytes in memory order with the first one lowest: C3 A9 is 0xa9c3 and E6 97 A5
  // is 0xa597e6. The five-byte lead packs F8 88 80 80 as 0x808088f8, yet the next character is at
  // offset 5, since the walk uses the full size. Literals are split after \xff because a hex
  // escape takes in all hex digits that follow, here c and d.
  const Case cases[] = {
      {"A", "A", 1, 0x41, 1, 1, {0, 1, 1, 1}, {0x41, 0, 0, 0}},
      {"a and e-acute", "a\xc3\xa9", 1, 0x61, 2, 3, {0, 1, 3, 3, 3}, {0x61, 0xa9c3, 0, 0, 0}},
      {"three CJK characters",
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
       3,
       0xa597e6,
       3,
       9,
       {0, 3, 6, 9, 9, 9},
       {0xa597e6, 0xac9ce6, 0x9eaae8, 0, 0, 0}},
      {"four-byte lead", "\xf0\x9f\x98\x80", 4, 0x80989ff0, 1, 4, {0, 4, 4, 4}, {0x80989ff0, 0, 0, 0}},
      {"lead 80 counts 4", "\x80\x81\x82\x83x", 4, 0x83828180, 2, 5, {0, 4, 5, 5, 5}, {0x83828180, 'x', 0, 0, 0}},
      {"lead C1 counts 4", "\xc1\xbf\x80\x80", 4, 0x8080bfc1, 1, 4, {0, 4, 4, 4}, {0x8080bfc1, 0, 0, 0}},
      {"five-byte lead packs 4 bytes",
       "\xf8\x88\x80\x80\x80y",
       5,
       0x808088f8,
       2,
       6,
       {0, 5, 6, 6, 6},
       {0x808088f8, 'y', 0, 0, 0}},
      {"six-byte lead is -1", "\xfd\xbf\xbf\xbf\xbf\xbfz", 6, kNone, 2, 7, {0, 6, 7, 7, 7}, {kNone, 'z', 0, 0, 0}},
      {"end mark FE", "\xfe", 0, kNone, 0, -1, {-1, -1}, {kNone, kNone}},
      {"end mark FF first", "\xff\x78", 0, kNone, 0, -1, {-1, -1}, {kNone, kNone}},
      {"end mark FF inside",
       "ab\xff"
       "cd",
       1,
       0x61,
       2,
       -1,
       {0, 1, -1, -1},
       {0x61, 0x62, kNone, kNone}},
      {"cut three-byte sequence", "a\xe3\x81", 1, 0x61, 2, 3, {0, 1, 3, 3, 3}, {0x61, 0x81e3, 0, 0, 0}},
      {"cut two-byte sequence", "\xc3", 2, 0xc3, 1, 1, {0, 1, 1, 1}, {0xc3, 0, 0, 0}},
      {"cut four-byte sequence", "\xf0", 4, 0xf0, 1, 1, {0, 1, 1, 1}, {0xf0, 0, 0, 0}},
      {"cut five-byte sequence", "\xf8\x80\x80", 5, 0x8080f8, 1, 3, {0, 3, 3, 3}, {0x8080f8, 0, 0, 0}},
      {"cut six-byte sequence", "\xfc\x80", 6, kNone, 1, 2, {0, 2, 2, 2}, {kNone, 0, 0, 0}},
      {"empty", "", 1, 0, 0, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t s = edge.place(c.bytes);
    EXPECT_EQ(i32(GetUTF8Size, {s}), c.size);
    EXPECT_EQ(static_cast<uint32_t>(i32(GetUTF8Char, {s})), c.code);
    EXPECT_EQ(i32(Length_MLS, {s}), c.length);
    // Counts raw bytes and knows nothing of end marks: for the text with FF inside it gives 5,
    // where Length_MLS gives 2.
    EXPECT_EQ(i32(ByteLength_MLS, {s}), static_cast<int32_t>(c.bytes.size()));
    // Goes past the last character on purpose: the extra indexes must keep giving the terminator,
    // or null after an end mark, without reading on into the next page.
    for (size_t i = 0; i < c.offsets.size(); ++i) {
      SCOPED_TRACE(i);
      const uint64_t p = call(PointerOfIndex_MLS, {s, i});
      EXPECT_EQ(p == 0 ? -1 : static_cast<int64_t>(p - s), c.offsets[i]);
      EXPECT_EQ(static_cast<uint32_t>(i32(CharAt_MLS, {s, i})), c.chars[i]);
    }
    const uint64_t back = call(PointerOfIndex_MLS, {s, arg(-1)});
    EXPECT_EQ(back == 0 ? -1 : static_cast<int64_t>(back - s), c.beyond);
    // Every character is found at its first index; the terminator is found
    // unless an end mark comes first; an absent code is not.
    for (int32_t i = 0; i < c.length; ++i) {
      const int32_t found = i32(IndexOf_MLS, {s, c.chars[i]});
      // Not an equality, because a code that occurs twice is found at its earlier place. The next
      // check confirms that the character found there has the same code.
      EXPECT_LE(found, i);
      EXPECT_EQ(static_cast<uint32_t>(i32(CharAt_MLS, {s, arg(found)})), c.chars[i]);
      EXPECT_EQ(call(PointerOfChar_MLS, {s, c.chars[i]}), s + static_cast<uint64_t>(c.offsets[found]));
    }
    // Decides what a search for 0 gives. The terminator packs to code 0 and its index is the
    // character count, but an end mark stops the search before it gets there.
    const bool end_mark = c.beyond == -1;
    EXPECT_EQ(i32(IndexOf_MLS, {s, 0}), end_mark ? -1 : c.length);
    EXPECT_EQ(call(PointerOfChar_MLS, {s, 0}), end_mark ? 0 : s + c.bytes.size());
    // Three z bytes as one code. No character can have it, as the low byte 7A is a one-byte lead
    // and packs to 0x7a alone, so the search has to run to the end of the text.
    EXPECT_EQ(i32(IndexOf_MLS, {s, 0x7a7a7a}), -1);
    EXPECT_EQ(call(PointerOfChar_MLS, {s, 0x7a7a7a}), 0u);
  }
}

// The null result differs by function: the size, code and index functions give -1, the length
// gives 0, and those returning pointers give null. A caller can't tell a null text from a six-byte
// character by GetUTF8Char alone, as both give -1.
TEST_F(LocalStringsTest, NullTexts) {
  for (GuestFn fn : {GetUTF8Size, GetUTF8Char}) EXPECT_EQ(i32(fn, {0}), -1);
  EXPECT_EQ(i32(Length_MLS, {0}), 0);
  EXPECT_EQ(call(PointerOfIndex_MLS, {0, 0}), 0u);
  EXPECT_EQ(i32(CharAt_MLS, {0, 0}), -1);
  EXPECT_EQ(call(PointerOfChar_MLS, {0, 'a'}), 0u);
  EXPECT_EQ(i32(IndexOf_MLS, {0, 'a'}), -1);
  EXPECT_EQ(call(SubString_MLS, {0, 0, arg(-1)}), 0u);
}

// A character of lead FC or FD has the code -1: skipped by any other search,
// found by a search for -1; an end mark is never found.
TEST_F(LocalStringsTest, SearchesForMinusOneFindSixByteCharacters) {
  // The six bytes from FC on are one character, at index 2 and byte offset 2, so c has index 3
  // although it is at byte 8.
  const uint64_t s = text(
      "ab\xfc\x80\x80\x80\x80\x80"
      "c");
  EXPECT_EQ(i32(IndexOf_MLS, {s, arg(-1)}), 2);
  EXPECT_EQ(call(PointerOfChar_MLS, {s, arg(-1)}), s + 2);
  EXPECT_EQ(i32(IndexOf_MLS, {s, 'c'}), 3);
  // FE packs to -1 as well, so comparing codes first would report a match here. The search tests
  // the lead size before the code, which makes the end mark stop it.
  EXPECT_EQ(i32(IndexOf_MLS, {text("ab\xfe"
                                   "c"),
                              arg(-1)}),
            -1);
  EXPECT_EQ(i32(IndexOf_MLS, {text("ab\xfe"
                                   "c"),
                              'c'}),
            -1);
}

TEST_F(LocalStringsTest, SubStringCopiesARangeOfCharacters) {
  PageEnd edge;
  ASSERT_TRUE(edge.ok());
  start();
  struct Case {
    std::string bytes;
    int32_t start, end;
    const char* want;  // null: no copy
    // Kept apart from want because a string comparison stops at the first zero byte and can't see
    // a second one.
    int32_t block;     // the copy's block size (the range's bytes and one more)
  };
  // For 1 to 3 the range runs from byte 1 up to byte 4, so 3 bytes are copied and the block has 4.
  // For 0 to 6 the end walk lands on the terminator and adds one byte for it: 7 bytes are copied
  // and the block has 8. Starting at 6 makes both ends of the range equal, which gives null and
  // allocates nothing.
  const Case cases[] = {
      {"abcdef", 1, 3, "bcd", 4},
      {"abcdef", 2, 2, "cdef", 5},  // end equal to start: to the end
      {"abcdef", 4, 1, "ef", 3},    // end below start: to the end
      {"abcdef", 1, -1, "bcdef", 6},
      {"abcdef", 0, 6, "abcdef", 8},  // end at the terminator takes it as a byte
      {"abcdef", 0, 40, "abcdef", 8},
      {"abcdef", 6, -1, nullptr, 0},  // starts at the terminator: empty
      {"abcdef", 9, -1, nullptr, 0},  // beyond the count
      {"a\xc3\xa9z", 1, 1, "\xc3\xa9z", 4},
      {"a\xc3\xa9z", 0, 1, "a\xc3\xa9", 4},
      {"ab\xff"
       "cd",
       3, -1, nullptr, 0},  // an end mark before start
      {"ab\xff"
       "cd",
       0, 4,
       "ab\xff"
       "cd",
       6},                                   // an end mark on the end walk: to the end
      {"ab\xe3\x81", 1, 2, "b\xe3\x81", 4},  // a cut sequence ends at the terminator
      {"", 0, -1, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " " + std::to_string(c.start) + " " + std::to_string(c.end));
    const uint64_t s = edge.place(c.bytes);
    const uint64_t copy = call(SubString_MLS, {s, arg(c.start), arg(c.end)});
    if (c.want == nullptr) {
      EXPECT_EQ(copy, 0u);
      continue;
    }
    ASSERT_NE(copy, 0u);
    EXPECT_STREQ(guest_ptr<const char>(copy), c.want);
    // The only check that tells a range with the terminator in it from one without: both read as
    // "abcdef", but the blocks have 8 and 7 bytes.
    EXPECT_EQ(header(copy).size, c.block);
    // Type 1 is what the copy gets when the test has not selected another with setMemoryListType.
    EXPECT_EQ(header(copy).type, 1);
    // The copy belongs to the caller, independent of the source text.
    call(FREE_, {copy});
  }
}

TEST_F(LocalStringsTest, ByteLengthAndCopyAreTheCLibrarys) {
  char dst[16] = {};
  // A three-byte character and a z: 4 bytes, though only 2 characters.
  EXPECT_EQ(i32(ByteLength_MLS, {text("\xe3\x81\x82z")}), 4);
  EXPECT_EQ(call(Copy_MLS, {guest_addr(dst), text("copy")}), guest_addr(dst));
  EXPECT_STREQ(dst, "copy");
}

// ---- MyLocalString -------------------------------------------------------------------------

TEST_F(LocalStringsTest, MyLocalStringSettersOwnTheirText) {
  start();
  const uint64_t m = local_string();
  MyLocalString& s = *guest_ptr<MyLocalString>(m);
  // Junk values, so that the checks below show the constructor writing both fields. It must not
  // treat the old value as a text to free, since a record's memory may hold anything before
  // construction.
  s.text = 0x1234;
  s.length = 9;
  call(MyLocalString_ctor, {m});
  EXPECT_EQ(s.text, 0u);
  EXPECT_EQ(s.length, 0);

  struct Case {
    int32_t mode;
    const char* in;
    const char* want;  // null: text null
    int32_t length;
  };
  // An empty text separates the two modes: mode 1 allocates nothing and leaves text null, while
  // mode 0 stores a block of one zero byte. Length is 0 in both, so it can't be used to tell
  // whether there is a text. Modes other than 0 and 1 leave the record empty.
  const Case cases[] = {
      {1, "hello", "hello", 5}, {0, "hello", "hello", 5}, {1, "", nullptr, 0},
      {0, "", "", 0},           {2, "hello", nullptr, 0}, {-1, "x", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " '" + c.in + "'");
    // Taken before construction and compared after destruction, so a block left behind in any mode
    // shows as a difference.
    const int32_t before = memory_lists().block_count;
    // The constructor overwrites text without freeing it. Running it again on the same record is
    // correct only because the destructor ended the round before.
    call(MyLocalString_ctor_text, {m, text(c.in), arg(c.mode)});
    if (c.want == nullptr) {
      EXPECT_EQ(s.text, 0u);
    } else {
      ASSERT_NE(s.text, 0u);
      EXPECT_STREQ(guest_ptr<const char>(s.text), c.want);
      EXPECT_EQ(header(s.text).size, static_cast<int32_t>(std::strlen(c.want)) + 1);
    }
    EXPECT_EQ(s.length, c.length);
    call(MyLocalString_dtor, {m});
    EXPECT_EQ(s.text, 0u);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(memory_lists().block_count, before);
  }

  // SetString frees the old text (modes 0 and 1) or changes nothing.
  call(MyLocalString_ctor_text, {m, text("first"), 1});
  // One block is owned from here on. Replacing a text must free one and allocate one, so the count
  // has to come back to this value.
  const int32_t one = memory_lists().block_count;
  call(MyLocalString_SetString, {m, text("second"), 0});
  EXPECT_STREQ(guest_ptr<const char>(s.text), "second");
  EXPECT_EQ(memory_lists().block_count, one);
  call(MyLocalString_SetString, {m, text("third"), 1});
  EXPECT_STREQ(guest_ptr<const char>(s.text), "third");
  EXPECT_EQ(s.length, 5);
  // Mode 7 matches neither branch of SetString, so the old text is kept. The constructor differs
  // here: with an unknown mode it leaves an empty record.
  call(MyLocalString_SetString, {m, text("ignored"), 7});
  EXPECT_STREQ(guest_ptr<const char>(s.text), "third");
  EXPECT_EQ(memory_lists().block_count, one);
  // EncodeUTF8 of an empty text leaves text null, SetCString of one stores a
  // one-byte string; both free the old text and leave length 0.
  call(MyLocalString_EncodeUTF8, {m, text("")});
  EXPECT_EQ(s.text, 0u);
  EXPECT_EQ(memory_lists().block_count, one - 1);
  call(MyLocalString_EncodeUTF8, {m, text("x")});
  call(MyLocalString_SetCString, {m, text("")});
  ASSERT_NE(s.text, 0u);
  EXPECT_EQ(guest_read<uint8_t>(s.text), 0);
  EXPECT_EQ(s.length, 0);
  EXPECT_EQ(memory_lists().block_count, one);
  // The old text is freed before the null test, so passing null clears the string and does not
  // keep the former text.
  call(MyLocalString_EncodeUTF8, {m, 0});
  EXPECT_EQ(s.text, 0u);
  EXPECT_EQ(memory_lists().block_count, one - 1);
}

// The text has 7 bytes but 6 characters, as the third character takes bytes 2 and 3. From index 3
// on, an index and its byte offset differ by one, which shows up any query that mixes them.
TEST_F(LocalStringsTest, MyLocalStringQueriesUseTheWalkers) {
  const uint64_t m = local_string();
  call(MyLocalString_ctor_text, {m,
                                 text("ab\xc3\xa9"
                                      "cab"),
                                 1});
  const uint64_t t = guest_ptr<MyLocalString>(m)->text;
  EXPECT_EQ(i32(MyLocalString_GetLength, {m}), 6);
  EXPECT_EQ(i32(MyLocalString_GetSize, {m}), 7);
  // Index 3 is the c after the two-byte character, hence byte 4.
  EXPECT_EQ(call(MyLocalString_PointerOfIndex, {m, 3}), t + 4);
  EXPECT_EQ(call(MyLocalString_PointerOfChar, {m, 0xa9c3}), t + 2);
  EXPECT_EQ(i32(MyLocalString_CharAt, {m, 2}), 0xa9c3);
  EXPECT_EQ(i32(MyLocalString_IndexOf, {m, 'b'}), 1);
  struct From {
    int32_t code, from, want;
  };
  // The result counts from the start of the text, not from the start of the search. For b from 2:
  // 6 characters in all less the 4 from there on gives 2, and three steps on is 5. From 9 the walk
  // stops at the terminator, whose index is 6, so a search for 0 succeeds there while one for b
  // fails.
  const From froms[] = {{'b', 0, 1}, {'b', 1, 1},  {'b', 2, 5},  {'a', 1, 4}, {'x', 0, -1},
                        {0, 2, 6},   {'b', 6, -1}, {'b', 9, -1}, {0, 9, 6}};
  for (const From& f : froms) {
    SCOPED_TRACE(std::to_string(f.code) + " from " + std::to_string(f.from));
    EXPECT_EQ(i32(MyLocalString_IndexOf_from, {m, arg(f.code), arg(f.from)}), f.want);
  }
  call(MyLocalString_dtor, {m});
  // An end mark before `from`: -1, as for a null text.
  call(MyLocalString_ctor_text, {m,
                                 text("ab\xff"
                                      "ab"),
                                 1});
  // Both character counts stop at the end mark, so their difference still gives index 0. From 3
  // the walk itself meets the mark and there is no place to search from.
  EXPECT_EQ(i32(MyLocalString_IndexOf_from, {m, 'a', 0}), 0);
  EXPECT_EQ(i32(MyLocalString_IndexOf_from, {m, 'a', 3}), -1);
  call(MyLocalString_dtor, {m});
  // The destructor left text null in the same record, which the queries must accept.
  EXPECT_EQ(i32(MyLocalString_IndexOf_from, {m, 'a', 0}), -1);
  EXPECT_EQ(i32(MyLocalString_GetLength, {m}), 0);
}

TEST_F(LocalStringsTest, MyLocalStringSubStringIsANewHolder) {
  start();
  const uint64_t m = local_string();
  call(MyLocalString_ctor_text, {m, text("abcdef"), 1});
  struct Case {
    int32_t start, end;
    const char* want;
    int32_t length;
  };
  // The expected length is that of the copied bytes, without the terminator. The last case is an
  // empty range, which returns before the holder is allocated, so there is nothing to release.
  const Case cases[] = {{1, 3, "bcd", 3}, {2, -1, "cdef", 4}, {4, 1, "ef", 2}, {6, -1, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    const uint64_t sub = call(MyLocalString_SubString, {m, arg(c.start), arg(c.end)});
    if (c.want == nullptr) {
      EXPECT_EQ(sub, 0u);
      continue;
    }
    ASSERT_NE(sub, 0u);
    const MyLocalString& r = *guest_ptr<MyLocalString>(sub);
    EXPECT_STREQ(guest_ptr<const char>(r.text), c.want);
    EXPECT_EQ(r.length, c.length);
    // Two allocations to undo: the destructor frees the text, then operator_delete frees the
    // record. The reverse order would read text from freed memory.
    call(MyLocalString_dtor, {sub});
    call(operator_delete, {sub});
  }
  // The range ends by default at text + length.
  guest_ptr<MyLocalString>(m)->length = 4;
  const uint64_t sub = call(MyLocalString_SubString, {m, 1, arg(-1)});
  ASSERT_NE(sub, 0u);
  EXPECT_STREQ(guest_ptr<const char>(guest_ptr<MyLocalString>(sub)->text), "bcd");
  call(MyLocalString_dtor, {sub});
  call(operator_delete, {sub});
  call(MyLocalString_dtor, {m});
  EXPECT_EQ(call(MyLocalString_SubString, {m, 0, arg(-1)}), 0u);
}

TEST_F(LocalStringsTest, CopyToCopiesAtMostSizeBytes) {
  const uint64_t m = local_string();
  call(MyLocalString_ctor_text, {m, text("hello"), 1});
  struct Case {
    int32_t size;
    bool buffer;
    int32_t copied;
    bool terminated;
  };
  // The terminator is written only where there is room or no limit. Size 10 copies 5 bytes and
  // ends them; size 5 copies 5 and leaves no zero, so a caller that passes the exact length must
  // not read the buffer as a C string. A negative size copies everything and needs length + 1
  // bytes.
  const Case cases[] = {{10, true, 5, true}, {5, true, 5, false}, {3, true, 3, false},
                        {-1, true, 5, true}, {0, true, 0, false}, {10, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char dst[12];
    // The filler makes an unwritten byte visible, so the byte right after the copied ones shows
    // whether a terminator was stored.
    std::memset(dst, '#', sizeof dst);
    EXPECT_EQ(i32(MyLocalString_CopyTo, {m, c.buffer ? guest_addr(dst) : 0, arg(c.size)}), c.copied);
    EXPECT_EQ(std::string(dst, static_cast<size_t>(c.copied)), std::string("hello", static_cast<size_t>(c.copied)));
    EXPECT_EQ(dst[c.copied], c.terminated ? '\0' : '#');
  }
  call(MyLocalString_dtor, {m});
}

TEST_F(LocalStringsTest, CStringCopiesInTheCurrentTypeOrScratch) {
  start();
  const uint64_t m = local_string();
  call(MyLocalString_ctor_text, {m, text("copy me"), 1});
  // Selects a type other than the scratch type 0 and the type 1 seen above, so that each block's
  // header tells which selection was in force when it was made.
  call(setMemoryListType, {4});
  const uint64_t kept = call(MyLocalString_CreateCString, {m});
  const uint64_t scratch = call(MyLocalString_CreateTempCString, {m});
  // Allocated only to read its type: the scratch copy selects type 0 for itself, and its reset
  // must bring back 4, not some default.
  const uint64_t after = call(MALLOC_, {1});
  call(resetMemoryListType);
  ASSERT_NE(kept, 0u);
  ASSERT_NE(scratch, 0u);
  EXPECT_STREQ(guest_ptr<const char>(kept), "copy me");
  EXPECT_STREQ(guest_ptr<const char>(scratch), "copy me");
  EXPECT_EQ(header(kept).type, 4);
  // Seven characters and the terminator.
  EXPECT_EQ(header(kept).size, 8);
  EXPECT_EQ(header(scratch).type, 0);
  EXPECT_EQ(header(after).type, 4);  // the type is back
  call(MyLocalString_dtor, {m});
  EXPECT_EQ(call(MyLocalString_CreateCString, {m}), 0u);
  EXPECT_EQ(call(MyLocalString_CreateTempCString, {m}), 0u);
  // Here text is not null but holds just a zero byte. CreateCString also tests the length, so it
  // still returns null.
  call(MyLocalString_SetCString, {m, text("")});
  EXPECT_EQ(call(MyLocalString_CreateCString, {m}), 0u);  // length 0
  call(MyLocalString_dtor, {m});
}

// ---- MyLocalStringArray --------------------------------------------------------------------

class StringArrayTest : public LocalStringsTest {
 protected:
  void SetUp() override {
    LocalStringsTest::SetUp();
    start();
  }
  // Reuses the one record. The constructor clears the fields without freeing, so an earlier table
  // must have been freed first, or its blocks are lost.
  uint64_t array(int32_t n) {
    call(MyLocalStringArray_ctor, {a_});
    call(MyLocalStringArray_new_array, {a_, arg(n)});
    return a_;
  }
  MyLocalStringArray& table() { return *guest_ptr<MyLocalStringArray>(a_); }
  // Before packing this is the pointer given to set; after a successful packing it is an address
  // inside the block.
  uint64_t entry(int32_t i) { return guest_read<uint64_t>(table().entries + 8ull * static_cast<uint64_t>(i)); }
  // Stores only the pointer. The source bytes have to stay alive until the packing has read them.
  void set(int32_t i, uint64_t p) { call(MyLocalStringArray_set, {a_, arg(i), p}); }

  MyLocalStringArray storage_{};
  uint64_t a_ = guest_addr(&storage_);
};

TEST_F(StringArrayTest, TwoByteFormPacksIntoOneBlock) {
  // Both forms have to give the same block, as create_original only passes control on to create.
  for (GuestFn pack : {MyLocalStringArray_create, MyLocalStringArray_create_original}) {
    array(3);
    ASSERT_EQ(table().count, 3);
    EXPECT_EQ(header(table().entries).size, 24);
    set(0, bytes({0, 3, 'a', 'b', 'c', 'X'}));
    set(1, 0);
    set(2, bytes({0, 0, 'Y'}));
    call(pack, {a_});
    ASSERT_NE(table().block, 0u);
    // One byte for each of the 3 strings and the 3 bytes of "abc". The strings then begin at 0, 4
    // and 5, and the null entry gets an empty string of its own instead of staying null.
    EXPECT_EQ(header(table().block).size, 6);
    // Compared as raw memory, since the zero bytes inside would end a string comparison after
    // "abc".
    EXPECT_EQ(std::memcmp(guest_ptr(table().block), "abc\0\0\0", 6), 0);
    EXPECT_EQ(entry(0), table().block);
    EXPECT_EQ(entry(1), table().block + 4);
    EXPECT_EQ(entry(2), table().block + 5);
    const int32_t before = memory_lists().block_count;
    call(MyLocalStringArray_free, {a_});
    // Exactly two blocks go: the pointer array and the packed block. The entries are not freed
    // singly, as they point into that block.
    EXPECT_EQ(memory_lists().block_count, before - 2);
    EXPECT_EQ(table().entries, 0u);
    EXPECT_EQ(table().block, 0u);
    EXPECT_EQ(table().count, 0);
  }
}

// A length of 32,768 or more reads negative: it counts 0 and copies nothing.
TEST_F(StringArrayTest, NegativeLengthsPackAsEmptyStrings) {
  array(3);
  set(0, bytes({0x80, 0x00, 'x'}));
  set(1, bytes({0xff, 0xff, 'y'}));
  set(2, bytes({0x00, 0x02, 'o', 'k'}));
  call(MyLocalStringArray_create, {a_});
  ASSERT_NE(table().block, 0u);
  // 0x8000 reads as -32768 and 0xffff as -1, so both add nothing: 3 terminators and the 2 bytes of
  // "ok" make 5.
  EXPECT_EQ(header(table().block).size, 5);
  EXPECT_STREQ(guest_ptr<const char>(entry(0)), "");
  EXPECT_STREQ(guest_ptr<const char>(entry(1)), "");
  EXPECT_STREQ(guest_ptr<const char>(entry(2)), "ok");
  call(MyLocalStringArray_free, {a_});
}

// A block that would not fit an int leaves the entries as they were.
TEST_F(StringArrayTest, ABlockTooLargeForAnIntLeavesTheEntries) {
  // Each entry takes 32,768 bytes with its terminator, so 65,536 entries would already make
  // 2,147,483,648, one more than an int holds.
  const int32_t n = 65540;  // n x 32,767 bytes + n terminators > 2^31 - 1
  array(n);
  // All entries share this one source, so the huge total costs only about 32 KB of real data. Its
  // first two bytes are the length, high byte first: 0x7fff is 32,767, the largest that does not
  // read as negative.
  std::vector<uint8_t> source(2 + 32767, 'z');
  source[0] = 0x7f;
  source[1] = 0xff;
  for (int32_t i = 0; i < n; ++i) set(i, guest_addr(source.data()));
  const int32_t blocks = memory_lists().block_count;
  call(MyLocalStringArray_create, {a_});
  EXPECT_EQ(table().block, 0u);
  // The size is tested before anything is allocated, so no block may appear even for a moment's
  // failure path.
  EXPECT_EQ(memory_lists().block_count, blocks);
  EXPECT_EQ(entry(0), guest_addr(source.data()));
  EXPECT_EQ(entry(n - 1), guest_addr(source.data()));
  call(MyLocalStringArray_free, {a_});
}

TEST_F(StringArrayTest, NewArrayFailsForAPointerArrayBeyondAnInt) {
  uint64_t earlier = 0;
  array(2);
  // new_array overwrites the pointer without freeing the old array, even when it fails. The test
  // keeps the address to free it at the end.
  earlier = table().entries;
  // 268,435,456 pointers of 8 bytes are 2,147,483,648 bytes, just one above the largest int.
  call(MyLocalStringArray_new_array, {a_, arg(0x10000000)});  // 2 GiB of pointers
  EXPECT_EQ(table().entries, 0u);
  EXPECT_EQ(table().count, 0);
  call(FREE_, {earlier});
}

TEST_F(StringArrayTest, OneByteFormIsConverted) {
  array(4);
  set(0, bytes({3, 'o', 'n', 'e', '!'}));
  set(1, 0);
  set(2, bytes({0}));
  set(3, bytes({2, 0xc3, 0xa9}));
  const int32_t before = memory_lists().block_count;
  call(MyLocalStringArray_create_converted, {a_});
  ASSERT_NE(table().block, 0u);
  // One byte for each of the 4 entries and the converted lengths 3, 0 and 2, with nothing more for
  // the null entry. The strings begin at 0, 4, 5 and 6.
  EXPECT_EQ(header(table().block).size, 4 + 3 + 0 + 2);
  EXPECT_EQ(std::memcmp(guest_ptr(table().block), "one\0\0\0\xc3\xa9\0", 9), 0);
  EXPECT_EQ(entry(0), table().block);
  EXPECT_EQ(entry(1), table().block + 4);
  EXPECT_EQ(entry(2), table().block + 5);
  EXPECT_EQ(entry(3), table().block + 6);
  // The work arrays and the converted copies are freed: only the block is new.
  EXPECT_EQ(memory_lists().block_count, before + 1);
  call(MyLocalStringArray_free, {a_});
}

// A C library that runs out of memory: the packing's block allocation fails
// and the entries stay as they were. In a child, under an address-space limit.
class StringArrayDeathTest : public StringArrayTest {};

// The packed size is 8,200 times 32,768, or 268,697,600 bytes. That fits an int, so the size test
// lets it through and the failure has to come from the allocation itself.
TEST_F(StringArrayDeathTest, AFailedBlockLeavesTheEntries) {
  const int32_t n = 8200;  // about 256 MiB packed
  array(n);
  std::vector<uint8_t> source(2 + 32767, 'z');
  source[0] = 0x7f;
  source[1] = 0xff;
  for (int32_t i = 0; i < n; ++i) set(i, guest_addr(source.data()));
  // Returns the child's exit code: 0 when the entries are unchanged, 1 when a block was made after
  // all, 2 when an entry changed, and 3 when the limit could not be set, so that a broken setup is
  // not taken for a pass.
  auto under_a_limit = [&] {
    long vm_kb = 0;
    std::ifstream status("/proc/self/status");
    // Looks for the process's present address-space size, which is given in kB. The count starts
    // after the 7 characters of the label, and atol skips the blanks.
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) vm_kb = std::atol(line.c_str() + 7);
    // Leaves 64 MiB above the present use, far less than the block of about 256 MiB needs. The
    // last factor turns kB into the bytes that setrlimit takes.
    const rlim_t limit = static_cast<rlim_t>(vm_kb + 64 * 1024) * 1024;
    const rlimit r{limit, limit};
    if (vm_kb == 0 || setrlimit(RLIMIT_AS, &r) != 0) return 3;
    call(MyLocalStringArray_create, {a_});
    if (table().block != 0) return 1;
    for (int32_t i = 0; i < n; ++i)
      if (entry(i) != guest_addr(source.data())) return 2;
    return 0;
  };
  // EXPECT_EXIT runs its statement in a child process, so the lowered limit does not reach the
  // other tests. _Exit ends the child at once, without running destructors or exit handlers under
  // that limit.
  EXPECT_EXIT(std::_Exit(under_a_limit()), testing::ExitedWithCode(0), "");
  // The parent's table was never packed, so this frees only the pointer array.
  call(MyLocalStringArray_free, {a_});
}

}  // namespace
