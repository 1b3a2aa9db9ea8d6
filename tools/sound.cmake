# The sound writers: sound blocks, the speech file and the music file.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sound_writer.cpp)
