# Walking and aux frames: the writer of box data, box matrices (computed with the interpreter's own
# shared-edge test) and scale slots, the walk box statements of room descriptions, the boxes that
# `rktool dump` lists and draws, and the writer of costumes' aux frames.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/walk_box_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk_box_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk_box_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aux_frame_writer.cpp)
list(APPEND RKTOOL_DEPS zorbo_actors)
