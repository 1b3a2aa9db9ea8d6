# The installer archive library: our explode decoder of the implode format and the reader of the
# archive's parts and members. setup links it, and so do rktool, the tests and the fuzz targets.
qm_library(setup_archive
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/explode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/archive.cpp
  DEPS common)
