# Writes the CTest entries of one test executable, one per test class it reports, each run headless
# with the given timeout.
#   cmake -DEXECUTABLE=<path> -DNAME=<test name> -DOUTPUT=<file> -DTIMEOUT=<seconds> [-DEMULATOR=<runner>]
#         -P TQ5TestClasses.cmake
# A cross build runs the executable through its emulator (Wine), for the listing and for every entry.
# Under the sanitizers the listing is no test: a leak report at its exit must not fail the build.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND ${EMULATOR} ${EXECUTABLE} -classes OUTPUT_VARIABLE classes RESULT_VARIABLE result
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} -classes failed (${result}): ${errors}")
endif()
string(REPLACE "\r" "" classes "${classes}")
string(STRIP "${classes}" classes)
if(classes STREQUAL "")
  message(FATAL_ERROR "${EXECUTABLE} has no test classes")
endif()
string(REPLACE "\n" ";" classes "${classes}")

set(text "")
set(runner "")
if(EMULATOR)
  set(runner "[==[${EMULATOR}]==] ")
endif()
foreach(class IN LISTS classes)
  set(test "${NAME}:${class}")
  string(APPEND text "add_test([==[${test}]==] ${runner}[==[${EXECUTABLE}]==] -class [==[${class}]==])\n"
         "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${TIMEOUT})\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
