// The wave-output device on SDL's audio: SDL pulls bytes through a callback on its own thread,
// and the callback plays our own queue of buffers, reading each buffer only when it reaches it.
// So a buffer rewritten in place before that (under HoldWhile, which holds the callback off) is
// what is heard. Only this file and its source include SDL's audio.
#pragma once

#include <memory>

#include "zorbo/platform/wave_device.h"

namespace zorbo {

// The device of SDL's default audio output, or null when SDL finds no audio output at all.
std::unique_ptr<WaveDevice> MakeSdlWaveDevice();

}  // namespace zorbo
