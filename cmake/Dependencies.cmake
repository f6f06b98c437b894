# Every library the program links, found once and gathered in one interface target.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Widgets)

pkg_check_modules(ZDEPS REQUIRED IMPORTED_TARGET
  zlib libdeflate sndfile lame vorbis vorbisenc vorbisfile ogg libmpg123 rtaudio rtmidi jack)

add_library(zarvo_deps INTERFACE)
target_link_libraries(zarvo_deps INTERFACE PkgConfig::ZDEPS Threads::Threads ${CMAKE_DL_LIBS})
