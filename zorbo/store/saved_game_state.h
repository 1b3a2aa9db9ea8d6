// The plain state of saved games: the save or restore a script asked for, which the next engine
// frame carries out, and the flag by which a finished save or restore asks that frame to redraw
// everything.
#pragma once

#include <cstdint>
#include <string>

namespace zorbo {

enum class SaveRequestKind : int32_t { None = 0, Save = 1, Restore = 2 };

// Outcomes left in variable 8 (kSaveLoadResult).
inline constexpr int32_t kSaved = 201;
inline constexpr int32_t kSaveFailed = 202;
inline constexpr int32_t kRestored = 203;
inline constexpr int32_t kRestoreFailed = 204;

struct SaveRequest {
  SaveRequestKind kind = SaveRequestKind::None;
  int32_t number = 0;
  std::string name;  // a plain file name from the script, or empty for the numbered file
};

struct SavedGameState {
  SaveRequest request;
  bool post_load = false;  // a save or restore finished; the frame redraws everything
};

}  // namespace zorbo
