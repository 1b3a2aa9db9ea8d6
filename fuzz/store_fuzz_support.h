// A fresh engine for the resource store's fuzz targets, on a quiet headless platform (its dialogs
// print nothing and take their defaults), without a settings file.
#pragma once

#include <filesystem>
#include <memory>

#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/store/store.h"

namespace store_fuzz {

// An engine whose machine is the folder root (C: is root/drive_c) and whose game files are
// C:\GAME\FUZZ.RK0 and .RK1, with the store's services brought up.
inline std::unique_ptr<zorbo::Engine> MakeEngine(zorbo::Platform& platform, const std::filesystem::path& root) {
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
