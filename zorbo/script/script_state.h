// The plain state of the script machine: global and bit variables.
#pragma once

#include <cstdint>
#include <vector>

namespace zorbo {

// System variables: global variables whose numbers have a fixed meaning to the engine.
enum SystemVariable : int32_t {
  kDebugLevel = 1,
  kFrameJiffies = 2,
  kOverrideHit = 3,
  kSaveLoadResult = 8,
  kMouseRoomX = 13,
  kMouseRoomY = 14,
  kMouseScreenX = 15,
  kMouseScreenY = 16,
  kLeftButtonHeld = 17,
  kRightButtonHeld = 18,
  kCameraX = 24,
  kPlayerInputScript = 33,
  kSentenceScript = 34,
  kQuitScript = 40,
  kOptionsScript = 41,
  kPauseKey = 43,
  kOverrideKey = 44,
  kMessageSkipKey = 45,
  kMessageState = 46,
  kJiffiesPerCharacter = 48,
  kVideoClearTest = 57,
  kVideoSpeed = 58,
  kTimer1Jiffies = 60,
  kTimer2Jiffies = 61,
  kTimer3Jiffies = 62,
};

// The fixed-meaning variables come first; a game's index may ask for more but never fewer.
inline constexpr int32_t kSystemVariableCount = 77;

struct ScriptState {
  std::vector<int32_t> TarskVariables = std::vector<int32_t>(kSystemVariableCount, 0);
  std::vector<uint8_t> BitVariables;
};

}  // namespace zorbo
