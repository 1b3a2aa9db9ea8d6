# The script assembler and disassembler (shared with the tests and pack) and rktool asm and dis.
list(APPEND RKTOOL_LIBRARY_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/script_asm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/script_dis.cpp)
list(APPEND RKTOOL_COMMAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/cmd_script.cpp)
