# The compiler cache: every compile goes through ccache where it is installed
# (scripts/packages.txt has it). The cache lives in the set-up's cache folder
# (TRX_CACHE_DIR, else $XDG_CACHE_HOME/trx or ~/.cache/trx), and paths below
# the source folder are hashed relative to it, with the build folder's own
# path left out, so that a clone in another folder (CI's) hits the entries
# an earlier build made.
option(TRX_CCACHE "Compile through ccache where it is installed" ON)
set(TRX_CCACHE_LAUNCHER "")
if(TRX_CCACHE)
  find_program(TRX_CCACHE_PROGRAM ccache)
  if(TRX_CCACHE_PROGRAM)
    if(DEFINED ENV{TRX_CACHE_DIR} AND NOT "$ENV{TRX_CACHE_DIR}" STREQUAL "")
      set(trx_cache_root "$ENV{TRX_CACHE_DIR}")
    elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
      set(trx_cache_root "$ENV{XDG_CACHE_HOME}/trx")
    else()
      set(trx_cache_root "$ENV{HOME}/.cache/trx")
    endif()
    set(TRX_CCACHE_DIR "${trx_cache_root}/ccache" CACHE PATH "The compiler cache's folder")
    set(TRX_CCACHE_LAUNCHER env "CCACHE_DIR=${TRX_CCACHE_DIR}" "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
                            CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=20G ${TRX_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${TRX_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TRX_CCACHE_LAUNCHER})
    message(STATUS "ccache: ${TRX_CCACHE_PROGRAM}, cache in ${TRX_CCACHE_DIR}")
  else()
    message(STATUS "ccache: not installed; compiling without a cache")
  endif()
endif()
