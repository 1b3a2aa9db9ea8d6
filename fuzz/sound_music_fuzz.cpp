// Fuzzes the music file: the input is the file, whose table is read and whose first tracks are
// started on two channels and streamed for a while.
#include <cstddef>
#include <cstdint>

#include "fuzz/sound_fuzz_support.h"
#include "zorbo/sound/speech_music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400000) return 0;
  const std::filesystem::path& root = sound_fuzz::Root("sound_music_fuzz");
  sound_fuzz::WriteGameFile(root, "FUZZ.RK4", data, size);
  zorbo::HeadlessPlatform platform({.quiet = true});
  auto engine = sound_fuzz::MakeEngine(platform, root);
  const std::vector<zorbo::MusicTrack> table = engine->sound.music_table;
  for (size_t i = 0; i < table.size() && i < 2; ++i) {
    sound_fuzz::Try([&] {
      zorbo::QueueSound(*engine, table[i].number, 0, static_cast<int32_t>(3 - i), 0);
      zorbo::ProcessSoundQue(*engine);
    });
  }
  sound_fuzz::Play(*engine, platform, 6);
  sound_fuzz::Try([&] { zorbo::FillSpoolBuffers(*engine); });
  sound_fuzz::Play(*engine, platform, 2);
  sound_fuzz::Try([&] { zorbo::StopSoundSystem(*engine); });
  return 0;
}
