# The resource store's writers (blocks, WRAP groups, index and data files) and the pack and dump
# commands.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/block_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/index_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_writer.cpp)
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/manifest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_dump.cpp)
list(APPEND RKTOOL_COMMAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cmd_pack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmd_dump.cpp)
