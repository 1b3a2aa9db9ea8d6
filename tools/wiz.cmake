# Wiz images: the writer of AWIZ blocks with the smallest row codes, and pack's converter from
# indexed PNGs.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/wiz_writer.cpp)
