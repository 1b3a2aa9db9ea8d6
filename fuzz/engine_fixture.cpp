// The fuzz targets' shared engine: made once, reset before every input.
#include "fuzz/engine_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "zorbo/store/file_services.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/memory_services.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// In memory where the system offers it: a data file rewritten for every input then costs no disk
// writes.
std::filesystem::path MakeScratchFolder(const char* name) {
  std::error_code error;
  const fs::path parent = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (parent / name).string() + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  const fs::path root = pattern;
  fs::create_directories(root / "drive_c" / "GAME");
  return root;
}

zorbo::HeadlessOptions QuietOptions() {
  zorbo::HeadlessOptions options;
  options.quiet = true;  // dialogs print nothing and take their defaults
  return options;
}

// The platform as newly made, in place: the engine's reference to it stays valid.
void Renew(zorbo::HeadlessPlatform& platform) {
  std::destroy_at(&platform);
  std::construct_at(&platform, QuietOptions());
}

void WriteFile(const fs::path& path, std::span<const uint8_t> bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Copies of the states as the set-up left them. Copied back into states of the same sizes, they
// reuse the memory those states already hold.
struct EngineFixture::SetUpStates {
#define FUZZ_STATE_COPY(name) decltype(zorbo::Engine::name) name;
  FUZZ_ENGINE_STATES(FUZZ_STATE_COPY)
#undef FUZZ_STATE_COPY
};

struct EngineFixture::SetUpStore {
  zorbo::IndexState index;
  std::array<zorbo::ResourceTable, zorbo::kResourceTypeCount> tables;
  std::vector<zorbo::HeapBlock> blocks;
  std::vector<uint8_t> heap;
  uint32_t heap_free = 0;
  zorbo::LoaderState loader;
  zorbo::StoreHooks hooks;
  bool glob_checks = false;
};

EngineFixture::EngineFixture(const EngineFixtureOptions& options)
    : options_(options), root_(MakeScratchFolder(options.name)), platform_(QuietOptions()) {
  SetUpEngine();
  NoteMachineFolder();
}

EngineFixture::~EngineFixture() {
  engine_.reset();
  std::error_code error;
  fs::remove_all(root_, error);
}

void EngineFixture::SetUpEngine() {
  zorbo::EngineConfig config;
  config.headless = true;
  engine_ = std::make_unique<zorbo::Engine>(platform_, config, common::WinRoot::AtFolder(root_));
  zorbo::Engine& engine = *engine_;
  engine.settings.ProjectName = "FUZZ";
  engine.settings.ProjectPrefix = "C:\\GAME\\FUZZ";
  for (size_t i = 0; i < engine.settings.data_files.size(); ++i) {
    engine.settings.data_files[i] = engine.settings.ProjectPrefix + zorbo::kDataFileExtensions[i];
  }
  zorbo::StoreInitMemory(engine);
  zorbo::StoreInitResourceTables(engine);
  zorbo::StoreInitFiles(engine);
  if (!options_.settings_file.empty()) engine.settings.ini_path = root_ / "drive_c" / "WINDOWS" / "rkgames.ini";
  if (options_.maxima) zorbo::CreateResourceTables(engine.store, *options_.maxima);
  if (!zorbo::InitHeap(engine, options_.heap_bytes)) std::abort();
  WriteMachineFiles();
  if (options_.prepare) options_.prepare(engine);

  zorbo::StoreState& store = engine.store;
  const auto allocations = std::count_if(store.memory.records.begin(), store.memory.records.end(),
                                         [](const zorbo::AllocationRecord& record) { return record.in_use; });
  const bool redirects = std::any_of(store.redirects.begin(), store.redirects.end(),
                                     [](const zorbo::RedirectEntry& entry) { return entry.in_use; });
  if (allocations != 1 || redirects) {
    std::fprintf(stderr, "engine fixture: the set-up may leave nothing but globs in the store\n");
    std::abort();
  }
  zorbo::StoreCloseFiles(engine);
  set_up_states_ = std::make_unique<SetUpStates>();
#define FUZZ_STATE_SAVE(name) set_up_states_->name = engine.name;
  FUZZ_ENGINE_STATES(FUZZ_STATE_SAVE)
#undef FUZZ_STATE_SAVE
  set_up_store_ = std::make_unique<SetUpStore>();
  SetUpStore& saved = *set_up_store_;
  saved.index = store.index;
  saved.tables = store.types;
  saved.blocks = store.heap.blocks;
  saved.heap.assign(store.heap.base, store.heap.base + store.heap.size);
  saved.heap_free = store.heap.total_free;
  saved.loader = store.loader;
  saved.hooks = store.hooks;
  saved.glob_checks = store.memory.glob_checks;
}

zorbo::Engine& EngineFixture::Reset() {
  zorbo::Engine& engine = *engine_;
  RestoreStore();
#define FUZZ_STATE_RESTORE(name) engine.name = set_up_states_->name;
  FUZZ_ENGINE_STATES(FUZZ_STATE_RESTORE)
#undef FUZZ_STATE_RESTORE
  // The mixer owns its samples and cannot be copied; no set-up makes sounds, so every input
  // starts with a silent one.
  std::destroy_at(&engine.sound);
  std::construct_at(&engine.sound);
  Renew(platform_);
  RestoreMachineFolder();
  return engine;
}

void EngineFixture::RestoreStore() {
  zorbo::Engine& engine = *engine_;
  zorbo::StoreState& store = engine.store;
  const SetUpStore& saved = *set_up_store_;
  zorbo::StoreCloseFiles(engine);
  zorbo::ClearRedirectTable(engine);
  for (zorbo::AllocationRecord& record : store.memory.records) {
    if (record.in_use && record.user != store.heap.base) zorbo::PM_free(engine, record.user);
  }
  store.memory.glob_checks = saved.glob_checks;
  store.stream = zorbo::StreamState{};
  store.finders = {};
  store.index = saved.index;
  store.loader = saved.loader;
  store.hooks = saved.hooks;
  store.guard = false;
  store.validate_heap = -1;
  store.types = saved.tables;
  std::memcpy(store.heap.base, saved.heap.data(), saved.heap.size());
  store.heap.blocks = saved.blocks;
  store.heap.total_free = saved.heap_free;
  // The blocks' owners are the cells of the tables now in the store.
  for (zorbo::HeapBlock& block : store.heap.blocks) {
    if (block.used) block.owner = &store.types[block.tag >> 16].AddrTable[block.tag & 0xFFFF];
  }
}

void EngineFixture::NoteMachineFolder() {
  machine_files_.clear();
  std::error_code error;
  machine_files_[root_] = fs::last_write_time(root_, error);
  for (fs::recursive_directory_iterator it(root_, error), end; it != end; it.increment(error)) {
    machine_files_[it->path()] = fs::last_write_time(it->path(), error);
  }
}

// Inputs that write files (scripts can) change the time of a folder or file of the set-up, which
// is much cheaper to look at than the whole folder; only then is the folder walked and mended.
void EngineFixture::RestoreMachineFolder() {
  std::error_code error;
  bool changed = false;
  for (const auto& [path, time] : machine_files_) {
    changed = changed || fs::last_write_time(path, error) != time || error;
  }
  if (!changed) return;
  std::vector<fs::path> made;
  for (fs::recursive_directory_iterator it(root_, error), end; it != end; it.increment(error)) {
    if (machine_files_.contains(it->path())) continue;
    made.push_back(it->path());
    it.disable_recursion_pending();
  }
  for (const fs::path& path : made) fs::remove_all(path, error);
  WriteMachineFiles();
  NoteMachineFolder();
}

// The files every input finds: the game files and the settings file.
void EngineFixture::WriteMachineFiles() {
  std::error_code error;
  fs::create_directories(root_ / "drive_c" / "GAME", error);
  for (const auto& [extension, bytes] : options_.game_files) WriteGameFile(extension, bytes);
  if (options_.settings_file.empty()) return;
  fs::create_directories(root_ / "drive_c" / "WINDOWS", error);
  const auto* text = reinterpret_cast<const uint8_t*>(options_.settings_file.data());
  WriteFile(root_ / "drive_c" / "WINDOWS" / "rkgames.ini", {text, options_.settings_file.size()});
}

std::filesystem::path EngineFixture::GameFile(std::string_view extension) const {
  return root_ / "drive_c" / "GAME" / ("FUZZ" + std::string(extension));
}

void EngineFixture::WriteGameFile(std::string_view extension, std::span<const uint8_t> bytes) {
  const fs::path file = GameFile(extension);
  WriteFile(file, bytes);
  std::error_code error;
  machine_files_[file] = fs::last_write_time(file, error);
  machine_files_[file.parent_path()] = fs::last_write_time(file.parent_path(), error);
}

void MakeSmallRoomView(zorbo::ScreenState& state, int32_t rows, uint8_t front, uint8_t back) {
  zorbo::VirtualScreen& view = state.screens[zorbo::kMainScreen];
  view.height = rows;
  view.has_back_buffer = true;
  view.scrollable = true;
  view.buffer_size = rows * zorbo::kScreenWidth + zorbo::kScrollMargin;
  view.front.assign(static_cast<size_t>(view.buffer_size), front);
  view.back.assign(static_cast<size_t>(view.buffer_size), back);
}

}  // namespace fuzz
