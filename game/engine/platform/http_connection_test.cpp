/*
 * Runs the KelHttpConnection entry points as guest calls on one fixture object, then checks its
 * fields, the tracked memory blocks and the Java calls that a JniRecorder logs. A request is set
 * up through the setters, begun by StartConnect and ended by an UpdateConnect whose isConnecting
 * answer is false; isConnectSuccess then chooses between the error flag and a copied response.
 * Tests that script no answers rely on the host's Java side, which ends the request with the
 * error. The fixture keeps list type 4 current, so a block found in type 1 shows that the code
 * switched the type for its copy and put it back.
 */
#include "game/engine/platform/http_connection.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "game/engine/platform/http_connection.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "support/engine_fixture.h"
#include "support/jni_recorder.h"

namespace {

using Lines = std::vector<std::string>;

// Holds the connection in host memory and passes its guest address as the first argument of each
// call, so a test can compare what a getter returns with the field behind it.
class HttpConnectionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    call(startMemoryCtrlUse);
    call(initMemoryList);
    call(MALLOC_, {1});  // the first tracked allocation initialises the lists
    // A current type other than 1, which every copy must be made in.
    call(setMemoryListType, {4});
    // The fill makes the later comparison with a zeroed object meaningful: a field that Initialize
    // missed would still hold 0x5a. It must come before the Initialize call.
    std::memset(static_cast<void*>(&conn_), 0x5a, sizeof conn_);
    call(KelHttpConnection_Initialize, {self()});
  }
  uint64_t self() { return guest_addr(&conn_); }
  // A bool result occupies the low byte of the returned register, so the upper bits are masked off
  // before the test.
  bool ask(GuestFn fn) { return (call(fn, {self()}) & 0xff) != 0; }
  // A null text is passed as guest address 0, which the setters ignore; it does not clear a text
  // set earlier.
  void set_text(GuestFn fn, const char* text) { call(fn, {self(), text != nullptr ? this->text(text) : 0}); }
  // The length is separate from the data's size so that a test can state it on its own. A negative
  // value travels as its 32-bit pattern, -1 as 0xffffffff, and is read back as a signed int.
  void set_data(const std::string& data, int32_t length) {
    call(KelHttpConnection_SetRequestData, {self(), bytes_of(data), static_cast<uint32_t>(length)});
  }
  // Zeros inside the data are kept, and one more is added at the end. An empty string therefore
  // still has a readable first byte, which SetRequestData inspects before it looks at the length.
  uint64_t bytes_of(const std::string& data) {
    blobs_.emplace_back(data.begin(), data.end());
    blobs_.back().push_back(0);
    return guest_addr(blobs_.back().data());
  }
  void set_method(int32_t method) { call(KelHttpConnection_SetRequestMethod, {self(), static_cast<uint32_t>(method)}); }
  static std::string text_at(uint64_t p) { return guest_ptr<const char>(p); }
  // The tracking header lies directly before the address handed out, so stepping back by its size
  // reaches the block's list type. This holds only for addresses that came from the tracked
  // allocator.
  static int32_t list_of(uint64_t p) { return guest_ptr<MemoryBlockHeader>(p - kMemoryBlockHeaderSize)->type; }
  // A Java side whose request has ended with success and answers `response`.
  static void succeed(JniRecorder& spy, JniRecorder::Answer response) {
    // An answer writes x[0], the register in which the Java call's result is returned. With 0 here
    // the first UpdateConnect goes on to ask for success, and the 1 below leads it to the response
    // getter.
    spy.answer("isConnecting", [](GuestContext* c) { c->x[0] = 0; });
    spy.answer("isConnectSuccess", [](GuestContext* c) { c->x[0] = 1; });
    spy.answer("getHttpResponse", std::move(response));
  }

  KelHttpConnection conn_;
};

TEST_F(HttpConnectionTest, InitializeClearsEveryFieldAndTheObjectIsAlwaysEnabled) {
  const KelHttpConnection zero{};
  // The comparison covers all 56 bytes; the gaps in the layout are the named members pad0 and
  // pad1, so they have to be zero as well.
  EXPECT_EQ(std::memcmp(&conn_, &zero, sizeof zero), 0);
  EXPECT_TRUE(ask(KelHttpConnection_IsEnable));
  EXPECT_TRUE(ask(KelHttpConnection_IsConnectEnd));
  EXPECT_FALSE(ask(KelHttpConnection_IsConnecting));
  EXPECT_FALSE(ask(KelHttpConnection_IsError));
}

TEST_F(HttpConnectionTest, HostAndPathAreCopiedInTheLastingListAndEmptyTextsKeepThem) {
  struct Case {
    GuestFn fn;
    // A member pointer lets one loop check both setters, which share their code and differ in the
    // field they store to.
    uint64_t KelHttpConnection::*field;
  };
  const Case cases[] = {{KelHttpConnection_SetHost, &KelHttpConnection::host},
                        {KelHttpConnection_SetPath, &KelHttpConnection::path}};
  for (const Case& c : cases) {
    const std::string given = "example.org";
    const uint64_t source = text(given);
    call(c.fn, {self(), source});
    const uint64_t copy = conn_.*c.field;
    ASSERT_NE(copy, 0u);
    EXPECT_NE(copy, source);
    EXPECT_EQ(text_at(copy), given);
    EXPECT_EQ(list_of(copy), 1);
    EXPECT_EQ(memory_lists().current, 4) << "the caller's type back";
    set_text(c.fn, "");
    set_text(c.fn, nullptr);
    EXPECT_EQ(conn_.*c.field, copy);
  }
}

TEST_F(HttpConnectionTest, RequestDataIsLengthBytesAndAZeroAndAnEmptyTextKeepsThePreviousData) {
  // The explicit size 5 keeps the zero in the middle; built from the literal alone, the string
  // would end after "ab".
  set_data(std::string("ab\0cd", 5), 5);
  ASSERT_NE(conn_.request_data, 0u);
  EXPECT_EQ(conn_.request_length, 5);
  // Six bytes are compared: the five of the data and the zero stored after them.
  EXPECT_EQ(std::memcmp(guest_ptr<const char>(conn_.request_data), "ab\0cd\0", 6), 0);
  EXPECT_EQ(list_of(conn_.request_data), 1);
  const uint64_t kept = conn_.request_data;
  struct Case {
    const char* what;
    uint64_t data;
    int32_t length;
  };
  // Each of these is turned away before request_length is written, so pointer and length stay a
  // matching pair. INT32_MAX fails because the copy needs one byte more than the length.
  const Case cases[] = {
      {"an empty text", bytes_of(""), 5},
      {"no text", 0, 5},
      {"a negative length", bytes_of("xyz"), -1},
      {"a length whose copy does not fit an int", bytes_of("xyz"), INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    call(KelHttpConnection_SetRequestData, {self(), c.data, static_cast<uint32_t>(c.length)});
    EXPECT_EQ(conn_.request_data, kept);
    EXPECT_EQ(conn_.request_length, 5);
  }
}

// Request method 0 sends nothing, and the request is polled all the same:
// the host's Java side ends it at the first UpdateConnect with the error set.
TEST_F(HttpConnectionTest, MethodZeroSendsNothingYetPollsAsARequest) {
  set_text(KelHttpConnection_SetHost, "example.org");
  set_method(0);
  JniRecorder spy;
  EXPECT_TRUE(ask(KelHttpConnection_StartConnect));
  EXPECT_EQ(spy.java(), Lines{}) << "no Java call";
  EXPECT_TRUE(ask(KelHttpConnection_IsConnecting));
  EXPECT_FALSE(ask(KelHttpConnection_IsConnectEnd));
  EXPECT_FALSE(ask(KelHttpConnection_IsError));

  EXPECT_TRUE(ask(KelHttpConnection_UpdateConnect));
  // With nothing scripted both questions are answered false: not connecting means the request has
  // ended, and not successful sets the error. The getter is not called on this path.
  EXPECT_EQ(spy.java(),
            (Lines{"lookup isConnecting", "call isConnecting", "lookup isConnectSuccess", "call isConnectSuccess"}));
  EXPECT_TRUE(ask(KelHttpConnection_IsConnectEnd));
  EXPECT_TRUE(ask(KelHttpConnection_IsError));
  EXPECT_EQ(call(KelHttpConnection_GetLength, {self()}), 0u);
  EXPECT_EQ(call(KelHttpConnection_GetResponsData, {self()}), 0u);

  spy.clear();
  EXPECT_TRUE(ask(KelHttpConnection_UpdateConnect)) << "ended: nothing to poll";
  EXPECT_EQ(spy.java(), Lines{});
}

// What StartConnect hands to the Java side: the URL within its 256 bytes and
// the request data up to its first 0.
TEST_F(HttpConnectionTest, StartConnectHandsTheUrlAndTheDataToTheMethodsJavaSide) {
  // With 300 characters the host alone exceeds the 256-byte URL buffer, which leaves room for 255
  // characters and the final zero. With a path "p" nothing of "/p" survives the cut.
  const std::string long_host(300, 'h');
  struct Case {
    const char* what;
    int32_t method;
    const char* host;
    const char* path;
    std::string data;
    const char* java;  // the method called, or null
    std::string url, sent;
  };
  // The path decides how the URL is built: with one, the format joins the two texts, and a missing
  // host counts as empty, giving "/p"; without one, the host is copied as it is. Method 3 makes no
  // Java call, yet the object still becomes connecting.
  const Case cases[] = {
      {"host and path", 1, "example.org", "api/save", "k=v", "http2data", "example.org/api/save", "k=v"},
      {"the host alone", 2, "example.org", nullptr, "k=v", "http2data_c", "example.org", "k=v"},
      {"data up to its first 0", 1, "h", "p", std::string("one\0two", 7), "http2data", "h/p", "one"},
      {"a URL cut to 255 characters", 1, long_host.c_str(), "p", "d", "http2data", std::string(255, 'h'), "d"},
      {"a host cut to 255 characters", 2, long_host.c_str(), nullptr, "d", "http2data_c", std::string(255, 'h'), "d"},
      {"no request data", 1, "h", "p", "", "http2data", "h/p", "<null>"},
      {"no host", 1, nullptr, "p", "d", "http2data", "/p", "d"},
      {"another method", 3, "h", "p", "d", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed between cases because the setters ignore null: without it, the "no host" case would
    // still carry the host of the case before.
    call(KelHttpConnection_Finalize, {self()});
    set_text(KelHttpConnection_SetHost, c.host);
    set_text(KelHttpConnection_SetPath, c.path);
    // When no data is set, request_data stays 0 after Finalize and reaches NewStringUTF as null,
    // which the recorder shows as "<null>".
    if (!c.data.empty()) set_data(c.data, static_cast<int32_t>(c.data.size()));
    set_method(c.method);
    JniRecorder spy;
    EXPECT_TRUE(ask(KelHttpConnection_StartConnect));
    EXPECT_TRUE(ask(KelHttpConnection_IsConnecting));
    if (c.java == nullptr) {
      EXPECT_EQ(spy.java(), Lines{});
      continue;
    }
    // A fatal check, since the next lines index the second entry: entry 0 is the method lookup,
    // entry 1 the call with the URL and the data as its arguments.
    ASSERT_EQ(spy.java(), (Lines{std::string("lookup ") + c.java, std::string("call ") + c.java}));
    EXPECT_EQ(JniRecorder::string_at(spy.java_calls()[1].args[0]), c.url);
    EXPECT_EQ(JniRecorder::string_at(spy.java_calls()[1].args[1]), c.sent);
  }
}

TEST_F(HttpConnectionTest, OnTheHostsJavaSideARequestEndsAtTheFirstUpdateWithTheError) {
  set_text(KelHttpConnection_SetHost, "example.org");
  set_text(KelHttpConnection_SetPath, "p");
  set_data("body", 4);
  set_method(1);
  EXPECT_TRUE(ask(KelHttpConnection_StartConnect));
  EXPECT_TRUE(ask(KelHttpConnection_UpdateConnect));
  EXPECT_TRUE(ask(KelHttpConnection_IsConnectEnd));
  EXPECT_TRUE(ask(KelHttpConnection_IsError));
  EXPECT_EQ(call(KelHttpConnection_GetLength, {self()}), 0u);
  EXPECT_EQ(call(KelHttpConnection_GetResponsData, {self()}), 0u);
  // A new request clears the error until it ends again.
  EXPECT_TRUE(ask(KelHttpConnection_StartConnect));
  EXPECT_FALSE(ask(KelHttpConnection_IsError));
}

TEST_F(HttpConnectionTest, ARequestStillRunningStaysConnecting) {
  set_text(KelHttpConnection_SetHost, "h");
  set_method(1);
  ask(KelHttpConnection_StartConnect);
  JniRecorder spy;
  spy.answer("isConnecting", [](GuestContext* c) { c->x[0] = 1; });
  for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(ask(KelHttpConnection_UpdateConnect));
  // The method is looked up again at each poll, and isConnectSuccess is missing because it is
  // asked only once isConnecting answers false.
  EXPECT_EQ(spy.java(), (Lines{"lookup isConnecting", "call isConnecting", "lookup isConnecting", "call isConnecting",
                               "lookup isConnecting", "call isConnecting"}));
  EXPECT_TRUE(ask(KelHttpConnection_IsConnecting));
  EXPECT_FALSE(ask(KelHttpConnection_IsError));
}

// A successful request's response as the getter answers it.
TEST_F(HttpConnectionTest, ASuccessfulRequestCopiesTheResponseWithAZeroAfterIt) {
  struct Case {
    const char* what;
    const char* bytes;  // null: a null array
    int32_t length;     // the array's length as GetArrayLength answers it
    bool response;      // a buffer is kept
  };
  const Case cases[] = {
      {"a response", "payload", 7, true},    {"an empty response", "", 0, true},
      {"a null array", nullptr, 0, false},   {"a length whose copy does not fit an int", "x", INT32_MAX, false},
      {"a negative length", "x", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_text(KelHttpConnection_SetHost, "h");
    set_method(1);
    ask(KelHttpConnection_StartConnect);
    JniObject* array =
        c.bytes != nullptr ? jni_byte_array_from(c.bytes, static_cast<int64_t>(std::strlen(c.bytes))) : nullptr;
    // The false length is written into the array object itself, so its true length is saved here
    // and put back after the update. The rejected lengths are refused before the elements are
    // requested, so no byte is read with them.
    const int32_t real_length = array != nullptr ? array->length : 0;
    if (array != nullptr) array->length = c.length;
    JniRecorder spy;
    succeed(spy, [array](GuestContext* ctx) { ctx->x[0] = guest_addr(array); });
    // Taken after StartConnect and just before the poll, so that a rejected response can be shown
    // to have allocated nothing.
    const int32_t blocks = memory_lists().block_count;
    EXPECT_TRUE(ask(KelHttpConnection_UpdateConnect));
    if (array != nullptr) array->length = real_length;
    EXPECT_TRUE(ask(KelHttpConnection_IsConnectEnd));
    EXPECT_FALSE(ask(KelHttpConnection_IsError));
    const uint64_t data = call(KelHttpConnection_GetResponsData, {self()});
    if (!c.response) {
      EXPECT_EQ(data, 0u);
      EXPECT_EQ(call(KelHttpConnection_GetLength, {self()}), 0u);
      EXPECT_EQ(memory_lists().block_count, blocks);
      continue;
    }
    ASSERT_NE(data, 0u);
    EXPECT_EQ(call(KelHttpConnection_GetLength, {self()}), static_cast<uint32_t>(c.length));
    // One byte beyond the length takes in the closing zero. For "payload" that is 8 bytes, also
    // the block size expected below; an empty response still gets a block of 1 byte, which sets it
    // apart from no response.
    EXPECT_EQ(std::memcmp(guest_ptr<const char>(data), c.bytes, static_cast<size_t>(c.length) + 1), 0);
    EXPECT_EQ(guest_ptr<MemoryBlockHeader>(data - kMemoryBlockHeaderSize)->size, c.length + 1);
    EXPECT_EQ(list_of(data), 1);
    EXPECT_EQ(memory_lists().current, 4);
    // The next request forgets it.
    ask(KelHttpConnection_StartConnect);
    EXPECT_EQ(call(KelHttpConnection_GetResponsData, {self()}), 0u);
    EXPECT_EQ(call(KelHttpConnection_GetLength, {self()}), 0u);
  }
}

TEST_F(HttpConnectionTest, FinalizeFreesEveryTextAndClearsTheObject) {
  const int32_t blocks = memory_lists().block_count;
  set_text(KelHttpConnection_SetHost, "h");
  set_text(KelHttpConnection_SetPath, "p");
  set_data("d", 1);
  set_method(2);
  ask(KelHttpConnection_StartConnect);
  {
    JniRecorder spy;
    succeed(spy, [](GuestContext* ctx) { ctx->x[0] = guest_addr(jni_byte_array_from("r", 1)); });
    ask(KelHttpConnection_UpdateConnect);
  }
  ASSERT_NE(conn_.response_data, 0u);
  // The four blocks are the copies of the host, the path, the request data and the response.
  EXPECT_EQ(memory_lists().block_count, blocks + 4);
  call(KelHttpConnection_Finalize, {self()});
  EXPECT_EQ(memory_lists().block_count, blocks);
  const KelHttpConnection zero{};
  EXPECT_EQ(std::memcmp(&conn_, &zero, sizeof zero), 0);
  // The first call left every pointer at 0, and zero pointers are skipped, so a repeated Finalize
  // frees nothing twice.
  call(KelHttpConnection_Finalize, {self()});  // nothing left to free
  EXPECT_EQ(memory_lists().block_count, blocks);
}

}  // namespace
