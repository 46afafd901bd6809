// The headless run's statistics line: the median is the element at n / 2 of
// the sorted values, the 99th percentile the one at the integer part of
// n x 0.99, the maximum the last; times and import counts are sorted apart.
#include "engine113/proto113.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/gpu.h"

namespace {

std::string stats_line(const char* title, int first, int end, const std::vector<float>& times,
                       const std::vector<uint32_t>& counts) {
  ::testing::internal::CaptureStderr();
  bench_stats_log(title, first, end, times.data(), counts.data());
  return ::testing::internal::GetCapturedStderr();
}

// n values, the i-th (from 0) (n - i) x step, so that sorting matters.
std::vector<float> falling_times(int n, float step) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<float>(n - i) * step);
  return v;
}
std::vector<uint32_t> rising_counts(int n) {
  std::vector<uint32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint32_t>(1000 + i));
  return v;
}

TEST(BenchStats, MedianP99AndMaxOfTheRange) {
  const std::string draws = std::to_string(gpu_frame_draw_count());
  struct Case {
    const char* name;
    int n, first, end;
    const char* want;  // up to the draw count
  };
  // Values of a range of n sorted: times k x 0.5 for k = 1..n, counts
  // 1000 + (first .. end - 1).
  const Case cases[] = {
      {"one frame", 1, 0, 1,
       "[stats] render frames     0-    0: median 0.50 ms, p99 0.50 ms, max 0.50 ms; imports median 1000, p99 1000"},
      {"ten frames: p99 is the last", 10, 0, 10,
       "[stats] render frames     0-    9: median 3.00 ms, p99 5.00 ms, max 5.00 ms; imports median 1005, p99 1009"},
      {"100 frames: element 99 is the last", 100, 0, 100,
       "[stats] render frames     0-   99: median 25.50 ms, p99 50.00 ms, max 50.00 ms; imports median 1050, p99 1099"},
      {"200 frames: element 198, below the maximum", 200, 0, 200,
       "[stats] render frames     0-  199: median 50.50 ms, p99 99.50 ms, max 100.00 ms; imports median 1100, p99 "
       "1198"},
      {"a window in the middle", 700, 600, 700,
       "[stats] render frames   600-  699: median 25.50 ms, p99 50.00 ms, max 50.00 ms; imports median 1650, p99 1699"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> times = falling_times(c.n, 0.5f);
    const std::string line = stats_line("render", c.first, c.end, times, rising_counts(c.n));
    EXPECT_EQ(line, std::string(c.want) + ", gl draws at end " + draws + "\n");
  }
}

TEST(BenchStats, TheTitleIsGivenAndAnEmptyRangeLogsNothing) {
  const std::vector<float> times = falling_times(4, 1);
  const std::vector<uint32_t> counts = rising_counts(4);
  EXPECT_THAT(stats_line("threads", 1, 3, times, counts), ::testing::StartsWith("[stats] threads frames     1-    2:"));
  EXPECT_EQ(stats_line("render", 2, 2, times, counts), "");
  EXPECT_EQ(stats_line("render", 3, 1, times, counts), "");
}

}  // namespace
