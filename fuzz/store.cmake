# The resource store's readers: the index file, the block walker and glob loading.
qm_fuzz(store_index store_index_fuzz.cpp DEPS fuzz_engine_fixture)
qm_fuzz(store_blocks store_blocks_fuzz.cpp DEPS zorbo_store)
qm_fuzz(store_load store_load_fuzz.cpp DEPS fuzz_engine_fixture rkwriters)
# rktool's readers of the same formats: the dump and the pack manifest.
qm_fuzz(rktool_dump rktool_dump_fuzz.cpp DEPS rkwriters)
qm_fuzz(rktool_manifest rktool_manifest_fuzz.cpp DEPS rkwriters)
