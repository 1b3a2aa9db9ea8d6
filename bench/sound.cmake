qm_bench(sound SOURCES sound_bench.cpp DEPS zorbo_sound zorbo_platform_headless rkwriters)
