# Wiz image decoding speed against memcpy.
qm_bench(wiz SOURCES wiz_bench.cpp DEPS zorbo_display rkwriters)
