// Fuzzes the speech file: the input is eight bytes naming a line (offset and size, little-endian)
// and the speech file; the line is played, mixed and replaced by the file's first block.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/sound_fuzz_support.h"
#include "zorbo/sound/speech_music.h"

namespace {

int32_t Word(const uint8_t* p) {
  return static_cast<int32_t>(p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 200000) return 0;
  fuzz::EngineFixture& fixture = sound_fuzz::Fixture("sound_speech_fuzz");
  fixture.WriteGameFile(".RK2", std::span<const uint8_t>(data + 8, size - 8));
  zorbo::Engine& engine = sound_fuzz::StartEngine(fixture);
  sound_fuzz::Try([&] {
    zorbo::PlaySpeechLine(engine, Word(data), Word(data + 4));
    zorbo::ProcessSoundQue(engine);
  });
  sound_fuzz::Play(engine, 3);
  sound_fuzz::Try([&] {
    zorbo::PlaySpeechLine(engine, 1, static_cast<int32_t>(size) - 9);
    zorbo::ProcessSoundQue(engine);
  });
  sound_fuzz::Play(engine, 3);
  sound_fuzz::Try([&] { zorbo::IsSpeechPlaying(engine); });
  sound_fuzz::Try([&] { zorbo::StopSoundSystem(engine); });
  return 0;
}
