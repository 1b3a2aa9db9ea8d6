// An engine on the headless platform with a game of sounds, speech lines and music tracks, the
// mixer started as at start-up, and the virtual sound card's recording to listen to.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tools/sound_writer.h"
#include "zorbo/engine.h"

namespace sound_test {

struct SoundGame {
  std::map<int32_t, rktool::Bytes> sounds;  // sound number -> its sound block
  std::vector<rktool::Bytes> speech;         // the samples of each spoken line
  std::vector<rktool::MusicTrackSource> music;
  std::string settings = "[PARK1]\nRampUpSampleCount=0\n";
  std::string events;
  std::string answers;      // the headless answers file
  std::string boot_script;  // global script 1, assembly; when set the engine is left unstarted for RunGame
};

class SoundFixture {
 public:
  explicit SoundFixture(const SoundGame& game);

  zorbo::Engine& engine() { return fixture_.engine(); }
  zorbo::HeadlessPlatform& platform() { return fixture_.platform(); }
  const test_support::EngineFixture& base() const { return fixture_; }
  std::filesystem::path game_file(const std::string& name) const { return fixture_.game_folder() / name; }
  int32_t& G(int32_t n) { return engine().script.TarskVariables.at(static_cast<size_t>(n)); }
  const std::vector<rktool::SpeechLine>& speech_lines() const { return speech_lines_; }

  // Lets the virtual clock run for ms milliseconds, the main loop's idle work done every 10 ms.
  void Run(int64_t ms);
  // Runs until the channel is free (at most limit_ms); false when it never was.
  bool RunUntilFree(int32_t channel, int64_t limit_ms = 60000);
  // The recording from its first byte that is not silence on.
  std::vector<uint8_t> HeardFromFirstSound();

 private:
  test_support::EngineFixture fixture_;
  std::vector<rktool::SpeechLine> speech_lines_;
};

// size samples of a deterministic pattern that covers the whole byte range, none of them 128.
rktool::Bytes Pattern(size_t size, uint32_t seed);
// A DIGI sound of the pattern.
rktool::Bytes DigiSound(size_t size, uint32_t seed, uint8_t priority = 50);

}  // namespace sound_test
