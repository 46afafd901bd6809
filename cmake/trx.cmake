# Test executables: one per area, from the area's *_test.cpp files.
function(trx_area_tests name area)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${ARGN})
  target_link_libraries(${name} PRIVATE trx_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "TRX_NO_DIALOGS=1;TRX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# Benchmarks: built with the tests, run by hand (they are measurements, not tests).
function(trx_area_benchmarks name area)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*_bench.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE trx_test_support benchmark::benchmark benchmark::benchmark_main)
endfunction()
