// The store test fixture.
#include "tests/zorbo/store/store_fixture.h"

#include <fstream>

#include "zorbo/store/resource_table.h"
#include "zorbo/store/store.h"

namespace store_test {

// Each message is logged as "caption: text"; a set dialog_platform answers it; otherwise queued
// answers are used in order, and when the queue is empty the spec's default answer is returned.
zorbo::MessageBoxAnswer RecordingPlatform::ShowMessageBox(const zorbo::MessageBoxSpec& spec) {
  messages.push_back(spec.caption + ": " + spec.text);
  if (dialog_platform != nullptr) return dialog_platform->ShowMessageBox(spec);
  if (answers.empty()) return spec.default_answer;
  const zorbo::MessageBoxAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

// Logged like a message box; the answer is always a default-constructed result.
zorbo::ProblemDialogResult RecordingPlatform::ShowProblemDialog(const zorbo::ProblemDialogSpec& spec) {
  messages.push_back(spec.title + ": " + spec.text);
  return {};
}

// The dialog's id is logged before a set dialog_platform shows it; otherwise the widgets library
// picks the unattended result.
int RecordingPlatform::ShowDialog(widgets::DialogSpec& dialog) {
  dialogs.push_back(dialog.id);
  if (dialog_platform != nullptr) return dialog_platform->ShowDialog(dialog);
  return widgets::UnattendedResult(dialog);
}

// The help context is logged, then passed on only when a dialog_platform is set.
void RecordingPlatform::OpenHelp(std::string_view help_file, int context) {
  help_contexts.push_back(context);
  if (dialog_platform != nullptr) dialog_platform->OpenHelp(help_file, context);
}

namespace {

zorbo::EngineConfig Config(bool headless) {
  zorbo::EngineConfig config;
  config.program = "PARK1";
  config.headless = headless;
  return config;
}

}  // namespace

StoreFixture::StoreFixture(const std::string& settings_text, bool headless)
    : engine_(platform_, Config(headless), [this] {
        std::filesystem::create_directories(dir_.path() / "drive_c" / "WINDOWS" / "SYSTEM");
        std::filesystem::create_directories(dir_.path() / "drive_c" / "GAME");
        return common::WinRoot::AtFolder(dir_.path());
      }()) {
  zorbo::SettingsState& settings = engine_.settings;
  settings.ini_path = dir_.path() / "drive_c" / "WINDOWS" / "rkgames.ini";
  settings.ProjectName = "PARK1";
  settings.ProjectPrefix = "C:\\GAME\\PARK1";
  // Each data file name is the prefix plus the extension at the same index, such as
  // "C:\\GAME\\PARK1" followed by the first extension.
  for (size_t i = 0; i < settings.data_files.size(); ++i) {
    settings.data_files[i] = settings.ProjectPrefix + zorbo::kDataFileExtensions[i];
  }
  // The settings text is placed under a [PARK1] section, so a value such as
  // "CheckMemoryAccess=2\r\n" is read for this program.
  dir_.Write("drive_c/WINDOWS/rkgames.ini", "[PARK1]\r\n" + settings_text);
}

void StoreFixture::WriteGameFile(const std::string& name, const rktool::Bytes& bytes) {
  std::ofstream out(dir_.path() / "drive_c" / "GAME" / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void StoreFixture::WriteGame(const rktool::GameFiles& files) {
  // The index goes to PARK1.RK0 and the data to PARK1.RK1 in the game folder, the names the prefix
  // above leads to.
  WriteGameFile("PARK1.RK0", files.index);
  WriteGameFile("PARK1.RK1", files.data);
}

void StoreFixture::StartServices() {
  // Memory, resource tables and files are started in this order; this is enough for allocator and
  // file tests that need no game data.
  zorbo::StoreInitMemory(engine_);
  zorbo::StoreInitResourceTables(engine_);
  zorbo::StoreInitFiles(engine_);
}

void StoreFixture::Start(uint32_t heap_bytes) {
  StartServices();
  // Start also reads the index file and sets up the heap, which needs the game files to exist, so
  // WriteGame must be called first; a failed heap throws.
  zorbo::ReadIndexFile(engine_);
  if (!zorbo::InitHeap(engine_, heap_bytes)) throw std::runtime_error("no heap");
  zorbo::StoreRestartRead(engine_);
}

rktool::Bytes FilledBlock(std::string_view id, size_t size, uint8_t seed) {
  // The payload is size - 8 bytes, so size must be at least 8 or the unsigned subtraction wraps;
  // bytes count up from seed, wrapping at 256.
  rktool::Bytes payload(size - 8);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(seed + i);
  return rktool::MakeBlock(id, payload);
}

rktool::GameSource SmallGame() {
  using rktool::Directory;
  rktool::GameSource game;
  // Two rooms each hold several resource kinds, and garden's 3000-byte script is the largest block
  // in the set.
  rktool::RoomSource lobby{1, "lobby", {}};
  lobby.resources.push_back({Directory::Rooms, 1, FilledBlock("RMDA", 300, 1)});
  lobby.resources.push_back({Directory::RoomImages, 1, FilledBlock("RMIM", 500, 2)});
  lobby.resources.push_back({Directory::Scripts, 3, FilledBlock("SCRP", 40, 3)});
  lobby.resources.push_back({Directory::Sounds, 2, FilledBlock("DIGI", 1000, 4)});
  rktool::RoomSource garden{2, "garden", {}};
  garden.resources.push_back({Directory::Rooms, 2, FilledBlock("RMDA", 200, 5)});
  garden.resources.push_back({Directory::Scripts, 4, FilledBlock("SCRP", 3000, 6)});
  garden.resources.push_back({Directory::Costumes, 1, FilledBlock("AKOS", 700, 7)});
  game.rooms = {lobby, garden};
  game.objects = {{5, 1, 15, 2, 0x80000001u}};
  game.arrays = {{90, 10, 0, 1}};
  return game;
}

}  // namespace store_test
