qm_bench(store SOURCES store_bench.cpp DEPS zorbo_store zorbo_platform_headless rkwriters)
