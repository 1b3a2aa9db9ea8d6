# Costumes: the cel encoders and the costume writer.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/costume_writer.cpp)
