// Fuzzes aux frame blocks: an AUXD block read whole, its rows painted at positions inside the room
// view and across each of its edges. A fatal error is an expected end for damaged frames.
//
// Input: the AUXD block, header included.
#include <cstddef>
#include <cstdint>
#include <span>

#include "zorbo/actors/aux_frames.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/shell/errors.h"

namespace {

zorbo::ScreenState& View() {
  static zorbo::ScreenState* state = [] {
    auto* made = new zorbo::ScreenState;
    zorbo::ResetVirtualScreens(*made);
    return made;
  }();
  return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kPositions[][2] = {{100, 100}, {-30, 5}, {620, 470}, {300, -40}};
  try {
    const zorbo::AuxFrame frame = zorbo::ReadAuxFrame(std::span<const uint8_t>(data, size), 1);
    for (const auto& position : kPositions) {
      zorbo::PaintAuxRows(View(), frame, position[0] + frame.x_offset, position[1] + frame.y_offset, 1);
    }
  } catch (const zorbo::FatalError&) {
  }
  return 0;
}
