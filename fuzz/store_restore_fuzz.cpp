// Fuzzes the restore of saved games on the demo game, started once and played into a room. The
// first byte picks what the rest is: 0, a whole save file; anything else, edits to a save of the
// running game, which reach the checks behind the headers far more often: groups of four bytes,
// each a 24-bit little-endian offset and the byte to put there, except that a group beginning with
// 0xFF cuts the file to the 24-bit length after it and ends the edits. The save holds an image
// captured from the screen too. A file is either restored or refused; a fatal error or a crash is
// a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "zorbo/display/wiz_images.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/shell_state.h"
#include "zorbo/store/saved_games.h"
#include "zorbo/store/store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFramesToPlay = 60;

struct Game {
  std::unique_ptr<zorbo::HeadlessPlatform> platform;
  std::unique_ptr<zorbo::Engine> engine;
  std::vector<uint8_t> save;
};

Game& TheGame() {
  static Game game = [] {
    char name[] = "/tmp/store_restore_fuzz.XXXXXX";
    const fs::path root = mkdtemp(name);
    const fs::path folder = root / "drive_c" / "GAME";
    fs::create_directories(folder);
    fs::create_directories(root / "drive_c" / "WINDOWS" / "SYSTEM");
    // Every data file the build packs: the speech and music files too, or the tune the demo
    // starts leaves its failure in the variable that saves report to.
    for (const char* extension : zorbo::kDataFileExtensions) {
      const fs::path packed = fs::path(QM_DEMO_DIR) / (std::string("TUMBLE") + extension);
      if (fs::exists(packed)) fs::copy_file(packed, folder / (std::string("TUMBLE") + extension));
    }
    Game made;
    zorbo::HeadlessOptions options;
    options.quiet = true;
    made.platform = std::make_unique<zorbo::HeadlessPlatform>(std::move(options));
    zorbo::EngineConfig config;
    config.program = folder / "TUMBLE";
    config.headless = true;
    made.engine = std::make_unique<zorbo::Engine>(*made.platform, config, common::WinRoot::AtFolder(root));
    zorbo::Engine& engine = *made.engine;
    if (!zorbo::EngineStartup(engine)) std::abort();
    zorbo::ReadIndexFile(engine);
    if (!zorbo::CreateResourceHeap(engine)) std::abort();
    zorbo::EngineRestart(engine);
    for (int i = 0; i < kFramesToPlay; ++i) zorbo::EngineFrame(engine);
    zorbo::CaptureWizImage(engine, 1, 100, 50, 139, 69);  // so that edits reach a captured image's checks
    made.save = zorbo::BuildSaveFile(engine);
    return made;
  }();
  return game;
}

uint32_t Read24(std::span<const uint8_t> bytes, size_t at) {
  return bytes[at] | (uint32_t{bytes[at + 1]} << 8) | (uint32_t{bytes[at + 2]} << 16);
}

std::vector<uint8_t> EditedSave(const std::vector<uint8_t>& save, std::span<const uint8_t> edits) {
  std::vector<uint8_t> file = save;
  size_t at = 0;
  while (at + 4 <= edits.size()) {
    if (edits[at] == 0xFF) {
      file.resize(std::min<size_t>(file.size(), Read24(edits, at + 1)));
      break;
    }
    const uint32_t offset = Read24(edits, at);
    if (offset < file.size()) file[offset] = edits[at + 3];
    at += 4;
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Game& game = TheGame();
  const std::span<const uint8_t> rest(data + 1, size - 1);
  if (data[0] == 0) {
    zorbo::RestoreFromBytes(*game.engine, rest);
  } else {
    zorbo::RestoreFromBytes(*game.engine, EditedSave(game.save, rest));
  }
  return 0;
}
