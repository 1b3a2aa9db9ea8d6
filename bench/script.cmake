# The interpreter's speed on a counted loop, beside the same loop in Lua 5.4.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LUA54 REQUIRED IMPORTED_TARGET lua5.4)
qm_bench(script SOURCES script_bench.cpp DEPS zorbo_script zorbo_platform_headless rkwriters PkgConfig::LUA54)
