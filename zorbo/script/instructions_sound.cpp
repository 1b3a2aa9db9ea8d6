// Instructions that start, stop and ask about sounds, and the size of resources.
//
// sound-running pushes what the sound queue answers: the sound's number (or what occupies the
// channel, for 10000 + k) while it plays or waits, 0 when not; scripts that test it for non-zero
// see the same as with 1 or 0.
#include "zorbo/engine.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace op {

void StartSoundOp(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  SoundState& sound = engine.sound;
  SoundRequest& request = sound.request;
  switch (sub) {
    case 232:
      request = SoundRequest{zorbo::Pop(engine), 0, engine.script.TarskVariables[kDefaultSoundChannel], 0};
      return;
    case 230: request.channel = zorbo::Pop(engine); return;
    case 231: request.offset = zorbo::Pop(engine); return;
    case 224: sound.request_rate = zorbo::Pop(engine); return;
    case 9: request.flags |= kRequestSoftStart; return;
    case 164: request.flags |= kRequestRepeat; return;
    case 245: request.flags |= kRequestLoop; return;
    case 255:
      zorbo::StartSound(engine, request.sound, request.offset, request.channel, request.flags);
      request.flags = 0;
      return;
    default: return;
  }
}

void StopSoundOp(Engine& engine) { zorbo::StopSound(engine, zorbo::Pop(engine)); }

void StartSoundSimple(Engine& engine) { zorbo::StartSound(engine, zorbo::Pop(engine), 0, 0, 0); }

void StopAllSoundsOp(Engine& engine) { zorbo::StopAllSounds(engine); }

void SoundRunning(Engine& engine) {
  const int32_t n = zorbo::Pop(engine);
  Push(engine, n == 0 ? 0 : IsSoundRunning(engine, n));
}

void SoundPosition(Engine& engine) { Push(engine, GetSoundPosition(engine, zorbo::Pop(engine))); }

void SoundCommand(Engine& engine) {
  if (FetchByte(engine) == 224) SetNextSoundFrequency(engine, zorbo::Pop(engine));
}

void GetResourceSize(Engine& engine) {
  const int32_t number = zorbo::Pop(engine);
  const uint8_t sub = FetchByte(engine);
  constexpr int32_t kSoundHeader = 40;
  switch (sub) {
    case 13:
      if (GetRawGlobAddr(engine, kTypeSound, number) != nullptr) {
        Push(engine, GetSoundLength(engine, number));
      } else {
        Push(engine, static_cast<int32_t>(GetGlobSize(engine, kTypeSound, number) - kSoundHeader));
      }
      return;
    case 14:
      Push(engine, static_cast<int32_t>(GetGlobSize(engine, kTypeRoom, number) + GetGlobSize(engine, kTypeRoomImage, number)));
      return;
    case 15: Push(engine, static_cast<int32_t>(GetGlobSize(engine, kTypeImages, number))); return;
    case 16: Push(engine, static_cast<int32_t>(GetGlobSize(engine, kTypeCostume, number))); return;
    case 17: Push(engine, static_cast<int32_t>(GetGlobSize(engine, kTypeScript, number))); return;
    default: return;
  }
}

}  // namespace op
}  // namespace zorbo
