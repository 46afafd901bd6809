// The game library as one read-write block in which guest addresses are
// host addresses.
#pragma once

#include <cstdint>

struct GuestContext;

struct GuestImage {
  uint8_t* base = nullptr;          // guest address = base + image offset
  uint64_t size = 0;                // highest PT_LOAD end, rounded up to 64 KiB
  const uint8_t* dynsym = nullptr;  // Elf64_Sym records (24 bytes) inside the block
  uint64_t dynsym_count = 0;
  const char* dynstr = nullptr;
  uint64_t init_array = 0;  // image offset
  uint64_t init_array_size = 0;
};

// The process's one image (empty until a library is loaded or a test installs one).
extern GuestImage guest_image;
// Changes whenever the image does (each load and release, and each image a
// test installs or puts back): what is taken from an image is taken again
// when it differs.
extern uint64_t guest_image_generation;

inline uint64_t guest_image_base() { return reinterpret_cast<uint64_t>(guest_image.base); }
inline bool guest_in_image(uint64_t address) {
  return guest_image.base != nullptr && address >= guest_image_base() &&
         address - guest_image_base() < guest_image.size;
}
// Guest address of an image offset.
inline uint64_t guest_image_addr(uint64_t offset) { return guest_image_base() + offset; }
