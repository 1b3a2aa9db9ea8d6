# Glyph drawing speed at 1 and 8 bits per pixel against memcpy.
qm_bench(text SOURCES text_bench.cpp DEPS zorbo_text zorbo_platform_headless rkwriters)
