// Fuzzes glob loading: a fixed index points into a data file made of the input; globs are loaded
// synchronously, read ahead in small steps and finished early.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "fuzz/engine_fixture.h"
#include "tools/index_writer.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace {

// Room 1's region starts at 8; scripts at 0, 16 and 64, a sound at 0 and a costume at 32 with
// its size from the file.
rktool::Bytes FixedIndex() {
  rktool::IndexContents contents;
  contents.room_names = {{1, "room"}};
  contents.maxima = {100, 0, 64, 10, 10, 0, 10, 2, 10, 2, 4, 2, 2, 2, 2, 2};
  for (size_t d = 0; d < 7; ++d) {
    contents.directories[d].assign(contents.maxima[rktool::kDirectoryMaxima[d]], rktool::DirectoryEntry{});
  }
  contents.directories[0][1] = {1, 0, -1};
  contents.directories[2][1] = {1, 0, -1};
  contents.directories[2][2] = {1, 16, 40};
  contents.directories[2][3] = {1, 64, -1};
  contents.directories[3][1] = {1, 0, -1};
  contents.directories[4][1] = {1, 32, -1};
  contents.room_offsets = {0, 8};
  contents.object_states.assign(2, 0);
  contents.object_owners.assign(2, 0);
  contents.object_rooms.assign(2, 0);
  contents.object_classes.assign(2, 0);
  return rktool::WriteIndex(contents);
}

// The index is read once; every input starts from its tables.
fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "store_load_fuzz",
                                      .game_files = {{".RK0", FixedIndex()}},
                                      .prepare = [](zorbo::Engine& engine) {
                                        zorbo::ReadIndexFile(engine);
                                        zorbo::StoreRestartRead(engine);
                                      }});
  return fixture;
}

void Try(const std::function<void()>& action) {
  try {
    action();
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EngineFixture& fixture = Fixture();
  zorbo::Engine& engine = fixture.Reset();
  fixture.WriteGameFile(".RK1", std::span<const uint8_t>(data, size));
  engine.store.loader.rate_bytes_per_ms = 3;
  const int32_t kinds[][2] = {{zorbo::kTypeScript, 2}, {zorbo::kTypeScript, 3}, {zorbo::kTypeSound, 1}, {zorbo::kTypeCostume, 1}};
  for (const auto& kind : kinds) Try([&] { zorbo::QL_QueueGlobForLoad(engine, kind[0], kind[1], kind[1]); });
  for (int step = 0; step < 8; ++step) Try([&] { zorbo::QL_ReadAheadStep(engine, 2); });
  for (const auto& kind : kinds) Try([&] { zorbo::GetGlobAddr(engine, kind[0], kind[1]); });
  Try([&] { zorbo::GetGlobAddr(engine, zorbo::kTypeScript, 1); });
  Try([&] { zorbo::GetGlobAddr(engine, zorbo::kTypeRoom, 1); });
  return 0;
}
