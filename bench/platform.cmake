# The present path: the 8-bit picture and its palette turned into the screen format.
qm_bench(present SOURCES ${CMAKE_CURRENT_LIST_DIR}/present_bench.cpp DEPS zorbo_platform_headless)
