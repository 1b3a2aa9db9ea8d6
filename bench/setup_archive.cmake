# Setup's installer archives: explode output speed for binary and ASCII streams, implode speed.
qm_bench(explode SOURCES explode_bench.cpp DEPS setup_archive rkwriters)
