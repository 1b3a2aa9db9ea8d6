# The demo's two install disks in ${CMAKE_BINARY_DIR}/demo/disks (TUMBLE1, TUMBLE2), made from the
# built game by make_disks.cmake.
set(DEMO_DISKS ${CMAKE_BINARY_DIR}/demo/disks)
add_custom_command(
  OUTPUT ${DEMO_DISKS}/TUMBLE1/SETUP.CFG
  COMMAND ${CMAKE_COMMAND} -DRKTOOL=$<TARGET_FILE:rktool> -DSETUP=$<TARGET_FILE:setup> -DSTRIP=${CMAKE_STRIP}
          -DVERSION=${PROJECT_VERSION}
          -DOUT=${DEMO_DISKS}
          "-DFILES=${DEMO_GAME_FILES}" -P ${CMAKE_CURRENT_LIST_DIR}/make_disks.cmake
  DEPENDS ${DEMO_GAME_FILES} rktool setup ${CMAKE_CURRENT_LIST_DIR}/make_disks.cmake
  COMMENT "Writing the demo's install disks"
  VERBATIM)
add_custom_target(demo_disks ALL DEPENDS ${DEMO_DISKS}/TUMBLE1/SETUP.CFG)
