# Compiles SOURCE with the program's flags twice: with -DTRX_DECLARED it must
# compile, without it must fail with a message matching EXPECT.
#   cmake -DCXX=... -DFLAGS=a|b|c -DSOURCE=... -DEXPECT=... -P compile_check.cmake
string(REPLACE "|" ";" flags "${FLAGS}")
execute_process(COMMAND ${CXX} ${flags} -DTRX_DECLARED -fsyntax-only ${SOURCE}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the declared form does not compile:\n${err}")
endif()
execute_process(COMMAND ${CXX} ${flags} -fsyntax-only ${SOURCE} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled without a declaration of its function")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "${SOURCE} failed for another reason:\n${err}")
endif()
message(STATUS "refused as expected:\n${err}")
