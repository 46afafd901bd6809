// The game's table trigonometry: a quarter-wave sine table of 721 floats in
// steps of 1/8 degree, read from the loaded library image.
#pragma once

#include <cstdint>

namespace gmath {

constexpr uint64_t kSineTableOffset = 0x317480;
constexpr int kSineTableEntries = 721;
constexpr int32_t kStepsPerTurn = 2880;

// Entry k (0..720) of the table: the sine of k/8 degrees.
float sine_table(int k);
// A count of 1/8 degrees to a step 0..2879: truncated and saturated to int,
// then reduced modulo 2880 into the non-negative range.
int32_t angle_to_step(float u);
// The table sine of a step 0..2879, by quarter.
float sine_of_step(int32_t step);
// The table sine of u eighths of a degree.
float sine_eighths(float u);
// The table sine of d degrees, sine_eighths(d * 8), and the cosine as the
// sine of 90 - d.
float sine_degrees(float d);
float cosine_degrees(float d);
// Sin and Cos of an angle in radians, as the game computes them.
float table_sin(float radians);
float table_cos(float radians);

}  // namespace gmath
