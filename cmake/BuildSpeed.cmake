# How the tree builds fast: the options are declared in the top CMakeLists.txt.
include(GNUInstallDirs)

# ccache when installed, unless a launcher was given. Precompiled headers are
# cached only with this sloppiness (the headers are the same, the file times not).
if(ZARVO_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(ZARVO_CCACHE_PROGRAM ccache)
  if(ZARVO_CCACHE_PROGRAM)
    set(_launcher ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        ${ZARVO_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
    # Clang stamps its precompiled headers with a time, which ccache refuses.
    if(ZARVO_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options(-Xclang -fno-pch-timestamp)
    endif()
  endif()
endif()

# Shared: every test program and benchmark loads one copy of the
# core instead of linking its own (the test folder was 11 GB of static copies).
# The programs find the libraries beside them in the build folder and in
# ../lib once installed. The checking operator new stays in each program
# (zarvo_checking_new in the top CMakeLists.txt).
# The fuzz build keeps the static core: its targets run alone, one at a time.
if(ZARVO_SHARED AND NOT ZARVO_FUZZ)
  # Only the libraries are compiled position-independent (CMake does that for
  # shared libraries): the programs' objects stay as in the static build, and
  # so do their compiler cache entries.
  set(ZARVO_LIBRARY_KIND SHARED)
  file(RELATIVE_PATH _bin_to_lib ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${_bin_to_lib}")
else()
  set(ZARVO_LIBRARY_KIND STATIC)
endif()

# The headers nearly every file includes, parsed once per target.
set(ZARVO_PCH_STD
  <algorithm> <array> <atomic> <cmath> <cstdint> <cstring> <functional> <map>
  <memory> <mutex> <optional> <set> <string> <string_view> <unordered_map>
  <utility> <vector>)
set(ZARVO_PCH_QT <QtCore> <QtGui> <QtWidgets>)
set(ZARVO_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)

# zarvo_speed_up(TARGET [QT] [GTEST] [UNITY] [FOLDERS] [PCH_FROM OTHER]): precompiled headers
# (or OTHER's, where both compile with the same flags),
# and with UNITY unity batches when ZARVO_UNITY is on, for one target. With
# FOLDERS a batch takes files of one folder only, so a name two files keep to
# themselves clashes only when both live in one folder.
#
# A unity batch compiles ZARVO_UNITY_BATCH source files as one, so names each
# file keeps to itself (anonymous namespaces, static functions, file-level
# using-directives, macros) must differ between files of one target. When a
# new file clashes with a neighbour ("redefinition of ..."), rename the helper
# (prefix it after its file) or put it in a namespace named after its file; a
# macro is #undef'd at the end of its file. Only a file that truly cannot share
# (it must be compiled alone) gets, beside its target in CMake:
#   set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON) # why
# Files with their own compile flags or definitions are left out by CMake.
function(zarvo_speed_up target)
  cmake_parse_arguments(arg "QT;GTEST;UNITY;FOLDERS" "PCH_FROM" "" ${ARGN})
  if(ZARVO_PCH AND arg_PCH_FROM)
    target_precompile_headers(${target} REUSE_FROM ${arg_PCH_FROM})
  elseif(ZARVO_PCH)
    set(_headers ${ZARVO_PCH_STD})
    if(arg_QT)
      list(APPEND _headers ${ZARVO_PCH_QT})
    endif()
    if(arg_GTEST)
      list(APPEND _headers ${ZARVO_PCH_GTEST})
    endif()
    target_precompile_headers(${target} PRIVATE ${_headers})
  endif()
  get_target_property(_type ${target} TYPE)
  # Calls inside a shared library stay inlinable: nothing interposes its functions.
  if(_type STREQUAL "SHARED_LIBRARY")
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
  if(ZARVO_UNITY AND arg_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${ZARVO_UNITY_BATCH})
    if(arg_FOLDERS)
      zarvo_unity_by_folder(${target})
    endif()
    # In a batch every source counts as an included file, so GCC would warn
    # about each test fixture in an anonymous namespace as if it sat in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# Groups of ZARVO_UNITY_BATCH files of one folder each, in the order CMake
# lists them; files compiled alone (SKIP_UNITY_BUILD_INCLUSION, own definitions
# or flags) join no group. A file in no group is compiled on its own.
function(zarvo_unity_by_folder target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
  get_target_property(_sources ${target} SOURCES)
  foreach(_file IN LISTS _sources)
    if(NOT _file MATCHES "\\.cpp$")
      continue()
    endif()
    foreach(_own SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(_value ${_file} ${_own})
      if(_value)
        break()
      endif()
    endforeach()
    if(_value)
      continue()
    endif()
    get_filename_component(_folder ${_file} DIRECTORY)
    file(RELATIVE_PATH _folder ${CMAKE_SOURCE_DIR} ${_folder})
    string(MAKE_C_IDENTIFIER "${_folder}" _folder)
    if(NOT DEFINED _count_${_folder})
      set(_count_${_folder} 0)
    endif()
    math(EXPR _group "${_count_${_folder}} / ${ZARVO_UNITY_BATCH}")
    set_source_files_properties(${_file} PROPERTIES UNITY_GROUP ${_folder}_${_group})
    math(EXPR _count_${_folder} "${_count_${_folder}} + 1")
  endforeach()
endfunction()
