// Runs a check with the process's address space limited to what it uses now
// plus `headroom_kb`, so that a large allocation fails as on a device out of
// memory. Meant for the child of a death test, whose exit code it gives: the
// check's, or 3 when the limit cannot be set.
#pragma once

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

inline int under_address_limit(long headroom_kb, const std::function<int()>& check) {
  long vm_kb = 0;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) vm_kb = std::atol(line.c_str() + 7);
  const rlim_t limit = static_cast<rlim_t>(vm_kb + headroom_kb) * 1024;
  const rlimit r{limit, limit};
  if (vm_kb == 0 || setrlimit(RLIMIT_AS, &r) != 0) return 3;
  return check();
}
