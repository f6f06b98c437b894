# The fuzz configuration: every object carries libFuzzer's coverage hooks and
# the address and undefined-behaviour checks; only zarvo_core and fuzz/ build.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "ZARVO_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()
set(ZARVO_TESTS OFF CACHE BOOL "" FORCE)
set(ZARVO_BENCH OFF CACHE BOOL "" FORCE)
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer -g)
