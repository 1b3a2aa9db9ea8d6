// One engine for the whole process, shared by the fuzz targets that need one: a quiet headless
// platform, a scratch machine folder whose game is C:\GAME\FUZZ (.RK0, .RK1, ...), the store's
// services and a small resource heap, all made once. Reset() before each input brings the engine
// back to that state, so that an input costs only the work of the reader under test (a fresh
// engine and platform per input spent most of the time clearing their 600 KB of pictures) and no
// input sees what an earlier one left behind.
//
//   zorbo::Engine& engine = Fixture().Reset();   // with a function-local static fixture
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_format.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"

namespace fuzz {

using Maxima = std::array<uint16_t, common::kMaximaCount>;

struct EngineFixtureOptions {
  const char* name = "engine_fuzz";  // the scratch folder is /dev/shm/<name>.XXXXXX (or in /tmp)
  uint32_t heap_bytes = 64 * 1024;   // small: every glob of an input fits, and a reset is cheap
  // Resource tables sized by these maxima; without them the tables stay empty until an index
  // read by the input creates them.
  std::optional<Maxima> maxima;
  // Files of the game folder that every input finds, by extension: ".RK0" is C:\GAME\FUZZ.RK0.
  std::map<std::string, std::vector<uint8_t>> game_files;
  // Further set-up, such as reading a fixed index file. The globs it leaves are there for every
  // input; it may leave no other memory, redirect or open file.
  std::function<void(zorbo::Engine&)> prepare;
};

class EngineFixture {
 public:
  explicit EngineFixture(const EngineFixtureOptions& options);
  ~EngineFixture();
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  // Every subsystem's state as newly made; the store as the set-up left it: files closed,
  // guarded memory other than the heap's given back, every glob gone from the heap, the index and
  // resource tables as after the set-up; the platform as new; the machine folder as the set-up
  // left it (files an input wrote are removed).
  zorbo::Engine& Reset();

  zorbo::Engine& engine() { return *engine_; }
  const std::filesystem::path& root() const { return root_; }
  // Host path of C:\GAME\FUZZ with this extension (".RK0", ...).
  std::filesystem::path GameFile(std::string_view extension) const;
  // Writes (or rewrites) a file of the game folder, such as a data file made of the input.
  void WriteGameFile(std::string_view extension, std::span<const uint8_t> bytes);

 private:
  void SetUpEngine();
  void EmptyStore();
  void NoteMachineFolder();
  void RestoreMachineFolder();

  EngineFixtureOptions options_;
  std::filesystem::path root_;
  // Every folder and file of the machine folder as the set-up made it, with its time of change.
  std::map<std::filesystem::path, std::filesystem::file_time_type> machine_files_;
  // What the set-up left in the store.
  zorbo::IndexState set_up_index_;
  std::array<zorbo::ResourceTable, zorbo::kResourceTypeCount> set_up_tables_;
  std::vector<zorbo::HeapBlock> set_up_blocks_;
  std::vector<uint8_t> set_up_heap_;
  uint32_t set_up_free_ = 0;
  bool set_up_glob_checks_ = false;
  zorbo::HeadlessPlatform platform_;
  std::unique_ptr<zorbo::Engine> engine_;
};

}  // namespace fuzz
