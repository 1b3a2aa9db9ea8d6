// The objects' speed: the object under a point in a room of 200 objects (microseconds per query),
// and one frame's drawing of 50 queued 32 x 32 object images over the room view, as a multiple of
// the time memcpy takes for a whole 640 x 480 screen in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/thread_time.h"
#include "tools/object_writer.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

// Object positions and sizes are kept in 8-pixel units, so one side is 32 / 8 = 4 units.
constexpr int32_t kObjectSide = 32;

// Object art: runs of a colour with small steps and some noise, as drawn objects have.
rktool::IndexedPicture ObjectArt(std::mt19937& random) {
  // The pixels are stored row by row, 32 × 32 = 1024 bytes.
  rktool::IndexedPicture picture{kObjectSide, kObjectSide, std::vector<uint8_t>(kObjectSide * kObjectSide)};
  int colour = static_cast<int>(random() % 200);
  for (uint8_t& pixel : picture.pixels) {
    // About one pixel in eight starts a new colour from 0 to 249; the first colour is from 0 to
    // 199.
    if (random() % 8 == 0) colour = static_cast<int>(random() % 250);
    pixel = static_cast<uint8_t>(colour);
  }
  return picture;
}

// An engine whose current room 1 holds count objects spread over the view, each with a state 1
// image, and a room view of 640 x 480.
class ObjectRoom {
 public:
  // platform_ is declared before engine_, so it is built first and the engine gets a platform that
  // already exists.
  explicit ObjectRoom(int32_t count) : engine_(platform_, {}, common::WinRoot::AtFolder("/nonexistent-bench-root")) {
    zorbo::StoreInitMemory(engine_);
    zorbo::IndexState& index = engine_.store.index;
    // Every maximum is 4, except the two object maxima, which are count + 1 so that numbers 1 to
    // count are valid and slot 0 is unused.
    index.maxima.fill(4);
    index.maxima[zorbo::kMaxRoomObjects] = static_cast<uint16_t>(count + 1);
    index.maxima[zorbo::kMaxObjects] = static_cast<uint16_t>(count + 1);
    zorbo::CreateResourceTables(engine_.store, index.maxima);
    // The master lists put each object in state 1, in room 1, owned by the room and with class 0,
    // which matches the one state 1 image each object gets.
    index.MasterObjectStateList.assign(static_cast<size_t>(count + 1), 1);
    index.MasterObjectOwnerList.assign(static_cast<size_t>(count + 1), zorbo::kOwnerInRoom);
    index.MasterObjectRoomList.assign(static_cast<size_t>(count + 1), 1);
    index.MasterObjectClassList.assign(static_cast<size_t>(count + 1), 0);
    zorbo::InitHeap(engine_, 4 * 1024 * 1024);
    zorbo::ResetObjects(engine_);
    zorbo::ResetVirtualScreens(engine_.screens);
    zorbo::MakeZPlaneBuffer(engine_.screens, 0, 480);

    std::mt19937 random(12);
    // The room block starts with an empty body; each image offset is taken from the block's start,
    // header included.
    rktool::Bytes room = rktool::MakeBlock("RMDA", {});
    std::vector<int32_t> offsets;
    for (int32_t i = 1; i <= count; ++i) {
      offsets.push_back(static_cast<int32_t>(room.size()));
      rktool::ObjectImageSpec image{.number = i, .width = kObjectSide, .height = kObjectSide, .states = {{1, ObjectArt(random)}}};
      rktool::Append(room, rktool::BuildObjectImage(image));
      zorbo::RoomObject& entry = engine_.objects.Objects[static_cast<size_t>(i)];
      entry.number = i;
      // x is 0 to 75 units and y 0 to 55, so an image of 4 units ends by pixel 632 of 640 across
      // and pixel 472 of 480 down.
      entry.x = static_cast<int32_t>(random() % (80 - kObjectSide / 8));
      entry.y = static_cast<int32_t>(random() % (60 - kObjectSide / 8));
      entry.width = kObjectSide / 8;
      entry.height = kObjectSide / 8;
      entry.state = 1;
    }
    // Once every image is appended, bytes 4 to 7 of the block receive its total size, most
    // significant byte first: a size of 0x00012345 is written as 00 01 23 45.
    for (int i = 0; i < 4; ++i) room[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(room.size() >> (24 - 8 * i));
    uint8_t* glob = zorbo::AllocateGlob(engine_, zorbo::kTypeRoom, 1, static_cast<int64_t>(room.size()));
    std::memcpy(glob, room.data(), room.size());
    // The offsets are written only after the glob holds the finished block.
    for (int32_t i = 1; i <= count; ++i) engine_.objects.Objects[static_cast<size_t>(i)].image_offset = offsets[static_cast<size_t>(i - 1)];
    engine_.room.number = 1;
    engine_.room.object_count = count;
  }

  zorbo::Engine& engine() { return engine_; }

 private:
  // Static, so the default member initializer of platform_ can call it before the engine is
  // constructed.
  static zorbo::HeadlessOptions Quiet() {
    zorbo::HeadlessOptions options;
    options.quiet = true;
    return options;
  }

  zorbo::HeadlessPlatform platform_{Quiet()};
  zorbo::Engine engine_;
};

// The 1000 random points are made before timing, and the queries cycle through them, so the cost
// of the generator stays out of the time.
void BM_ObjectAtPoint200(benchmark::State& state) {
  ObjectRoom room(200);
  zorbo::Engine& engine = room.engine();
  std::mt19937 random(3);
  std::vector<std::pair<int32_t, int32_t>> points(1000);
  for (auto& [x, y] : points) {
    x = static_cast<int32_t>(random() % 640);
    y = static_cast<int32_t>(random() % 480);
  }
  size_t next = 0;
  for (auto _ : state) {
    // next++ % 1000 wraps the index back to the first point after the last one.
    const auto& [x, y] = points[next++ % points.size()];
    benchmark::DoNotOptimize(zorbo::ObjectAtPoint(engine, x, y));
  }
}
BENCHMARK(BM_ObjectAtPoint200)->Unit(benchmark::kMicrosecond);

void BM_DrawQueued50Objects(benchmark::State& state) {
  ObjectRoom room(50);
  zorbo::Engine& engine = room.engine();
  double seconds = 0;
  for (auto _ : state) {
    // All 50 objects are queued again in every iteration, before the timer starts, so only
    // DrawQueuedItems is timed.
    for (int32_t i = 1; i <= 50; ++i) zorbo::QueueObjectForDrawing(engine.objects, i);
    const double start = bench::ThreadSeconds();
    zorbo::DrawQueuedItems(engine);
    benchmark::ClobberMemory();
    seconds += bench::ThreadSeconds() - start;
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["us/frame"] = seconds / frames * 1e6;
  // The memcpy baseline is measured once, after the runs, in the same process.
  state.counters["x_memcpy"] = seconds / frames / bench::ScreenMemcpySeconds();
}
BENCHMARK(BM_DrawQueued50Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
