// The image tables of the field's flag and variable store for tests: kind k
// of each accessor's switch selects area k of F1, F2, F3, F4, F5 (V1 .. V5),
// by each operation's own handler values; the system values' tables; the
// size tables pointing at the caller's counts; the diagnostic texts.
#pragma once

#include <cstdint>

#include "runtime/guest.h"
#include "support/synthetic_image.h"

inline void write_field_flag_tables(SyntheticImage& image, const uint32_t* flag_sizes, const uint32_t* variable_sizes) {
  const uint8_t get_flag[] = {0, 24, 21, 29, 34}, set_flag_value[] = {0, 14, 11, 17, 22},
                set_flag[] = {0, 30, 27, 33, 38}, is_flag[] = {0, 23, 20, 27, 32}, get_var[] = {0, 36, 31, 38, 40},
                set_var[] = {0, 26, 21, 28, 32};
  image.write_table(0x3191dc, get_flag);
  image.write_table(0x3191e1, set_flag_value);
  image.write_table(0x3191e6, set_flag);
  image.write_table(0x319206, is_flag);
  image.write_table(0x3191f4, get_var);
  image.write_table(0x319201, set_var);
  const uint8_t system_read[] = {0, 33, 36, 39, 47, 42, 50, 15, 7}, system_write[] = {0, 25, 29, 33, 31, 35, 32, 32};
  image.write_table(0x3191eb, system_read);
  image.write_table(0x3191f9, system_write);
  image.write(0x45cb30, guest_addr(flag_sizes));
  image.write(0x45cb38, guest_addr(variable_sizes));
  image.write_bytes(0x730fd, "flag %d %d", 11);
  image.write_bytes(0x7081a, "var %d %d", 10);
  image.write_bytes(0x71ef5, "?", 2);
}
