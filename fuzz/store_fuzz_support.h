// A fresh engine for the resource store's fuzz targets: a platform that shows nothing and answers
// every dialog with its default, and no settings file.
#pragma once

#include <filesystem>
#include <memory>

#include "zorbo/engine.h"
#include "zorbo/store/store.h"

namespace store_fuzz {

class QuietPlatform final : public zorbo::Platform {
 public:
  zorbo::Size ScreenSize() const override { return {640, 480}; }
  void ApplyWindowLayout(const zorbo::WindowLayout&) override {}
  void ShowWindow() override {}
  void RaiseWindow() override {}
  void SetTitle(std::string_view) override {}
  bool IsMinimized() const override { return false; }
  bool HasKeyboardFocus() const override { return true; }
  void Present(const zorbo::Picture&, std::span<const zorbo::Rect>) override {}
  std::optional<zorbo::Event> PollEvent() override { return std::nullopt; }
  bool ControlHeld() const override { return false; }
  bool ShiftHeld() const override { return false; }
  uint64_t ClockMs() const override { return 0; }
  void SleepMs(uint32_t) override {}
  zorbo::MessageBoxAnswer ShowMessageBox(const zorbo::MessageBoxSpec& spec) override { return spec.default_answer; }
  zorbo::ProblemDialogResult ShowProblemDialog(const zorbo::ProblemDialogSpec&) override { return {}; }
  void OpenHelp(std::string_view, int) override {}
  const zorbo::Picture& LastPicture() const override { return picture_; }

 private:
  zorbo::Picture picture_;
};

// An engine whose machine is the folder root (C: is root/drive_c) and whose game files are
// C:\GAME\FUZZ.RK0 and .RK1, with the store's services brought up.
inline std::unique_ptr<zorbo::Engine> MakeEngine(QuietPlatform& platform, const std::filesystem::path& root) {
  zorbo::EngineConfig config;
  config.headless = true;
  auto engine = std::make_unique<zorbo::Engine>(platform, config, common::WinRoot::AtFolder(root));
  engine->settings.ProjectName = "FUZZ";
  engine->settings.ProjectPrefix = "C:\\GAME\\FUZZ";
  for (size_t i = 0; i < engine->settings.data_files.size(); ++i) {
    engine->settings.data_files[i] = engine->settings.ProjectPrefix + zorbo::kDataFileExtensions[i];
  }
  zorbo::StoreInitMemory(*engine);
  zorbo::StoreInitResourceTables(*engine);
  zorbo::StoreInitFiles(*engine);
  return engine;
}

}  // namespace store_fuzz
