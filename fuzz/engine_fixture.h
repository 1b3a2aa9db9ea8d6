// One engine for the whole process, shared by the fuzz targets that need one: a quiet headless
// platform, a scratch machine folder whose game is C:\GAME\FUZZ (.RK0, .RK1, ...), the store's
// services and a small resource heap, made once with whatever further set-up the target asks for.
// Reset() before each input brings the engine back to the state the set-up left, so that an
// input costs only the work of the reader under test (a fresh engine and platform per input spent
// most of the time clearing their 600 KB of pictures) and no input sees what an earlier one left.
//
//   fuzz::EngineFixture& Fixture() {
//     static fuzz::EngineFixture fixture({.name = "my_fuzz", .maxima = ...});
//     return fixture;
//   }
//   ... zorbo::Engine& engine = Fixture().Reset();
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

// Every state of the engine but the settings (made by the fixture and left alone) and the store
// (which keeps its heap and is restored on its own) and the sound (renewed silent). A state added
// to the engine belongs here.
#define FUZZ_ENGINE_STATES(X) \
  X(errors)                   \
  X(input)                    \
  X(shell)                    \
  X(cursors)                  \
  X(script)                   \
  X(video)                    \
  X(palette)                  \
  X(screens)                  \
  X(room)                     \
  X(camera)                   \
  X(objects)                  \
  X(verbs)                    \
  X(aux_frames)               \
  X(text)                     \
  X(messages)                 \
  X(saved_games)              \
  X(print)                    \
  X(actors)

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
  // The text of the settings file (C:\WINDOWS\rkgames.ini) the engine reads; none when empty.
  std::string settings_file;
  // Further set-up, such as reading a fixed index file or making screens and globs: every input
  // starts from what it leaves. It may leave no memory outside the heap, redirect or open file.
  std::function<void(zorbo::Engine&)> prepare;
};

class EngineFixture {
 public:
  explicit EngineFixture(const EngineFixtureOptions& options);
  ~EngineFixture();
  EngineFixture(const EngineFixture&) = delete;
  EngineFixture& operator=(const EngineFixture&) = delete;

  // The engine as the set-up left it: every state copied back, and the store with its files
  // closed, guarded memory other than the heap's given back, the heap's globs, the index and the
  // resource tables as they were; the platform as new; the machine folder as the set-up left it
  // (files an input wrote are removed).
  zorbo::Engine& Reset();

  zorbo::Engine& engine() { return *engine_; }
  const std::filesystem::path& root() const { return root_; }
  // Host path of C:\GAME\FUZZ with this extension (".RK0", ...).
  std::filesystem::path GameFile(std::string_view extension) const;
  // Writes (or rewrites) a file of the game folder, such as a data file made of the input.
  void WriteGameFile(std::string_view extension, std::span<const uint8_t> bytes);

 private:
  struct SetUpStates;
  struct SetUpStore;

  void SetUpEngine();
  void WriteMachineFiles();
  void RestoreStore();
  void NoteMachineFolder();
  void RestoreMachineFolder();

  EngineFixtureOptions options_;
  std::filesystem::path root_;
  // Every folder and file of the machine folder as the set-up made it, with its time of change.
  std::map<std::filesystem::path, std::filesystem::file_time_type> machine_files_;
  zorbo::HeadlessPlatform platform_;
  std::unique_ptr<zorbo::Engine> engine_;
  std::unique_ptr<SetUpStates> set_up_states_;
  std::unique_ptr<SetUpStore> set_up_store_;
};

// Makes only the room view, rows high, with a back buffer, its buffers filled with the given
// values: the other screens' large buffers would slow every input down.
void MakeSmallRoomView(zorbo::ScreenState& state, int32_t rows, uint8_t front, uint8_t back);

}  // namespace fuzz
