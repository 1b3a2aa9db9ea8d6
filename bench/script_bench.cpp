// The interpreter's speed: a counted loop of simple instructions (five per turn: inc-var, push-var,
// push-dword, lt, jump-if) in instructions per second, and the same loop in Lua 5.4 in the same
// run. After the runs the ratio of the two loops' turns per second is printed.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tools/script_asm.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

// One run of the script counts 1,000,000 turns.
constexpr int64_t kTurns = 1000000;
// The five instructions of a turn are inc-var, push-var, push-dword, lt and jump-if.
constexpr int64_t kInstructionsPerTurn = 5;

// An engine with tables, a heap and the loop as global script 1.
struct LoopEngine {
  // The members are built in the order they are declared: root first, so MakeRoot can create its
  // folder before the engine receives the WinRoot.
  LoopEngine()
      : root(std::filesystem::temp_directory_path() / "script_bench"),
        engine(platform, zorbo::EngineConfig{}, MakeRoot(root)) {
    std::array<uint16_t, common::kMaximaCount> maxima = {100, 0, 64, 10, 8, 0, 10, 2, 10, 2, 10, 2, 2, 2, 2, 2};
    zorbo::StoreInitMemory(engine);
    zorbo::StoreInitResourceTables(engine);
    zorbo::CreateResourceTables(engine.store, maxima);
    // 100 globals, so G50, where the script writes its result, is in range.
    engine.script.TarskVariables.assign(100, 0);
    zorbo::InitHeap(engine, 64 * 1024);
    zorbo::ResetScriptEngine(engine);
    // The loop goes round while L0 < kTurns; when L0 reaches 1,000,000 the script falls through
    // and writes L0 to G50.
    const rktool::Bytes block = rktool::AssembleScript(
        "loop:\n inc-var L0\n push-var L0\n push-dword " + std::to_string(kTurns) +
        "\n lt\n jump-if loop\n push-var L0\n write-var G50\n end-script\n");
    // The script is stored as global script 1, the number that StartScript is given.
    uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeScript, 1, static_cast<int64_t>(block.size()));
    std::memcpy(glob, block.data(), block.size());
  }

  static common::WinRoot MakeRoot(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "drive_c");
    return common::WinRoot::AtFolder(folder);
  }

  std::filesystem::path root;
  zorbo::HeadlessPlatform platform;
  zorbo::Engine engine;
};

void BM_ScriptCountedLoop(benchmark::State& state) {
  LoopEngine loop;
  for (auto _ : state) {
    // Each iteration starts script 1 once; G50 is checked only after all the iterations.
    zorbo::StartScript(loop.engine, 1, false, false, {});
    benchmark::DoNotOptimize(loop.engine.script.TarskVariables[50]);
  }
  if (loop.engine.script.TarskVariables[50] != kTurns) state.SkipWithError("the loop did not count to its end");
  // kIsRate divides the total by the elapsed time: 3 iterations of 5,000,000 instructions in 1.5 s
  // give 10 million per second.
  state.counters["instructions_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kTurns * kInstructionsPerTurn),
                         benchmark::Counter::kIsRate);
  state.counters["turns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kTurns), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptCountedLoop)->Unit(benchmark::kMillisecond);

void BM_LuaCountedLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  const std::string code = "local i = 0 while i < " + std::to_string(kTurns) + " do i = i + 1 end return i";
  for (auto _ : state) {
    // The chunk leaves its return value on the stack, so it is popped to keep the stack from
    // growing over the iterations.
    luaL_dostring(lua, code.c_str());
    benchmark::DoNotOptimize(lua_tointeger(lua, -1));
    lua_pop(lua, 1);
  }
  lua_close(lua);
  state.counters["turns_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kTurns), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LuaCountedLoop)->Unit(benchmark::kMillisecond);

// Reports as the console does and keeps each run's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Only iteration runs with at least one iteration are recorded, keyed by function name;
  // aggregate runs are skipped, and a later repetition overwrites an earlier one.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        // This is wall-clock time per iteration, not CPU time.
        seconds_per_iteration[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds_per_iteration;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto script = reporter.seconds_per_iteration.find("BM_ScriptCountedLoop");
  const auto lua = reporter.seconds_per_iteration.find("BM_LuaCountedLoop");
  if (script != reporter.seconds_per_iteration.end() && lua != reporter.seconds_per_iteration.end()) {
    // Both loops run kTurns turns per iteration, so Lua seconds divided by script seconds equals
    // script turns per second over Lua turns per second; for example 0.01 s / 0.02 s prints 0.50.
    std::printf("counted loop: script turns per second / Lua turns per second = %.2f\n", lua->second / script->second);
  }
  benchmark::Shutdown();
  return 0;
}
