// Actor drawing speed: one 64 x 96 character cel drawn with each cel codec, in megapixels of the
// cel per second and as a multiple of the time memcpy takes to copy the cel's rows into a screen
// in the same run (times are the thread's CPU time, as the machine may be shared);
// and the actor share of a frame in which 29 actors of 16 layers each all change their cels:
// propagation, background restore, drawing and animation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/thread_time.h"
#include "tools/costume_writer.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actor_redraw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/cel_codecs.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

constexpr int kCelWidth = 64;
constexpr int kCelHeight = 96;
constexpr size_t kCelBytes = size_t{kCelWidth} * kCelHeight;

// A character: a body of colour areas (clothes, skin, hair) with some detail, transparent around
// it.
rktool::CelPixels Character(int width, int height, int colours) {
  std::mt19937 random(2024);
  rktool::CelPixels cel{width, height, {}};
  for (int y = 0; y < height; ++y) {
    const int half = width / 2 - std::abs(y - height / 2) * width / (2 * height) - 2;
    for (int x = 0; x < width; ++x) {
      if (std::abs(x - width / 2) > half) {
        cel.pixels.push_back(0);
        continue;
      }
      int colour = 1 + ((x / 9) * 3 + (y / 14) * 5) % (colours - 1);
      if (random() % 24 == 0) colour = 1 + static_cast<int>(random() % static_cast<unsigned>(colours - 1));
      cel.pixels.push_back(static_cast<uint8_t>(colour));
    }
  }
  return cel;
}

// Seconds per copy of the cel's rows into a screen with memcpy, measured now, so that each result
// compares with the machine's state in the same run.
double MemcpySeconds() {
  std::vector<uint8_t> from(kCelBytes, 7);
  std::vector<uint8_t> to(640 * 480);
  constexpr int kRounds = 20000;
  const double start = bench::ThreadSeconds();
  for (int i = 0; i < kRounds; ++i) {
    from[static_cast<size_t>(i) % kCelBytes] = static_cast<uint8_t>(i);
    for (int row = 0; row < kCelHeight; ++row) {
      std::memcpy(to.data() + (104 + row) * 640 + 268, from.data() + row * kCelWidth, kCelWidth);
    }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return (bench::ThreadSeconds() - start) / kRounds;
}

enum Codec { kColumn, kScaled, kBitPacked, kRowRunLength };

void BM_DrawCel(benchmark::State& state) {
  const auto codec = static_cast<Codec>(state.range(0));
  const rktool::CelPixels cel = Character(kCelWidth, kCelHeight, 15);
  rktool::Bytes data;
  switch (codec) {
    case kColumn:
    case kScaled: data = rktool::EncodeColumnCel(cel, 16); break;
    case kBitPacked: data = rktool::EncodeBitPackedCel(cel); break;
    case kRowRunLength: data = rktool::EncodeRowRunLengthCel(cel, 0); break;
  }
  std::vector<uint8_t> screen(640 * 480);
  std::vector<uint8_t> masks(80 * 480);
  zorbo::CelCanvas canvas;
  canvas.pixels = screen;
  canvas.clip = {0, 0, 639, 479};
  canvas.masks = masks;
  zorbo::CelPalette palette;
  palette.size = 16;
  for (size_t i = 0; i < palette.colours.size(); ++i) palette.colours[i] = static_cast<uint8_t>(i + 32);
  zorbo::CelPlacement placement{300, 200, -kCelWidth / 2, -kCelHeight, false, 255, 255};
  if (codec == kScaled) placement.scale_x = placement.scale_y = 128;
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    zorbo::CelDrawResult result;
    switch (codec) {
      case kColumn: result = zorbo::DrawColumnCel(canvas, kCelWidth, kCelHeight, data, placement, palette); break;
      case kScaled: result = zorbo::DrawScaledColumnCel(canvas, kCelWidth, kCelHeight, data, placement, palette); break;
      case kBitPacked: result = zorbo::DrawBitPackedCel(canvas, kCelWidth, kCelHeight, data, placement, 0); break;
      case kRowRunLength: result = zorbo::DrawRowRunLengthCel(canvas, kCelWidth, kCelHeight, data, placement); break;
    }
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  const auto cels = static_cast<double>(state.iterations());
  state.counters["Mpx/s"] = cels * kCelBytes / 1e6 / seconds;
  state.counters["x_memcpy"] = seconds / cels / MemcpySeconds();
  state.counters["bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_DrawCel)->ArgName("codec")->Arg(kColumn)->Arg(kScaled)->Arg(kBitPacked)->Arg(kRowRunLength);

// A costume of 16 layers, each looping over two cels of 24 x 32 pixels placed to make a figure of
// about 48 x 96: every animation step changes every layer.
rktool::Bytes SixteenLayerCostume() {
  rktool::CostumeSource costume;
  costume.palette = {0, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54};
  const rktool::CelPixels part = Character(24, 32, 15);
  for (int layer = 0; layer < 16; ++layer) {
    for (int frame = 0; frame < 2; ++frame) {
      const int x = (layer % 2) * 24 - 24 + frame;
      const int y = -96 + (layer / 2) * 8;
      costume.cels.push_back({24, 32, x, y, 0, 0, rktool::EncodeColumnCel(part, 16)});
    }
    costume.sequences.push_back(static_cast<uint8_t>(2 * layer));
    costume.sequences.push_back(static_cast<uint8_t>(2 * layer + 1));
    costume.cues[1 * 4 + 2].layers[static_cast<size_t>(layer)] = rktool::CueLayer{2, static_cast<uint16_t>(2 * layer), 1};
  }
  return rktool::BuildCostume(costume);
}

void BM_FrameOf29Actors(benchmark::State& state) {
  zorbo::HeadlessOptions options;
  options.quiet = true;
  zorbo::HeadlessPlatform platform(options);
  zorbo::Engine engine(platform, {}, common::WinRoot::AtFolder("/nonexistent-bench-root"));
  zorbo::StoreInitMemory(engine);
  std::array<uint16_t, common::kMaximaCount> maxima{};
  maxima[zorbo::kMaxCostumes] = 2;
  maxima[zorbo::kMaxObjects] = 30;
  zorbo::CreateResourceTables(engine.store, maxima);
  zorbo::InitHeap(engine, 2 * 1024 * 1024);
  engine.script.TarskVariables.assign(zorbo::kSystemVariableCount, 0);
  zorbo::ResetVirtualScreens(engine.screens);
  zorbo::MakeZPlaneBuffer(engine.screens, 1, 480);
  // The front half of the room lies in front of actors on plane 1.
  for (int y = 300; y < 480; ++y) {
    for (int b = 0; b < 40; ++b) engine.screens.zplanes[zorbo::PlaneOffset(engine.screens, 1, b, y)] = 0xAA;
  }
  zorbo::ResetActors(engine);
  engine.room.number = 1;
  const rktool::Bytes costume = SixteenLayerCostume();
  std::memcpy(zorbo::AllocateGlob(engine, zorbo::kTypeCostume, 1, static_cast<int64_t>(costume.size())), costume.data(),
              costume.size());
  for (int32_t number = 1; number <= 29; ++number) {
    zorbo::Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    actor.room = 1;
    actor.visible = 1;
    actor.costume = 1;
    actor.ignore_boxes = 1;
    actor.x = 40 + (number % 10) * 60;
    actor.y = 150 + (number / 10) * 120;
    actor.box_zplane = static_cast<uint8_t>(number % 2);
    zorbo::StartAnimation(engine, number, 1, 2);
  }
  int64_t drawn = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double start = bench::ThreadSeconds();
    zorbo::PropagateActorRedraw(engine);
    zorbo::RestoreActorBackgrounds(engine);
    zorbo::DrawRoomActors(engine);
    seconds += bench::ThreadSeconds() - start;
    drawn += engine.actors.actors[29].drawn_bottom > 0;
  }
  if (drawn == 0) state.SkipWithError("the actors were not drawn");
  state.counters["cpu_ms"] = seconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameOf29Actors)->Unit(benchmark::kMicrosecond);

}  // namespace
