# Room objects: the writer of object code and image blocks (shared with the tests and the room
# compiler).
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/object_writer.cpp)
