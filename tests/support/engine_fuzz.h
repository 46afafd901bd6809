// The shared set-up of the engine's fuzz targets: a guest context, the real
// JNI environment with the game's JNI globals, a temporary folder whose
// storage folder and pack file the Java side serves, plain file opens behind
// fopen, and memory control on so that every _MALLOC block is freed after
// each input.
#pragma once

#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/engine/platform/files.guest.h"
#include "game/engine/platform/memory_lists.guest.h"
#include "game/engine/platform/memory_lists.h"
#include "game/engine/platform/platform_provider.h"
#include "game/engine/platform/platform_state.h"
#include "runtime/guest.h"
#include "runtime/guest_hooks.h"
#include "runtime/image.h"
#include "runtime/jni.h"
#include "runtime/libc_shims.h"
#include "runtime/log.h"
#include "runtime/oggahead.h"
#include "runtime/padui_frame.h"

// Included by one source of each engine fuzz target: the log is silent, and
// what the runtime's hook table and Java side name of subsystems the targets
// do not exercise does nothing.
int log_vprintf(const char*, va_list) { return 0; }
int log_printf(const char*, ...) { return 0; }
int oggahead_hook(GuestContext*, uint64_t) { return 0; }
int script_trace_hook(GuestContext*, uint64_t) { return 0; }
void padui_frame_flip() {}
bool padui_frame_forget(uint64_t) { return false; }

struct FuzzEngine {
  GuestContext* ctx = nullptr;
  std::string folder, storage, pack;

  FuzzEngine() {
    static const LibcFileHooks hooks = {[](const char* path, const char* mode) { return std::fopen(path, mode); },
                                        [](FILE*, int*) { return 0; }};
    libc_file_hooks_set(&hooks);
    char pattern[] = "/tmp/trx-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    folder = pattern;
    storage = folder + "/storage";
    pack = folder + "/main.obb";
    if (mkdir(storage.c_str(), 0700) != 0) std::abort();
    ctx = guest_context_new();
    guest_set_current_context(ctx);
    jni_env_build();
    engine_jni_globals_set(jni_env(), guest_addr(jni_activity()));
    java_paths_set(folder.c_str(), storage.c_str(), folder.c_str());
    java_data_file_set(pack.c_str());
    call(SetStorageDirectory);
  }
  // A translated function with integer arguments in x0..
  uint64_t call(GuestFn fn, std::initializer_list<uint64_t> x = {}) {
    int n = 0;
    for (uint64_t v : x) ctx->x[n++] = v;
    fn(ctx, 0);
    return ctx->x[0];
  }
  void write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
  }
  // The storage folder's file `name` with `bytes`; removed for null.
  void put_storage(const std::string& name, const std::vector<uint8_t>* bytes) {
    const std::string path = storage + "/" + name;
    if (bytes != nullptr)
      write(path, bytes->data(), bytes->size());
    else
      std::remove(path.c_str());
  }
  // A zeroed image with the colour unpacking and packing shifts, for the
  // targets that draw.
  static void map_colour_image() {
    constexpr uint64_t kImageSize = 0x600000, kUnpackShifts = 0x6f798, kPackShifts = 0x6f6b8;
    void* image = mmap(nullptr, kImageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (image == MAP_FAILED) std::abort();
    guest_image.base = static_cast<uint8_t*>(image);
    guest_image.size = kImageSize;
    const int32_t shifts[4] = {-16, -8, 16, 8};
    std::memcpy(guest_image.base + kUnpackShifts, shifts, 8);
    std::memcpy(guest_image.base + kPackShifts, shifts + 2, 8);
  }
  void begin() {
    call(startMemoryCtrlUse);
    call(initMemoryList);
  }
  // Frees what the input left: the memory lists and the Java objects.
  void end() {
    memory_lists_reset_for_tests();
    jni_frame_cleanup_all();
  }
  static void jni_frame_cleanup_all() {
    for (int i = 0; i < 62; ++i) jni_frame_cleanup();
  }
};
