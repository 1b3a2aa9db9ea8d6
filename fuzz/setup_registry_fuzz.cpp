// Fuzzes the registry: the input is a registry file, a NUL byte, then an install script. The file
// is read; when it reads, every registry section of the script is applied to it, and the result
// must survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <variant>

#include "common/win_path.h"
#include "setup/conditions.h"
#include "setup/registry.h"
#include "setup/registry_sections.h"
#include "setup/script_parser.h"
#include "setup/ui/answers_front_end.h"

namespace {

// Writes the registry and reads the text back; the two must agree.
void CheckRoundTrip(const setup::Registry& registry) {
  const std::string text = registry.ToRegedit4();
  auto again = setup::ReadRegedit4(text);
  const auto* read = std::get_if<setup::Registry>(&again);
  if (read == nullptr || read->ToRegedit4() != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root_folder = std::filesystem::temp_directory_path();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t split = input.find('\0');
  std::string_view file = input.substr(0, split);
  std::string_view script = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  auto loaded = setup::ReadRegedit4(file);
  auto* registry = std::get_if<setup::Registry>(&loaded);
  if (registry == nullptr) return 0;
  CheckRoundTrip(*registry);

  static common::WinRoot root = common::WinRoot::AtFolder(root_folder);
  static std::ostringstream transcript;
  static setup::AnswersFrontEnd ui("", root_folder, transcript);
  transcript.str(std::string());
  setup::Variables vars;
  vars[setup::Var::DefaultDir] = "C:\\GAMES\\TUMBLE";
  setup::InstallPlan plan;
  setup::ConditionWorld world;
  world.root = &root;
  world.vars = &vars;
  world.ui = &ui;
  world.read_file = [](std::string_view) { return std::optional<std::string>(); };
  setup::ScriptParser parser(plan, world, ui);
  parser.Parse(setup::SplitScriptLines(script));
  for (const setup::RegistrySection& section : plan.registry) setup::ApplyRegistrySection(*registry, section, vars);
  CheckRoundTrip(*registry);
  return 0;
}
