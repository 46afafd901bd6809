// The zip, checksum and game-file import fixtures
// (host/testdata/import/make_import_fixtures.py) and a temporary folder per
// test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef TRX_IMPORT_FIXTURES
#define TRX_IMPORT_FIXTURES ""
#endif

inline std::filesystem::path import_fixture(const std::string& relative) {
  return std::filesystem::path(TRX_IMPORT_FIXTURES) / relative;
}

// The synthetic packages need clang and the AArch64 linker at build time.
inline bool import_packages_built() { return std::filesystem::exists(import_fixture("packages/digests.txt")); }

// A fresh folder named after the running test, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / ("trx-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Every file below a folder whose name ends in ".tmp".
inline std::vector<std::string> temporaries_below(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  if (!std::filesystem::exists(folder)) return found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string p = e.path().string();
    if (p.size() >= 4 && p.compare(p.size() - 4, 4, ".tmp") == 0) found.push_back(p);
  }
  return found;
}
