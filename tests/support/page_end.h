// Texts whose terminator is the last readable byte: the page after it is
// unmapped for reading, so a walk that reads past the terminator faults.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/guest.h"

class PageEnd {
 public:
  PageEnd() : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {
    void* m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
    if (base_ != nullptr) mprotect(base_ + page_, page_, PROT_NONE);
  }
  ~PageEnd() {
    if (base_ != nullptr) munmap(base_, 2 * page_);
  }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  bool ok() const { return base_ != nullptr; }
  // The bytes and a terminator at the end of the readable page.
  uint64_t place(const std::string& bytes) {
    std::memset(base_, 'Q', page_);
    char* at = base_ + page_ - bytes.size() - 1;
    std::memcpy(at, bytes.data(), bytes.size());
    at[bytes.size()] = 0;
    return guest_addr(at);
  }

 private:
  size_t page_;
  char* base_;
};
