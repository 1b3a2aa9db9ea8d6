# Setup's installer archives: our implode encoder, the archive writer, and the arc, implode,
# explode and store commands; and the bitmap files that install scripts show. The reader side
# (explode, the archive reader) is setup's setup_archive library.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/implode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archive_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/attached_store_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bitmap_writer.cpp)
list(APPEND RKTOOL_COMMAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cmd_arc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_implode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_store.cpp)
list(APPEND RKTOOL_DEPS setup_archive)
