# Writes the CTest entries of one test executable, one per test class it reports, each run headless
# with the given timeout; RUN_SERIAL (ON/OFF) and RESOURCE_LOCK (names separated by commas) as given.
#   cmake -DEXECUTABLE=<path> -DNAME=<test name> -DOUTPUT=<file> -DTIMEOUT=<seconds>
#         [-DRUN_SERIAL=ON] [-DRESOURCE_LOCK=<names>] -P TQ5TestClasses.cmake
# Under the sanitizers the listing is no test: a leak report at its exit must not fail the build.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${EXECUTABLE} -classes OUTPUT_VARIABLE classes RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} -classes failed (${result}): ${errors}")
endif()
string(STRIP "${classes}" classes)
if(classes STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} has no test classes")
endif()
string(REPLACE "\n" ";" classes "${classes}")

set(properties " ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${TIMEOUT}")
if(RUN_SERIAL)
  string(APPEND properties " RUN_SERIAL TRUE")
endif()
if(RESOURCE_LOCK)
  string(REPLACE "," ";" RESOURCE_LOCK "${RESOURCE_LOCK}")
  string(APPEND properties " RESOURCE_LOCK [==[${RESOURCE_LOCK}]==]")
endif()

set(text "")
foreach(class IN LISTS classes)
  set(test "${NAME}:${class}")
  string(APPEND text "add_test([==[${test}]==] [==[${EXECUTABLE}]==] -class [==[${class}]==])\n"
         "set_tests_properties([==[${test}]==] PROPERTIES${properties})\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
