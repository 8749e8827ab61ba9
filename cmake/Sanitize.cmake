# -DTQ5_SANITIZE=ON builds everything with AddressSanitizer and UndefinedBehaviorSanitizer; the
# first fault ends the program (scripts/test-sanitized.sh sets halt_on_error for the run).
option(TQ5_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
# -DTQ5_FUZZ=ON (clang only) builds the libFuzzer targets of fuzz/ beside the normal tree.
option(TQ5_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)

if(TQ5_SANITIZE OR TQ5_FUZZ)
  if(MSVC)
    message(FATAL_ERROR "TQ5_SANITIZE and TQ5_FUZZ need gcc or clang")
  endif()
  set(TQ5_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${TQ5_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

if(TQ5_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TQ5_FUZZ needs clang (libFuzzer): -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
  endif()
  # Every library gets the coverage the fuzzer steers by; only the targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
