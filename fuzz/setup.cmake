# The setup program's readers of outside data: install scripts (with their registry sections and
# screens), the store attached to the program, the registry file and bitmap files.
qm_fuzz(setup_script ${CMAKE_CURRENT_LIST_DIR}/setup_script_fuzz.cpp DEPS setup_core)
qm_fuzz(setup_store ${CMAKE_CURRENT_LIST_DIR}/setup_store_fuzz.cpp DEPS setup_core)
qm_fuzz(setup_registry ${CMAKE_CURRENT_LIST_DIR}/setup_registry_fuzz.cpp DEPS setup_core)
qm_fuzz(setup_screens ${CMAKE_CURRENT_LIST_DIR}/setup_screens_fuzz.cpp DEPS setup_core)
qm_fuzz(setup_bitmap ${CMAKE_CURRENT_LIST_DIR}/setup_bitmap_fuzz.cpp DEPS setup_core)
