// The game's folders for the benchmarks that read files: a temporary root
// with its storage folder, which the Java side names for the save, storage
// and raw paths, plain fopen behind the C library's file shims, and the JNI
// environment with the game's globals set as its init entry sets them. All
// undone (and the folder removed) at destruction.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/engine/platform/platform_provider.h"
#include "runtime/jni.h"
#include "runtime/libc_shims.h"

class BenchStorage {
 public:
  explicit BenchStorage(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    ok_ = mkdtemp(pattern.data()) != nullptr;
    root_ = pattern;
    std::filesystem::create_directories(root_ / "storage");
    static const LibcFileHooks kPlainFiles = {[](const char* path, const char* mode) { return std::fopen(path, mode); },
                                              [](FILE*, int*) { return 0; }};
    libc_file_hooks_set(&kPlainFiles);
    jni_env_build();
    engine_jni_globals_set(jni_env(), guest_addr(jni_activity()));
    java_paths_set(root_.c_str(), (root_ / "storage").c_str(), root_.c_str());
  }
  ~BenchStorage() {
    engine_jni_globals_set(0, 0);
    jni_reset_for_tests();
    libc_file_hooks_set(nullptr);
    std::filesystem::remove_all(root_);
  }
  BenchStorage(const BenchStorage&) = delete;
  BenchStorage& operator=(const BenchStorage&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& root() const { return root_; }
  // A file of the storage folder, its folders made.
  void write_storage(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path p = root_ / "storage" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path root_;
  bool ok_ = false;
};
