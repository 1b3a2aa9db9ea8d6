// The sound subsystem's start-up and shutdown in the shell's orders.
#include "zorbo/engine.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/sound/speech_music.h"

namespace zorbo {

bool StartSoundSystem(Engine& engine) {
  if (InitMyMixer(engine) == 0) return false;
  StoreHooks& hooks = engine.store.hooks;
  hooks.feed_mixer = [&engine] { MixBeforeBlocking(engine); };
  hooks.sound_in_use = [&engine](int32_t type, int32_t number) { return SoundGlobInUse(engine, type, number); };
  engine.errors.dump_on_shift = [&engine] { DumpMixerState(engine); };
  LoadMusicTable(engine);
  return true;
}

void StopSoundSystem(Engine& engine) {
  CloseMixer(engine);
  CloseSpeechAndMusic(engine);
  engine.store.hooks.feed_mixer = nullptr;
  engine.errors.dump_on_shift = nullptr;
}

}  // namespace zorbo
