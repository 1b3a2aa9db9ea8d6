// An engine for the sound readers' fuzz targets: a quiet headless platform with its virtual
// sound card, a machine folder made once per process (C:\GAME\FUZZ.*), the store's tables and a
// small heap, and the mixer started with few small buffers.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace sound_fuzz {

inline const std::filesystem::path& Root(const char* name) {
  static const std::filesystem::path root = [name] {
    std::string pattern = std::string("/tmp/") + name + ".XXXXXX";
    const std::filesystem::path made = mkdtemp(pattern.data());
    std::filesystem::create_directories(made / "drive_c" / "GAME");
    std::filesystem::create_directories(made / "drive_c" / "WINDOWS");
    // Small buffers, few of them, and a buffer size given outright: quick engines.
    std::ofstream(made / "drive_c" / "WINDOWS" / "rkgames.ini")
        << "[FUZZ]\nMixerOutputSampleCount=8\nMusicBufferCacheElements=2\n[MyComputer]\nDMABufferGuess=-1024\n";
    return made;
  }();
  return root;
}

inline void WriteGameFile(const std::filesystem::path& root, const char* name, const uint8_t* data, size_t size) {
  std::ofstream(root / "drive_c" / "GAME" / name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline void Try(const std::function<void()>& action) {
  try {
    action();
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
}

inline std::unique_ptr<zorbo::Engine> MakeEngine(zorbo::Platform& platform, const std::filesystem::path& root) {
  zorbo::EngineConfig config;
  config.headless = true;
  auto engine = std::make_unique<zorbo::Engine>(platform, config, common::WinRoot::AtFolder(root));
  engine->settings.ini_path = root / "drive_c" / "WINDOWS" / "rkgames.ini";
  engine->settings.ProjectName = "FUZZ";
  engine->settings.ProjectPrefix = "C:\\GAME\\FUZZ";
  for (size_t i = 0; i < engine->settings.data_files.size(); ++i) {
    engine->settings.data_files[i] = engine->settings.ProjectPrefix + zorbo::kDataFileExtensions[i];
  }
  zorbo::StoreInitMemory(*engine);
  zorbo::StoreInitResourceTables(*engine);
  zorbo::StoreInitFiles(*engine);
  std::array<uint16_t, common::kMaximaCount> maxima = {100, 0, 64, 10, 10, 0, 10, 2, 10, 2, 4, 8, 2, 2, 2, 2};
  zorbo::CreateResourceTables(engine->store, maxima);
  zorbo::InitHeap(*engine, 256 * 1024);
  engine->store.index.data_key = common::kDefaultDataKey;
  engine->script.TarskVariables[zorbo::kFrameJiffies] = 3;
  engine->script.TarskVariables[zorbo::kSpeechChannel] = 2;
  engine->script.TarskVariables[zorbo::kDefaultSoundChannel] = 1;
  engine->script.TarskVariables[zorbo::kSoundScaleFactor] = 2;
  zorbo::StartSoundSystem(*engine);
  return engine;
}

// Plays for a while: the clock moves, the spooler and the mixer are fed.
inline void Play(zorbo::Engine& engine, zorbo::HeadlessPlatform& platform, int steps) {
  for (int i = 0; i < steps; ++i) {
    platform.SleepMs(50);
    Try([&] { zorbo::ServiceSpooling(engine, 5); });
    Try([&] { zorbo::ServiceOutput(engine); });
  }
}

}  // namespace sound_fuzz
