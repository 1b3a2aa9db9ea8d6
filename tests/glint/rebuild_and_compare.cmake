# Builds glint.dll afresh into OUT_DIR and fails unless it equals EXPECTED byte for byte.
file(REMOVE_RECURSE ${OUT_DIR})
include(${GLINT_SOURCE_DIR}/build_glint.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT_DIR}/glint.dll ${EXPECTED}
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "a second build of glint.dll differs from ${EXPECTED}")
endif()
message(STATUS "a second build of glint.dll has the same bytes as ${EXPECTED}")
