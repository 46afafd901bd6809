// The field script commands the script-op guard of both games examines.
#pragma once

#include <cstdint>

// The event ids a command names that must have a character: 0x5A one (two
// when its byte 1 is 3) at bytes 4 and 5, each the value of that variable
// when bit 0 / bit 1 of byte 3 is set; 0x20 one at byte 3 (a variable with
// bit 0 of byte 2). `byte(i)` reads the command's byte i, `variable(v)`
// variable v. Answers the first id without a character (`present(id)`
// false) in *missing and true; false when there is none or the command is
// another.
template <class Byte, class Variable, class Present>
bool tweak_script_op_missing(Byte byte, Variable variable, Present present, int32_t* missing) {
  const uint8_t command = byte(0);
  if (command != 0x5a && command != 0x20) return false;
  auto id_of = [&](int at, bool is_variable) {
    const uint8_t v = byte(at);
    return is_variable ? variable(v) : static_cast<int32_t>(v);
  };
  int32_t ids[2];
  int count = 1;
  if (command == 0x5a) {
    const uint8_t flags = byte(3);
    ids[0] = id_of(4, (flags & 1) != 0);
    ids[1] = id_of(5, (flags & 2) != 0);
    if (byte(1) == 3) count = 2;
  } else {
    ids[0] = id_of(3, (byte(2) & 1) != 0);
  }
  for (int i = 0; i < count; ++i)
    if (!present(ids[i])) {
      *missing = ids[i];
      return true;
    }
  return false;
}
