# Path finding over a room of 60 walk boxes.
qm_bench(walking SOURCES walking_bench.cpp DEPS zorbo_shell zorbo_actors rkwriters)
