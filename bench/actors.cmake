# Cel drawing speed per codec against memcpy, and the actor share of a frame of 29 actors.
qm_bench(actors SOURCES actor_bench.cpp DEPS zorbo_actors zorbo_platform_headless rkwriters)
