# The program's areas, the generated registry, and the per-area tests and
# benchmarks.
#
# Each area folder is one static library, trx_<folder with / as _>, of the
# folder's sources (tests, benchmarks, fuzzers and main.cpp aside; a
# subfolder that is an area of its own is left to that area). Its include
# folders hold only its own headers, under their usual names: a folder in the
# build tree with a symbolic link per header (<folder>/x.h -> the source),
# and the folder of its generated declaration headers. So an area reaches
# another area's headers only by depending on it.

set(TRX_STAGE_DIR ${CMAKE_BINARY_DIR}/include)
set(TRX_GEN_DIR ${CMAKE_BINARY_DIR}/generated)

# The library of an area folder.
function(trx_area_library out folder)
  string(REPLACE "/" "_" name "trx_${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The files of an area folder matching the globs, without those of its
# subfolders that are areas of their own (trx_area's NESTED) and those split
# off into an area of their own (trx_area_split).
function(trx_area_files out folder)
  get_property(nested GLOBAL PROPERTY TRX_NESTED_${folder})
  get_property(split GLOBAL PROPERTY TRX_SPLIT_${folder})
  set(globs)
  foreach(g IN LISTS ARGN)
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/${g})
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  foreach(n IN LISTS nested)
    list(FILTER files EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${n}/")
  endforeach()
  if(split)
    list(REMOVE_ITEM files ${split})
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# The headers of an area, reachable as "<path from the top>/x.h" from its
# include folder <stage> only.
function(trx_area_stage stage folder)
  if(IS_SYMLINK ${stage}/${folder})
    file(REMOVE ${stage}/${folder})  # an earlier build linked the whole folder
  endif()
  foreach(h IN LISTS ARGN)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
    get_filename_component(parent ${stage}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${stage}/${rel})
      file(CREATE_LINK ${h} ${stage}/${rel} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# The libraries of areas named in a DEPENDS list.
function(trx_area_depends out folder)
  set(deps)
  foreach(d IN LISTS ARGN)
    trx_area_library(dep ${d})
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "area ${folder} depends on ${d}, which is not declared before it")
    endif()
    list(APPEND deps ${dep})
  endforeach()
  set(${out} ${deps} PARENT_SCOPE)
endfunction()

# trx_area_split(<name> FROM <folder> FILES <base name>... [DEPENDS ...] [LIBS ...])
# Files of an area folder (x.cpp, x.h and x.inc for each base name, at least
# one of them; a header alone is a header-only part) that form an area of
# their own, trx_<name>, below the folder's: code that a program of its own
# shares without the rest of the folder. Its headers keep their names
# ("<folder>/x.h"); the folder's area leaves the files out and depends on it
# (name it in the folder's DEPENDS); tests of the files stay with the
# folder's. Declared before the folder's area. Its files register no guest
# functions (one there has no declaration and does not compile).
function(trx_area_split name)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "FROM" "FILES;DEPENDS;LIBS")
  set(sources)
  set(headers)
  foreach(f IN LISTS A_FILES)
    set(base ${CMAKE_SOURCE_DIR}/${A_FROM}/${f})
    if(NOT EXISTS ${base}.cpp AND NOT EXISTS ${base}.h AND NOT EXISTS ${base}.inc)
      message(FATAL_ERROR "area ${name}: ${A_FROM}/${f} has no .cpp, .h or .inc")
    endif()
    if(EXISTS ${base}.cpp)
      list(APPEND sources ${base}.cpp)
    endif()
    foreach(ext h inc)
      if(EXISTS ${base}.${ext})
        list(APPEND headers ${base}.${ext})
      endif()
    endforeach()
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "area ${name} has no sources")
  endif()
  set_property(GLOBAL APPEND PROPERTY TRX_SPLIT_${A_FROM} ${sources} ${headers})
  trx_area_library(lib ${name})
  set(stage ${TRX_STAGE_DIR}/${lib})
  trx_area_stage(${stage} ${A_FROM} ${headers})
  trx_area_depends(deps ${name} ${A_DEPENDS})
  add_library(${lib} STATIC ${sources} ${headers})
  target_include_directories(${lib} PUBLIC ${stage})
  target_link_libraries(${lib} PUBLIC trx_flags ${deps} ${A_LIBS})
endfunction()

# trx_area(<folder> [DEPENDS <area folder>...] [LIBS <other libraries>...]
#          [NESTED <subfolder>...] [STANDALONE])
# Areas are declared bottom first: an area depends only on areas declared
# before it. NESTED names subfolders that are areas of their own, declared
# before or after this one. A STANDALONE area belongs to a program of its own
# (the 1.1.3 engine): it registers no guest functions and is left out of the
# registry and so of trx. An area whose folders hold no sources yet is built
# from a generated empty file, so that the areas above can link it already.
function(trx_area folder)
  cmake_parse_arguments(PARSE_ARGV 1 A "STANDALONE" "" "DEPENDS;LIBS;NESTED")
  trx_area_library(name ${folder})
  set_property(GLOBAL PROPERTY TRX_NESTED_${folder} ${A_NESTED})
  trx_area_files(sources ${folder} *.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|_gputest|_wintest|_e2etest|_bench|_fuzz)\\.cpp$|/main\\.cpp$")
  trx_area_files(headers ${folder} *.h *.inc)
  set(own_sources ${sources})
  if(NOT sources)
    set(sources ${TRX_GEN_DIR}/${name}_empty.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "// The ${folder} area has no sources yet.\n")
  endif()

  # Its headers, reachable as "<folder>/x.h" from its include folder only.
  set(stage ${TRX_STAGE_DIR}/${name})
  trx_area_stage(${stage} ${folder} ${headers})
  trx_area_depends(deps ${folder} ${A_DEPENDS})

  if(A_STANDALONE)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC ${stage})
    target_link_libraries(${name} PUBLIC trx_flags ${deps} ${A_LIBS})
    return()
  endif()

  # The declarations of each source's registered functions: x.cpp -> x.guest.h.
  set(gen ${TRX_GEN_DIR}/${name})
  set(decls)
  foreach(s IN LISTS own_sources)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
    string(REGEX REPLACE "\\.cpp$" ".guest.h" h ${rel})
    list(APPEND decls ${gen}/${h})
  endforeach()

  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${stage} ${gen})
  target_link_libraries(${name} PUBLIC trx_flags ${deps} ${A_LIBS})

  set_property(GLOBAL APPEND PROPERTY TRX_AREAS ${folder})
  set_property(GLOBAL APPEND PROPERTY TRX_SCANNED ${own_sources} ${headers})
  set_property(GLOBAL APPEND PROPERTY TRX_DECLS ${decls})
  set_property(GLOBAL APPEND PROPERTY TRX_AREA_ARGS --area ${folder}=${gen})
  set_property(TARGET ${name} PROPERTY TRX_DECLS ${decls})
endfunction()

# The function, import and shim tables and every area's declaration headers,
# generated from the registrations in the areas' sources, and trx_registry:
# the tables, to be linked into each program and test executable together
# with every area (without their headers).
function(trx_registry)
  get_property(areas GLOBAL PROPERTY TRX_AREAS)
  get_property(scanned GLOBAL PROPERTY TRX_SCANNED)
  get_property(decls GLOBAL PROPERTY TRX_DECLS)
  get_property(area_args GLOBAL PROPERTY TRX_AREA_ARGS)
  set(tables ${TRX_GEN_DIR}/guest_registry.cpp)
  add_custom_command(
    OUTPUT ${tables} ${TRX_GEN_DIR}/guest_registry.txt ${decls}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/gen_registry.py
            --out ${TRX_GEN_DIR} --root ${CMAKE_SOURCE_DIR} ${area_args} ${scanned}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_registry.py ${CMAKE_SOURCE_DIR}/tools/mangle.py ${scanned}
    COMMENT "Generating the guest function, import and shim tables"
    VERBATIM)
  set(every)
  foreach(folder IN LISTS areas)
    trx_area_library(name ${folder})
    get_property(own TARGET ${name} PROPERTY TRX_DECLS)
    target_sources(${name} PRIVATE ${own})
    list(APPEND every "$<LINK_ONLY:${name}>")
  endforeach()
  add_library(trx_registry OBJECT ${tables})
  target_link_libraries(trx_registry PRIVATE trx_runtime INTERFACE ${every})
endfunction()

# An executable <name> of an area's files that match <glob>, linked with the
# area, the LIBS and, unless STANDALONE, the test support and the registry;
# <made> is false (and nothing is made) when the area has no such file.
function(trx_area_executable made name folder glob)
  cmake_parse_arguments(PARSE_ARGV 4 E "STANDALONE" "" "LIBS")
  set(${made} FALSE PARENT_SCOPE)
  trx_area_files(srcs ${folder} ${glob})
  if(NOT srcs)
    return()
  endif()
  trx_area_library(area ${folder})
  set(shared trx_test_support trx_registry)
  if(E_STANDALONE)
    set(shared)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${area} ${E_LIBS} ${shared})
  set(${made} TRUE PARENT_SCOPE)
endfunction()

# Test executables: one per area, from the area's *_test.cpp files, linked
# with the area, the test support, the registry and the LIBS they need
# beyond their area; a STANDALONE area's tests with the area and LIBS alone.
function(trx_area_tests name folder)
  cmake_parse_arguments(PARSE_ARGV 2 T "STANDALONE" "" "LIBS")
  set(standalone)
  if(T_STANDALONE)
    set(standalone STANDALONE)
  endif()
  trx_area_executable(made ${name} ${folder} *_test.cpp ${standalone} LIBS ${T_LIBS})
  if(NOT made)
    return()
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE TRX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "TRX_NO_DIALOGS=1")
endfunction()

# Benchmarks: built with the tests, run by hand (they are measurements, not tests).
function(trx_area_benchmarks name folder)
  cmake_parse_arguments(PARSE_ARGV 2 B "STANDALONE" "" "LIBS")
  set(standalone)
  if(B_STANDALONE)
    set(standalone STANDALONE)
  endif()
  trx_area_executable(made ${name} ${folder} *_bench.cpp ${standalone} LIBS ${B_LIBS})
  if(made)
    target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  endif()
endfunction()
