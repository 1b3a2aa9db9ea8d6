# The object under a point in a crowded room, and drawing queued object images against memcpy.
qm_bench(objects SOURCES objects_bench.cpp DEPS zorbo_objects zorbo_platform_headless rkwriters)
