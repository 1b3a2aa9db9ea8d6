# The sound writers (sound blocks, the speech file, the music file) and the conversion of sound
# files through libsndfile and the SoX resampler.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sound_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_convert.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound_dump.cpp)
list(APPEND RKTOOL_DEPS PkgConfig::SNDFILE PkgConfig::SOXR)
