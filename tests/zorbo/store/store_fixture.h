// An engine for the resource store's tests: a recording platform, a machine folder with the game
// files in C:\GAME, and the store brought up as the shell's start-up and restart orders do.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/game_writer.h"
#include "zorbo/engine.h"

namespace store_test {

// Records every dialog; message boxes take queued answers, else their default.
class RecordingPlatform final : public zorbo::Platform {
 public:
  zorbo::Size ScreenSize() const override { return {640, 480}; }
  void ApplyWindowLayout(const zorbo::WindowLayout&) override {}
  void ShowWindow() override {}
  void RaiseWindow() override {}
  void SetTitle(std::string_view title) override { titles.emplace_back(title); }
  bool IsMinimized() const override { return false; }
  bool HasKeyboardFocus() const override { return true; }
  void Present(const zorbo::Picture&, std::span<const zorbo::Rect>) override {}
  std::optional<zorbo::Event> PollEvent() override { return std::nullopt; }
  bool ControlHeld() const override { return false; }
  bool ShiftHeld() const override { return false; }
  uint64_t ClockMs() const override { return clock_ms; }
  void SleepMs(uint32_t ms) override { clock_ms += ms; }
  std::time_t TimeOfDay() const override { return time_of_day; }
  zorbo::MessageBoxAnswer ShowMessageBox(const zorbo::MessageBoxSpec& spec) override;
  zorbo::ProblemDialogResult ShowProblemDialog(const zorbo::ProblemDialogSpec& spec) override;
  // Records the dialog's id and takes its unattended answer.
  int ShowDialog(widgets::DialogSpec& dialog) override;
  void OpenHelp(std::string_view help_file, int context) override;
  const zorbo::Picture& LastPicture() const override { return picture; }

  // When set, message boxes, dialogs and help go to this platform instead (a headless platform
  // with an answers file); they are still recorded here.
  zorbo::Platform* dialog_platform = nullptr;
  std::vector<int> help_contexts;  // every help context opened

  std::vector<std::string> messages;  // "caption: text" of every message box and problem dialog
  std::vector<std::string> dialogs;   // the id of every other dialog
  std::vector<std::string> titles;
  std::deque<zorbo::MessageBoxAnswer> answers;
  uint64_t clock_ms = 0;
  std::time_t time_of_day = 820497600;  // 1 January 1996, noon UTC
  zorbo::Picture picture;
};

class StoreFixture {
 public:
  explicit StoreFixture(const std::string& settings_text = "", bool headless = true);

  zorbo::Engine& engine() { return engine_; }
  zorbo::StoreState& store() { return engine_.store; }
  RecordingPlatform& platform() { return platform_; }
  const test_support::TempDir& dir() const { return dir_; }

  // Writes PARK1.RK0 and PARK1.RK1 into C:\GAME.
  void WriteGame(const rktool::GameFiles& files);
  void WriteGameFile(const std::string& name, const rktool::Bytes& bytes);
  // Memory, tables, files, the index's maxima and a heap of heap_bytes, then the restart reads.
  void Start(uint32_t heap_bytes = 256 * 1024);
  // Memory, tables and files only: for tests of the layers below the index.
  void StartServices();

 private:
  test_support::TempDir dir_;
  RecordingPlatform platform_;
  zorbo::Engine engine_;
};

// A resource block of the given ID whose payload is size - 8 bytes counting up from seed.
rktool::Bytes FilledBlock(std::string_view id, size_t size, uint8_t seed = 0);

// A small game: rooms 1 "lobby" and 2 "garden" with scripts, a costume and a sound.
rktool::GameSource SmallGame();

}  // namespace store_test
