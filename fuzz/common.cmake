# Fuzz targets of the common library: the ini reader and editor, and the Windows path resolver.
qm_fuzz(ini_profile ${CMAKE_CURRENT_SOURCE_DIR}/ini_profile_fuzz.cpp DEPS common)
qm_fuzz(win_path ${CMAKE_CURRENT_SOURCE_DIR}/win_path_fuzz.cpp DEPS common)
