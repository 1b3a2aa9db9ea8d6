# Charsets: the charset block writer shared with the tests.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/charset_writer.cpp)
