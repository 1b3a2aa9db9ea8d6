// Saved games of the demo game, played into its meadow with a few arrays made: a save written to
// its file, and a restore read from its file, each as the frame carries them out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/script/arrays.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/store/saved_games.h"
#include "zorbo/store/store.h"

namespace {

namespace fs = std::filesystem;

// Builds a temporary Windows-style root holding the demo's resource files, starts the engine on
// it, plays 60 frames and makes ten arrays; the destructor frees the engine and then deletes the
// folder.
class DemoGame {
 public:
  DemoGame() : platform_(Quiet()) {
    // mkdtemp replaces the XXXXXX in this array and returns a pointer into it, so root_ copies the
    // name before the array goes out of scope.
    char name[] = "/tmp/saved_games_bench.XXXXXX";
    root_ = mkdtemp(name);
    const fs::path folder = root_ / "drive_c" / "GAME";
    fs::create_directories(folder);
    fs::create_directories(root_ / "drive_c" / "WINDOWS" / "SYSTEM");
    // The four files TUMBLE.RK0 to TUMBLE.RK3 are copied from QM_DEMO_DIR into the game folder.
    for (const char* extension : {".RK0", ".RK1", ".RK2", ".RK3"}) {
      fs::copy_file(fs::path(QM_DEMO_DIR) / (std::string("TUMBLE") + extension), folder / (std::string("TUMBLE") + extension));
    }
    zorbo::EngineConfig config;
    config.program = folder / "TUMBLE";
    config.headless = true;
    engine_ = std::make_unique<zorbo::Engine>(platform_, config, common::WinRoot::AtFolder(root_));
    // Startup, reading the index, creating the heap and restarting run in this order before any
    // frame.
    zorbo::EngineStartup(*engine_);
    zorbo::ReadIndexFile(*engine_);
    zorbo::CreateResourceHeap(*engine_);
    zorbo::EngineRestart(*engine_);
    for (int i = 0; i < 60; ++i) zorbo::EngineFrame(*engine_);
    // Arrays as a game keeps them: ten of 1000 32-bit values.
    for (uint16_t variable = 90; variable < 100; ++variable) {
      zorbo::DimArray(*engine_, variable, zorbo::kArrayInt32, 0, 9, 0, 99);
    }
  }
  ~DemoGame() {
    // The engine is released before its folder is removed, so the files are deleted only after the
    // engine is gone.
    engine_.reset();
    std::error_code error;
    // The error_code overload reports a failed removal through error instead of throwing from the
    // destructor.
    fs::remove_all(root_, error);
  }
  DemoGame(const DemoGame&) = delete;
  DemoGame& operator=(const DemoGame&) = delete;

  zorbo::Engine& engine() { return *engine_; }

 private:
  static zorbo::HeadlessOptions Quiet() {
    zorbo::HeadlessOptions options;
    options.quiet = true;
    return options;
  }

  // Declared before engine_, so the platform outlives the engine that holds a reference to it.
  zorbo::HeadlessPlatform platform_;
  fs::path root_;
  std::unique_ptr<zorbo::Engine> engine_;
};

void BM_SaveDemo(benchmark::State& state) {
  DemoGame game;
  for (auto _ : state) {
    // Every iteration writes slot 1 again.
    if (!zorbo::SaveGame(game.engine(), 1, "")) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SaveDemo)->Unit(benchmark::kMillisecond);

void BM_RestoreDemo(benchmark::State& state) {
  DemoGame game;
  // One save is made before timing starts, so every iteration restores the same file.
  if (!zorbo::SaveGame(game.engine(), 1, "")) state.SkipWithError("the save failed");
  for (auto _ : state) {
    if (!zorbo::RestoreGame(game.engine(), 1, "")) state.SkipWithError("the restore failed");
  }
}
BENCHMARK(BM_RestoreDemo)->Unit(benchmark::kMillisecond);

}  // namespace
