// The sound subsystem's start-up and shutdown in the shell's orders.
#include "zorbo/engine.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/sound/speech_music.h"

namespace zorbo {

namespace {

// The message printer's speech: "@t" and "@T" play lines, it waits while speech plays and stops
// it when a talk ends; the end of a line asks the printer to end its message.
void JoinMessages(Engine& engine) {
  MessageHooks& printer = engine.messages.hooks;
  printer.speak_file = [&engine](std::string_view file, int32_t, int32_t) { PlaySpeechFile(engine, file); };
  printer.speak_part = [&engine](int32_t offset, int32_t length, int32_t, int32_t) {
    PlaySpeechLine(engine, offset, length);
  };
  printer.speech_playing = [&engine] { return IsSpeechPlaying(engine); };
  printer.stop_speech = [&engine] { StopSpeechSound(engine); };
  SoundHooks& sound = engine.sound.hooks;
  sound.talk_finished = [&engine] {
    engine.messages.state = kPrinterEndRequested;
    engine.messages.timer = 0;
  };
  sound.talk_timer_zero = [&engine] { engine.messages.timer = 0; };
}

}  // namespace

bool StartSoundSystem(Engine& engine) {
  if (InitMyMixer(engine) == 0) return false;
  JoinMessages(engine);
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
