qm_bench(saved_games SOURCES saved_games_bench.cpp DEPS zorbo_shell zorbo_platform_headless)
target_compile_definitions(bench_saved_games PRIVATE QM_DEMO_DIR="${CMAKE_BINARY_DIR}/demo")
add_dependencies(bench_saved_games demo_game)
