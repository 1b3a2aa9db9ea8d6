# Room image writers: the strip and z-plane encoders and the room image builder.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/strip_encoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room_image_writer.cpp)
