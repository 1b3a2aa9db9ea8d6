# The resource store's readers: the index file, the block walker and glob loading.
qm_fuzz(store_index store_index_fuzz.cpp DEPS fuzz_engine_fixture)
qm_fuzz(store_blocks store_blocks_fuzz.cpp DEPS zorbo_store)
qm_fuzz(store_load store_load_fuzz.cpp DEPS fuzz_engine_fixture rkwriters)
# Restoring saved games, on the demo game the build packs.
qm_fuzz(store_restore store_restore_fuzz.cpp DEPS zorbo_shell zorbo_platform_headless)
target_compile_definitions(fuzz_store_restore PRIVATE QM_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
add_dependencies(fuzz_store_restore demo_game)
# rktool's readers of the same formats: the dump and the pack manifest.
qm_fuzz(rktool_dump rktool_dump_fuzz.cpp DEPS rkwriters)
qm_fuzz(rktool_manifest rktool_manifest_fuzz.cpp DEPS rkwriters)
