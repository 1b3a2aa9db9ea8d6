# Fuzz target of the PE resource reader, which reads the cursor library glint.
qm_fuzz(pe_resources ${CMAKE_CURRENT_SOURCE_DIR}/pe_resources_fuzz.cpp DEPS common)
