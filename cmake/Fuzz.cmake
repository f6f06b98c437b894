# The fuzz configuration: every object carries libFuzzer's coverage hooks and
# the address and undefined-behaviour checks; only zarvo_core and fuzz/ build.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZARVO_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
set(ZARVO_TESTS OFF CACHE BOOL "" FORCE)
set(ZARVO_BENCH OFF CACHE BOOL "" FORCE)
# -O1 and line tables only: the usual fuzzing build, it compiles and links
# in far less time than -O2 with full debug information and still gives every
# report its file and line.
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -DNDEBUG")
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -gline-tables-only)
