# Fuzz targets of the platform layer: the headless events and answers files, and the PNG reader.
qm_fuzz(headless_input ${CMAKE_CURRENT_SOURCE_DIR}/headless_input_fuzz.cpp DEPS zorbo_platform_common)
qm_fuzz(indexed_png ${CMAKE_CURRENT_SOURCE_DIR}/indexed_png_fuzz.cpp DEPS zorbo_platform_common)
