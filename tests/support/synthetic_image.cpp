/*
 * Swaps a fresh anonymous mapping in as the global guest image and puts the saved one back at the
 * end, so nested instances must end in reverse order.
 */
#include "support/synthetic_image.h"

#include <sys/mman.h>

#include <cstdlib>

SyntheticImage::SyntheticImage(uint64_t size) : size_(size), saved_(guest_image) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) std::abort();
  block_ = static_cast<uint8_t*>(p);
  guest_image = GuestImage{};
  guest_image.base = block_;
  ++guest_image_generation;
  guest_image.size = size;
}

SyntheticImage::~SyntheticImage() {
  // Restored before the unmapping, so guest_image never points at released memory.
  guest_image = saved_;
  ++guest_image_generation;
  munmap(block_, size_);
}
