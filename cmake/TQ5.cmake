# tq5_precompile(<target> <header in cmake/pch>)
# The Qt headers nearly every file of a library includes are parsed once for all libraries;
# TQ5_PCH=OFF to do without. Test executables go without: QtTest defines the folder of each test
# executable on its command line, and a precompiled header made under another definition is refused.
option(TQ5_PCH "Precompile the common Qt headers of each library and test" ON)
# The first target of each header compiles it; the later ones reuse that (the compiler falls back
# to reading the header where a target's flags do not fit the precompiled one).
function(tq5_precompile target header)
  if(NOT TQ5_PCH)
    return()
  endif()
  get_property(first GLOBAL PROPERTY TQ5_PCH_FIRST_${header})
  if(first)
    target_precompile_headers(${target} REUSE_FROM ${first})
  else()
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${TQ5_PCH_DIR}/${header}>")
    set_property(GLOBAL PROPERTY TQ5_PCH_FIRST_${header} ${target})
  endif()
endfunction()
set(TQ5_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

# tq5_library(<target> [DEPS <targets...>])
# A static library of every .cpp/.h in the calling folder (not its subfolders).
function(tq5_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h|qrc)$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    tq5_precompile(${target} Library.h)
  else()
    # A folder whose code has not come yet: headers only.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tq5_test(<name> [DEPS <targets...>] [TIMEOUT <seconds>])
# One QtTest executable of every tst_*.cpp (and other .cpp/.h) in the calling folder, run headless in a
# fresh temporary home (see tests/common/TestMain.cpp). Each test class is its own CTest entry
# "<name>:<class>", so that ctest -j runs classes side by side and a failure names its class. The
# classes come from the built executable (<name> -classes) after each link, so a new class needs no
# change here. TIMEOUT (default 300 seconds, three times that under the sanitizers) applies to every
# class of the folder. The classes share no fixed file, port or lock (each run has its own home), so
# none needs to run alone.
set(TQ5_TEST_CLASSES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TQ5TestClasses.cmake)
function(tq5_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tq5_testcommon ${ARG_DEPS})
  target_compile_definitions(${name} PRIVATE TQ5_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")

  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(TQ5_SANITIZE)
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  set(classes_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_classes.cmake)
  add_custom_command(
    TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DEXECUTABLE=$<TARGET_FILE:${name}> -DNAME=${name} -DOUTPUT=${classes_file}
            -DTIMEOUT=${ARG_TIMEOUT} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -P ${TQ5_TEST_CLASSES_SCRIPT}
    BYPRODUCTS ${classes_file}
    VERBATIM)
  # Before the first build there are no classes to run: the folder shows as one failing entry.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS [[${classes_file}]])\n  include([[${classes_file}]])\nelse()\n"
       "  add_test([[${name}:not-built]] [[${name}:not-built]])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
