// The part of the guest printf engines of both games that the host's
// snprintf does: one conversion, rebuilt as a host directive, with its star
// values (width, precision) in front of the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace printf_convert {

// A number, character or float conversion gives at most this many
// characters less one.
constexpr size_t kScratch = 512;
// A width or precision of more digits cannot be an int.
constexpr int kMaxDigits = 10;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// One host conversion: snprintf's result.
template <typename T>
int host(char* buffer, size_t n, const char* directive, int stars, const int* star, T value) {
  switch (stars) {
    case 0:
      return std::snprintf(buffer, n, directive, value);
    case 1:
      return std::snprintf(buffer, n, directive, star[0], value);
    default:
      return std::snprintf(buffer, n, directive, star[0], star[1], value);
  }
}
#pragma GCC diagnostic pop

// A number, character or float conversion into `o` (anything with
// put(const char*, uint64_t)): at most 511 characters; nothing when the host
// refuses the conversion.
template <typename Output, typename T>
void emit_value(Output& o, const char* directive, int stars, const int* star, T value) {
  char scratch[kScratch];
  const int n = host(scratch, sizeof scratch, directive, stars, star, value);
  if (n < 0) return;
  o.put(scratch, static_cast<uint64_t>(n) < kScratch ? static_cast<uint64_t>(n) : kScratch - 1);
}

}  // namespace printf_convert
