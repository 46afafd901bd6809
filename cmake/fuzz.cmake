# The libFuzzer targets of fuzz/ are built by clang in a build of their own
# (the program itself is built by the default compiler), and each one is run
# for a bounded time as the CTest test fuzz_<name>. Without a clang that can
# link -fsanitize=fuzzer the tests are reported as skipped.
include(ExternalProject)

set(TRX_FUZZ_SECONDS 20 CACHE STRING "How long each fuzz test runs (seconds)")
set(TRX_BUILD ${CMAKE_BINARY_DIR})
set(TRX_FUZZ_BUILD ${CMAKE_BINARY_DIR}/fuzz)

set(trx_fuzz_skip "")
find_program(TRX_CLANGXX NAMES clang++ clang++-14)
if(NOT TRX_CLANGXX)
  set(trx_fuzz_skip "clang++ not found")
else()
  set(probe ${CMAKE_BINARY_DIR}/CMakeFiles/fuzz_probe)
  file(MAKE_DIRECTORY ${probe})
  file(WRITE ${probe}/probe.cpp
       "#include <cstddef>\n#include <cstdint>\n"
       "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${TRX_CLANGXX} -fsanitize=fuzzer,address,undefined ${probe}/probe.cpp -o ${probe}/probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(NOT probe_result EQUAL 0)
    set(trx_fuzz_skip "${TRX_CLANGXX} cannot link -fsanitize=fuzzer (libclang-rt missing?)")
  endif()
endif()

if(trx_fuzz_skip)
  message(STATUS "fuzz: ${trx_fuzz_skip}; the fuzz tests will be reported as skipped")
else()
  # The fuzzers compile through the same compiler cache (a list, passed
  # with | between its words).
  string(REPLACE ";" "|" fuzz_launcher "${TRX_CCACHE_LAUNCHER}")
  ExternalProject_Add(trx_fuzzers
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/fuzz
    BINARY_DIR ${TRX_FUZZ_BUILD}
    CMAKE_GENERATOR ${CMAKE_GENERATOR}
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TRX_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
               -DTRX_ROOT=${CMAKE_SOURCE_DIR} -DCMAKE_CXX_COMPILER_LAUNCHER=${fuzz_launcher}
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_OUTPUT_ON_FAILURE ON)
endif()

# Declares the CTest test of one fuzzer (the same line builds it in fuzz/).
function(trx_fuzzer name main)
  cmake_parse_arguments(PARSE_ARGV 2 F "" "" "SOURCES;SEEDS;LIBS")
  if(trx_fuzz_skip)
    add_test(NAME fuzz_${name}
             COMMAND sh -c "echo 'fuzz: ${name} skipped: ${trx_fuzz_skip}'; exit 77")
    set_tests_properties(fuzz_${name} PROPERTIES SKIP_RETURN_CODE 77)
    return()
  endif()
  set(seeds)
  foreach(s IN LISTS F_SEEDS)
    if(IS_ABSOLUTE ${s})
      list(APPEND seeds ${s})
    else()
      list(APPEND seeds ${CMAKE_SOURCE_DIR}/${s})
    endif()
  endforeach()
  add_test(NAME fuzz_${name}
           COMMAND ${CMAKE_SOURCE_DIR}/fuzz/run_fuzzer.sh ${TRX_FUZZ_BUILD}/${name}_fuzz
                   ${CMAKE_BINARY_DIR}/fuzz-runs/${name} ${TRX_FUZZ_SECONDS} ${seeds})
  math(EXPR limit "${TRX_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT ${limit})
endfunction()

include(${CMAKE_SOURCE_DIR}/fuzz/fuzzers.cmake)
