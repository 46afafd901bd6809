// KelHttpConnection. It does no networking itself: StartConnect hands the
// URL and the request data to the Java side, UpdateConnect polls it and
// copies the response into game memory. The host's Java side opens no
// connection, so a request ends at the first poll with the error flag set.
//
// Safe forms: the URL is formatted within its 256-byte buffer (cut, never
// overrun), and a host that was never set reads as the empty text; a request
// or response length whose copy (length + 1 bytes) cannot be allocated as an
// int (negative, or the largest int) stores nothing, a response of that kind
// counting as no response; a copy whose allocation fails is not written.
#include "game/engine/platform/http_connection.h"

#include "game/engine/platform/http_connection.guest.h"
#include "game/engine/platform/jni_calls.h"
#include "game/engine/platform/libc_calls.h"
#include "game/engine/platform/memory_list_calls.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/platform_provider.h"
#include "runtime/guest_args.h"
#include "runtime/guest_frame.h"
#include "runtime/printf_shims.guest.h"

using namespace engine;

namespace {

KelHttpConnection* conn(uint64_t self) { return guest_ptr<KelHttpConnection>(self); }
uint64_t role(PlatformRole r) { return platform_role(r); }

const char kEmpty[] = "";

// `n` bytes of `src` and a 0 in a new type-1 block; 0 when it cannot be had.
uint64_t lasting_copy(GuestFrame& frame, GuestContext* ctx, uint64_t src, int32_t n) {
  const uint64_t block = call_lasting_malloc(frame, ctx, static_cast<uint64_t>(n) + 1);
  if (block == 0) return 0;
  if (n > 0) call_memcpy(frame, ctx, block, src, static_cast<uint64_t>(n));
  guest_write<uint8_t>(block + static_cast<uint64_t>(n), 0);
  return block;
}

bool copyable(int32_t n) { return n >= 0 && n < INT32_MAX; }

// SetHost and SetPath: a copy of a text that is not null and not empty.
void set_text(GuestContext* ctx, GuestNamedPlace* place, size_t field) {
  GuestFrame frame(ctx, place, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t text = guest_pointer(ctx, 1);
  if (text == 0 || guest_read<uint8_t>(text) == 0) return;
  const uint64_t n = call_strlen(frame, ctx, text);
  if (n >= static_cast<uint64_t>(INT32_MAX)) return;
  const uint64_t copy = lasting_copy(frame, ctx, text, static_cast<int32_t>(n));
  guest_write<uint64_t>(self + field, copy);
}

bool java_boolean(GuestFrame& frame, GuestContext* ctx, PlatformRole method) {
  return (jni_call_static(frame, ctx, role(method), role(PlatformRole::kBooleanSignature),
                          kJniCallStaticBooleanMethod) &
          0xff) != 0;
}

void free_text(GuestFrame& frame, GuestContext* ctx, uint64_t p) {
  if (p == 0) return;
  guest_set_pointer(ctx, 0, p);
  frame.call(FREE_);
}

// The response of a successful request: the getter's byte array copied with
// a 0 after it, or no response.
void take_response(GuestFrame& frame, GuestContext* ctx, uint64_t self) {
  conn(self)->response_length = 0;
  conn(self)->response_data = 0;
  const uint64_t array = jni_call_static(frame, ctx, role(PlatformRole::kHttpResponseGetter),
                                         role(PlatformRole::kByteArraySignature), kJniCallStaticObjectMethod);
  if (array == 0) return;
  const int32_t n = static_cast<int32_t>(jni_call(frame, ctx, kJniGetArrayLength, {array}));
  if (!copyable(n)) return;
  const uint64_t bytes = jni_call(frame, ctx, kJniGetByteArrayElements, {array, 0});
  if (bytes == 0) return;
  const uint64_t copy = lasting_copy(frame, ctx, bytes, n);
  if (copy != 0) {
    conn(self)->response_length = n;
    conn(self)->response_data = copy;
  }
  jni_call(frame, ctx, kJniReleaseByteArrayElements, {array, bytes, 0});
}

}  // namespace

GUEST_NAMED(KelHttpConnection_Initialize, "KelHttpConnection::Initialize()") {
  *conn(guest_pointer(ctx, 0)) = KelHttpConnection{};
}

GUEST_NAMED(KelHttpConnection_Finalize, "KelHttpConnection::Finalize()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  free_text(frame, ctx, conn(self)->host);
  free_text(frame, ctx, conn(self)->path);
  free_text(frame, ctx, conn(self)->request_data);
  free_text(frame, ctx, conn(self)->response_data);
  *conn(self) = KelHttpConnection{};
}

GUEST_NAMED(KelHttpConnection_SetHost, "KelHttpConnection::SetHost(char const*)") {
  set_text(ctx, kPlace, offsetof(KelHttpConnection, host));
}

GUEST_NAMED(KelHttpConnection_SetPath, "KelHttpConnection::SetPath(char const*)") {
  set_text(ctx, kPlace, offsetof(KelHttpConnection, path));
}

// `length` bytes of data and a 0, when data is not null and not empty.
GUEST_NAMED(KelHttpConnection_SetRequestData, "KelHttpConnection::SetRequestData(char const*, int)") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t data = guest_pointer(ctx, 1);
  const int32_t length = guest_int(ctx, 2);
  if (data == 0 || guest_read<uint8_t>(data) == 0 || !copyable(length)) return;
  conn(self)->request_length = length;
  const uint64_t copy = lasting_copy(frame, ctx, data, length);
  conn(self)->request_data = copy;
}

GUEST_NAMED(KelHttpConnection_SetRequestMethod,
            "KelHttpConnection::SetRequestMethod(KelHttpConnection::REQUEST_TYPE)") {
  conn(guest_pointer(ctx, 0))->request_method = guest_int(ctx, 1);
}

// The URL (host and path joined by the URL format, or the host alone), the
// earlier response forgotten, and for request methods 1 and 2 the URL and the
// request data (up to its first 0) handed to http2data or http2data_c.
GUEST_NAMED(KelHttpConnection_StartConnect, "KelHttpConnection::StartConnect()") {
  constexpr uint64_t kUrl = 0, kList = kHttpUrlSize, kSaved = kList + sizeof(GuestVaList);
  GuestFrame frame(ctx, kPlace, 16 + kSaved + 16);
  const uint64_t self = guest_pointer(ctx, 0);
  const uint64_t url = frame.local(kUrl);
  const uint64_t host = conn(self)->host != 0 ? conn(self)->host : guest_addr(kEmpty);
  const uint64_t path = conn(self)->path;
  if (path != 0 && guest_read<uint8_t>(path) != 0) {
    const uint64_t saved = frame.local(kSaved);
    guest_write<uint64_t>(saved, host);
    guest_write<uint64_t>(saved + 8, path);
    const uint64_t list = frame.local(kList);
    guest_write<GuestVaList>(list, GuestVaList{saved + 16, saved + 16, 0, -16, 0});
    guest_set_pointer(ctx, 0, url);
    guest_set_word(ctx, 1, 0);
    guest_set_int64(ctx, 2, kHttpUrlSize);
    guest_set_pointer(ctx, 3, role(PlatformRole::kUrlFormat));
    guest_set_pointer(ctx, 4, list);
    frame.call(libc_vsprintf_chk);
  } else {
    uint64_t n = call_strlen(frame, ctx, host);
    if (n > kHttpUrlSize - 1) n = kHttpUrlSize - 1;
    call_memcpy(frame, ctx, url, host, n);
    guest_write<uint8_t>(url + n, 0);
  }
  conn(self)->response_data = 0;
  conn(self)->response_length = 0;
  const int32_t method = conn(self)->request_method;
  if (method == kHttpRequestData || method == kHttpRequestDataC) {
    const uint64_t id = jni_static_method(
        frame, ctx, role(method == kHttpRequestData ? PlatformRole::kHttpSendMethod : PlatformRole::kHttpSendCMethod),
        role(PlatformRole::kHttpSendSignature));
    const uint64_t url_string = jni_call(frame, ctx, kJniNewStringUTF, {url});
    const uint64_t data_string = jni_call(frame, ctx, kJniNewStringUTF, {conn(self)->request_data});
    jni_call(frame, ctx, kJniCallStaticVoidMethod, {engine_activity_class(), id, url_string, data_string});
  }
  conn(self)->connecting = true;
  conn(self)->error = false;
  guest_return_bool(ctx, true);
}

// One poll of a running request: still connecting, or ended with the error
// flag or with the response.
GUEST_NAMED(KelHttpConnection_UpdateConnect, "KelHttpConnection::UpdateConnect()") {
  GuestFrame frame(ctx, kPlace, 16);
  const uint64_t self = guest_pointer(ctx, 0);
  if (conn(self)->connecting && !java_boolean(frame, ctx, PlatformRole::kConnectingMethod)) {
    if (!java_boolean(frame, ctx, PlatformRole::kConnectSuccessMethod)) {
      conn(self)->response_length = 0;
      conn(self)->response_data = 0;
      conn(self)->error = true;
    } else {
      take_response(frame, ctx, self);
    }
    conn(self)->connecting = false;
  }
  guest_return_bool(ctx, true);
}

GUEST_NAMED(KelHttpConnection_IsConnecting, "KelHttpConnection::IsConnecting()") {
  guest_return_bool(ctx, conn(guest_pointer(ctx, 0))->connecting);
}

GUEST_NAMED(KelHttpConnection_IsConnectEnd, "KelHttpConnection::IsConnectEnd()") {
  guest_return_bool(ctx, !conn(guest_pointer(ctx, 0))->connecting);
}

GUEST_NAMED(KelHttpConnection_IsError, "KelHttpConnection::IsError()") {
  guest_return_bool(ctx, conn(guest_pointer(ctx, 0))->error);
}

GUEST_NAMED(KelHttpConnection_GetLength, "KelHttpConnection::GetLength()") {
  guest_return_word(ctx, static_cast<uint32_t>(conn(guest_pointer(ctx, 0))->response_length));
}

GUEST_NAMED(KelHttpConnection_GetResponsData, "KelHttpConnection::GetResponsData()") {
  guest_return_pointer(ctx, conn(guest_pointer(ctx, 0))->response_data);
}

GUEST_NAMED(KelHttpConnection_IsEnable, "KelHttpConnection::IsEnable()") { guest_return_bool(ctx, true); }
