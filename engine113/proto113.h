// The headless run of the 1.1.3 engine (trx113_proto_main) and its
// statistics line.
#pragma once

#include <cstdint>

// One "[stats] <title> frames first-(end - 1)" line of the median, 99th
// percentile and maximum of times[first..end) and the same of counts; the
// renderer's draw count at the end. Nothing for an empty range.
void bench_stats_log(const char* title, int first, int end, const float* times, const uint32_t* counts);

extern "C" __attribute__((visibility("default"))) int trx113_proto_main(int argc, char** argv);
