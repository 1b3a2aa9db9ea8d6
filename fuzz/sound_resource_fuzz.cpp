// Fuzzes sound resources: the input is a sound glob (after two bytes that choose the start
// offset and the request flags), started on two channels, mixed, queried and stopped.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/sound_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 200000) return 0;
  zorbo::Engine& engine = sound_fuzz::StartEngine(sound_fuzz::Fixture("sound_resource_fuzz"));
  const int32_t offset = data[0] * 97;
  const int32_t flags = data[1] & 7;
  sound_fuzz::Try([&] {
    uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeSound, 2, static_cast<int64_t>(size - 2));
    std::memcpy(glob, data + 2, size - 2);
    zorbo::QueueSound(engine, 2, offset, 0, flags);
    zorbo::QueueSound(engine, 2, 0, 2, flags | zorbo::kRequestRepeat);
    zorbo::ProcessSoundQue(engine);
  });
  sound_fuzz::Play(engine, 4);
  sound_fuzz::Try([&] {
    zorbo::GetSoundPosition(engine, 2);
    zorbo::GetSoundLength(engine, 2);
    zorbo::StopAllSounds(engine);
  });
  sound_fuzz::Try([&] { zorbo::StopSoundSystem(engine); });
  return 0;
}
