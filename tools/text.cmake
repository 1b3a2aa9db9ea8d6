# Charsets: the charset block writer shared with the tests, and the charset compiler of
# `rktool pack`, which reads fonts through FreeType.
find_package(Freetype REQUIRED)
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/charset_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/charset_compiler.cpp)
list(APPEND RKTOOL_DEPS Freetype::Freetype)
