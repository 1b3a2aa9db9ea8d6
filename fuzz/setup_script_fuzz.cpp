// Fuzzes the install script reader: the first pass over a whole script, then the second pass over
// every deferred block with all groups chosen. Conditions look at a small fixed root folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "common/win_path.h"
#include "setup/conditions.h"
#include "setup/script_parser.h"
#include "setup/ui/answers_front_end.h"

namespace {

std::filesystem::path MakeRoot() {
  auto root = std::filesystem::temp_directory_path() / "fuzz_setup_script_root";
  std::filesystem::create_directories(root / "drive_c/WINDOWS/SYSTEM");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root_folder = MakeRoot();
  common::WinRoot root = common::WinRoot::AtFolder(root_folder);
  std::ostringstream transcript;
  setup::AnswersFrontEnd ui("", root_folder, transcript);
  setup::Variables vars;
  setup::InstallPlan plan;
  setup::ConditionWorld world;
  world.root = &root;
  world.vars = &vars;
  world.ui = &ui;
  world.read_file = [](std::string_view) { return std::optional<std::string>("[boot]\nshell=x\n"); };
  world.chosen.fill(true);
  setup::ScriptParser parser(plan, world, ui);
  std::string_view script(reinterpret_cast<const char*>(data), size);
  if (parser.Parse(setup::SplitScriptLines(script)).stopped) return 0;
  const auto blocks = plan.deferred;
  for (const auto& block : blocks) parser.SecondPass(block);
  return 0;
}
