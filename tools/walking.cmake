# Walk boxes: the writer of box data, box matrices (computed with the interpreter's own shared-edge
# test) and scale slots, the walk box statements of room descriptions, and the boxes that
# `rktool dump` lists and draws.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/walk_box_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk_box_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/walk_box_dump.cpp)
list(APPEND RKTOOL_DEPS zorbo_actors)
