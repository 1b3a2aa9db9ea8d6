# Costumes: the cel encoders, the costume writer and the costume compiler.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/costume_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/costume_compiler.cpp)
