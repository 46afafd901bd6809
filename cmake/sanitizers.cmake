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
  message(STATUS "sanitizers: ${TRX_SANITIZE}")

  # The run-time options reach every test through CTest's own environment.
  set(trx_sanitizer_env ${CMAKE_BINARY_DIR}/sanitizer_env.cmake)
  file(WRITE ${trx_sanitizer_env}
       "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:allocator_may_return_null=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:strict_init_order=1\")\n"
       "set(ENV{LSAN_OPTIONS} \"suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0\")\n"
       "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n"
       "set(ENV{TSAN_OPTIONS} \"halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${trx_sanitizer_env})
endif()
