# Strip codec decoding speed against memcpy.
qm_bench(display SOURCES display_bench.cpp DEPS zorbo_display rkwriters)
