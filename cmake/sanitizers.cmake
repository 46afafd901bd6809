# Sanitizer builds: -DTRX_SANITIZE=address,undefined (or thread) compiles and
# links everything with those sanitizers. Undefined behaviour stops the
# program (no recovery), so a test that runs into it fails. CTest runs the
# tests with the options below (leak detection on, the suppressions of
# cmake/lsan.supp for third-party libraries).
set(TRX_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread); empty for none")

if(TRX_SANITIZE)
  string(REPLACE "," ";" trx_sanitizers "${TRX_SANITIZE}")
  if("thread" IN_LIST trx_sanitizers AND "address" IN_LIST trx_sanitizers)
    message(FATAL_ERROR "TRX_SANITIZE: thread and address cannot be combined")
  endif()
  add_compile_options(-fsanitize=${TRX_SANITIZE} -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${TRX_SANITIZE})
  if("undefined" IN_LIST trx_sanitizers)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis sees the sanitizers' checks and reports variables
    # "maybe used uninitialized" that are not (in the standard library's
    # regex, for one); the normal build keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  message(STATUS "sanitizers: ${TRX_SANITIZE}")

  if("address" IN_LIST trx_sanitizers)
    # Every program made from here on keeps the libraries it opens loaded to
    # the end (tests/sanitizer_keep_loaded.cpp), so that the leak check sees
    # what they hold; the libraries it opens find that dlclose first.
    add_library(trx_sanitizer_keep_loaded OBJECT ${CMAKE_SOURCE_DIR}/tests/sanitizer_keep_loaded.cpp)
    link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:trx_sanitizer_keep_loaded>")
    add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--export-dynamic-symbol=dlclose>")
  endif()

  # The run-time options: for CTest, set in its own environment (every test
  # inherits them); for running a test program by hand, sanitizer_env.sh.
  set(trx_sanitizer_options
      "ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1:halt_on_error=1:strict_init_order=1"
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1")
  set(trx_env_cmake "")
  set(trx_env_sh "")
  foreach(option IN LISTS trx_sanitizer_options)
    string(REGEX MATCH "^[A-Z]+_OPTIONS" name "${option}")
    string(LENGTH "${name}=" skip)
    string(SUBSTRING "${option}" ${skip} -1 value)
    string(APPEND trx_env_cmake "set(ENV{${name}} \"${value}\")\n")
    string(APPEND trx_env_sh "export ${name}='${value}'\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/sanitizer_env.cmake "${trx_env_cmake}")
  file(WRITE ${CMAKE_BINARY_DIR}/sanitizer_env.sh "${trx_env_sh}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/sanitizer_env.cmake)
endif()
