// The engine of the sound readers' fuzz targets: the shared fixture with the store's tables and a
// small heap, a settings file that asks for few small mixer buffers, and the sound system started
// afresh for every input.
#pragma once

#include <functional>

#include "fuzz/engine_fixture.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace sound_fuzz {

inline void Try(const std::function<void()>& action) {
  try {
    action();
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
}

inline fuzz::EngineFixture& Fixture(const char* name) {
  static fuzz::EngineFixture fixture({
      .name = name,
      .heap_bytes = 256 * 1024,
      .maxima = fuzz::Maxima{100, 0, 64, 10, 10, 0, 10, 2, 10, 2, 4, 8, 2, 2, 2, 2},
      // Small buffers, few of them, and a buffer size given outright: a quick start. The device's
      // name is the one the mixer writes back on every start, so that the file stays as it is and
      // the machine folder need not be mended after each input.
      .settings_file =
          "[FUZZ]\nMixerOutputSampleCount=8\nMusicBufferCacheElements=2\n"
          "[MyComputer]\nDMABufferGuess=-1024\nLastSoundCardName=Virtual wave device\n",
      .prepare =
          [](zorbo::Engine& engine) {
            engine.store.index.data_key = common::kDefaultDataKey;
            engine.script.TarskVariables[zorbo::kFrameJiffies] = 3;
            engine.script.TarskVariables[zorbo::kSpeechChannel] = 2;
            engine.script.TarskVariables[zorbo::kDefaultSoundChannel] = 1;
            engine.script.TarskVariables[zorbo::kSoundScaleFactor] = 2;
          },
  });
  return fixture;
}

// The engine as the fixture's set-up left it, with the sound system started (which reads the
// music file's table).
inline zorbo::Engine& StartEngine(fuzz::EngineFixture& fixture) {
  zorbo::Engine& engine = fixture.Reset();
  Try([&] { zorbo::StartSoundSystem(engine); });
  return engine;
}

// Plays for a while: the clock moves, the spooler and the mixer are fed.
inline void Play(zorbo::Engine& engine, int steps) {
  for (int i = 0; i < steps; ++i) {
    engine.platform.SleepMs(50);
    Try([&] { zorbo::ServiceSpooling(engine, 5); });
    Try([&] { zorbo::ServiceOutput(engine); });
  }
}

}  // namespace sound_fuzz
