# Room image writers: the strip and z-plane encoders and the room image builder; indexed PNG
# files, the room compiler of `rktool pack`, and the room picture extraction of `rktool dump --png`
# (which decodes with the interpreter's own strip and z-plane decoders).
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/strip_encoders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room_image_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/indexed_png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room_compiler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/room_pictures.cpp)
list(APPEND RKTOOL_DEPS zorbo_display zorbo_text)
