// Fuzzes wiz images from hostile image globs: the AWIZ block's children (WIZH, RGBS, RMAP, WIZD)
// found and checked, the rows decoded over the room view at a position partly off every edge with
// the palette, remap, back- and front-buffer flags, then a box of the screen captured into a new
// image and drawn back. A fatal error is an expected end. Printing decodes the same rows into a
// buffer of its own and then makes a PDF page, which would slow every run down, so it is left out.
//
// Input: the flags, the x and y bytes of the position, then the image glob (an AWIZ block).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/engine_fixture.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/wiz_images.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"

namespace {

constexpr uint32_t kHeapBytes = 256 * 1024;
constexpr int32_t kViewRows = 48;
constexpr int32_t kDrawn = 1;
constexpr int32_t kCaptured = 2;

fuzz::Maxima SmallMaxima() {
  fuzz::Maxima maxima{};
  maxima.fill(4);
  return maxima;
}

void MakePalette(zorbo::PaletteState& palette) {
  palette = zorbo::PaletteState{};
  for (size_t i = 0; i < palette.current.size(); ++i) {
    palette.current[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i)};
  }
}

fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "display_wiz_fuzz",
                                      .heap_bytes = kHeapBytes,
                                      .maxima = SmallMaxima(),
                                      .prepare = [](zorbo::Engine& engine) {
                                        engine.store.index.maxima = SmallMaxima();
                                        fuzz::MakeSmallRoomView(engine.screens, kViewRows, 3, 5);
                                        MakePalette(engine.palette);
                                      }});
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size - 3 > kHeapBytes / 2) return 0;
  const int32_t flags = data[0] & ~zorbo::kWizPrint;
  // Positions from well left of or above the view to past its right or bottom edge.
  const int32_t x = (data[1] - 64) * 6;
  const int32_t y = static_cast<int32_t>(data[2]) - 96;
  const size_t glob_size = size - 3;

  if (glob_size == 0) return 0;
  zorbo::Engine& engine = Fixture().Reset();
  try {
    uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeImages, kDrawn, static_cast<int64_t>(glob_size));
    std::memcpy(glob, data + 3, glob_size);
    zorbo::DrawWizImage(engine, zorbo::kTypeImages, kDrawn, x, y, flags);
    // A box around where the image went, corners given in either order.
    zorbo::CaptureWizImage(engine, kCaptured, x + 40, y + 30, x, y);
    zorbo::DrawWizImage(engine, zorbo::kTypeImages, kCaptured, x / 2, y / 2, flags & zorbo::kWizFrontOnly);
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
