// Fuzzes the music file: the input is the file, whose table is read and whose first tracks are
// started on two channels and streamed for a while.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/sound_fuzz_support.h"
#include "zorbo/sound/speech_music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400000) return 0;
  fuzz::EngineFixture& fixture = sound_fuzz::Fixture("sound_music_fuzz");
  fixture.WriteGameFile(".RK4", std::span<const uint8_t>(data, size));
  zorbo::Engine& engine = sound_fuzz::StartEngine(fixture);
  const std::vector<zorbo::MusicTrack> table = engine.sound.music_table;
  for (size_t i = 0; i < table.size() && i < 2; ++i) {
    sound_fuzz::Try([&] {
      zorbo::QueueSound(engine, table[i].number, 0, static_cast<int32_t>(3 - i), 0);
      zorbo::ProcessSoundQue(engine);
    });
  }
  sound_fuzz::Play(engine, 6);
  sound_fuzz::Try([&] { zorbo::FillSpoolBuffers(engine); });
  sound_fuzz::Play(engine, 2);
  sound_fuzz::Try([&] { zorbo::StopSoundSystem(engine); });
  return 0;
}
