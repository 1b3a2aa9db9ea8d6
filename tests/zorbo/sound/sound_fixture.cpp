// The sound tests' engine.
#include "tests/zorbo/sound/sound_fixture.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "common/data_format.h"
#include "tools/game_writer.h"
#include "tools/script_asm.h"
#include "zorbo/platform/scripted_input.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/store/store.h"

namespace sound_test {
namespace {

// Creates or truncates the file and writes every byte to it.
void WriteBytes(const std::filesystem::path& file, const rktool::Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fixture writes the game files itself; settings, events and answers come from the SoundGame.
test_support::EngineFixtureOptions Options(const SoundGame& game) {
  test_support::EngineFixtureOptions options;
  options.write_game = false;
  options.settings = game.settings;
  options.headless.events = zorbo::ParseEvents(game.events, "events");
  options.headless.answers = zorbo::ParseAnswers(game.answers, "answers");
  return options;
}

}  // namespace

// Gives deterministic bytes for a seed: the seed is scrambled into a start value, and a linear
// congruential step yields bits 16..23 for each byte. 128 is turned into 129, so no byte equals
// the 128 used for silence, which HeardFromFirstSound and the mix checks rely on.
rktool::Bytes Pattern(size_t size, uint32_t seed) {
  rktool::Bytes bytes(size);
  uint32_t x = seed * 2654435761u + 1;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
    if (b == 128) b = 129;
  }
  return bytes;
}

// Wraps the Pattern bytes in a DIGI block with the given priority at kSoundRate.
rktool::Bytes DigiSound(size_t size, uint32_t seed, uint8_t priority) {
  return rktool::MakeSoundBlock("DIGI", priority, rktool::kSoundRate, Pattern(size, seed));
}

// One room, number 1, holds every sound and the optional boot script as script 1, with room for 20
// sounds. The constructor writes .RK0, .RK1, the .RK2 speech file built with the default data key,
// and .RK4 plus separate music files when music is given.
SoundFixture::SoundFixture(const SoundGame& game) : fixture_(Options(game)) {
  rktool::GameSource source;
  rktool::RoomSource room{1, "PARK", {}};
  for (const auto& [number, block] : game.sounds) {
    room.resources.push_back(rktool::ResourceSource{rktool::Directory::Sounds, number, block});
  }
  if (!game.boot_script.empty()) {
    room.resources.push_back(
        rktool::ResourceSource{rktool::Directory::Scripts, 1, rktool::AssembleScript(game.boot_script, "boot")});
  }
  source.rooms.push_back(room);
  source.maxima[zorbo::kMaxSounds] = 20;
  const rktool::GameFiles files = rktool::BuildGameFiles(source);
  const std::filesystem::path prefix = fixture_.game_folder() / "PARK1";
  WriteBytes(prefix.string() + ".RK0", files.index);
  WriteBytes(prefix.string() + ".RK1", files.data);
  const rktool::SpeechFile speech = rktool::MakeSpeechFile(game.speech, common::kDefaultDataKey);
  speech_lines_ = speech.lines;
  WriteBytes(prefix.string() + ".RK2", speech.bytes);
  if (!game.music.empty()) {
    const rktool::MusicFiles music = rktool::MakeMusicFiles(game.music);
    WriteBytes(prefix.string() + ".RK4", music.music);
    for (const auto& [name, bytes] : music.separate) WriteBytes(fixture_.game_folder() / name, bytes);
  }
  zorbo::Engine& e = engine();
  // With a boot script the engine is left unstarted, so the test starts the game itself. Otherwise
  // start-up, the index, the heap, the script reset, the restart read and the game variables run
  // in that order, and frames get 3 jiffies.
  if (!game.boot_script.empty()) return;
  if (!zorbo::EngineStartup(e)) throw std::runtime_error("start-up failed: " + fixture_.dialog_log());
  zorbo::ReadIndexFile(e);
  if (!zorbo::CreateResourceHeap(e)) throw std::runtime_error("no heap");
  zorbo::ResetScriptEngine(e);
  zorbo::StoreRestartRead(e);
  zorbo::SetGameVariables(e);
  G(zorbo::kFrameJiffies) = 3;
}

// Moves virtual time in 10 ms steps, servicing spooling and output after each step. Any ms from 1
// to 10 runs one step.
void SoundFixture::Run(int64_t ms) {
  for (int64_t t = 0; t < ms; t += 10) {
    platform().SleepMs(10);
    zorbo::ServiceSpooling(engine(), 5);
    zorbo::ServiceOutput(engine());
  }
}

// Checks the channel's play slot before each 10 ms step and returns false once the limit has
// passed without it being cleared.
bool SoundFixture::RunUntilFree(int32_t channel, int64_t limit_ms) {
  for (int64_t t = 0; t < limit_ms; t += 10) {
    if (engine().sound.PlaySounds[static_cast<size_t>(channel)].sound == 0) return true;
    Run(10);
  }
  return false;
}

// Skips the leading 128 bytes of silence. Pattern never yields 128, so for pattern sounds the
// result begins at the first sound's first byte.
std::vector<uint8_t> SoundFixture::HeardFromFirstSound() {
  const std::vector<uint8_t>& all = platform().AudioRecording();
  const auto first = std::find_if(all.begin(), all.end(), [](uint8_t b) { return b != 128; });
  return {first, all.end()};
}

}  // namespace sound_test
