# The setup program's readers of outside data: install scripts and the store attached to the program.
qm_fuzz(setup_script ${CMAKE_CURRENT_LIST_DIR}/setup_script_fuzz.cpp DEPS setup_core)
qm_fuzz(setup_store ${CMAKE_CURRENT_LIST_DIR}/setup_store_fuzz.cpp DEPS setup_core)
qm_fuzz(setup_registry ${CMAKE_CURRENT_LIST_DIR}/setup_registry_fuzz.cpp DEPS setup_core)
