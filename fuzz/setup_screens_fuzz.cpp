// Fuzzes the screens an install script describes: the script is read, and every first, last and
// group screen, every pop message and ASK dialog is laid out as a dialog and drawn.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/win_path.h"
#include "setup/conditions.h"
#include "setup/script_parser.h"
#include "setup/ui/answers_front_end.h"
#include "setup/ui/setup_dialogs.h"
#include "widgets/form.h"

namespace {

// Small, so that drawing stays fast: the dialogs are cut to it, their layout is made whole.
constexpr widgets::Size kCanvas{64, 48};

void Draw(const widgets::DialogSpec& spec) {
  static std::vector<widgets::Pixel> pixels(static_cast<size_t>(kCanvas.width * kCanvas.height));
  widgets::Canvas canvas(pixels, kCanvas);
  widgets::Form(spec, kCanvas).Draw(canvas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root_folder = std::filesystem::temp_directory_path();
  static common::WinRoot root = common::WinRoot::AtFolder(root_folder);
  static std::ostringstream transcript;
  static setup::AnswersFrontEnd ui("", root_folder, transcript);
  transcript.str(std::string());
  setup::Variables vars;
  setup::InstallPlan plan;
  setup::ConditionWorld world;
  world.root = &root;
  world.vars = &vars;
  world.ui = &ui;
  world.read_file = [](std::string_view) { return std::optional<std::string>(); };
  setup::ScriptParser parser(plan, world, ui);
  parser.Parse(setup::SplitScriptLines(std::string_view(reinterpret_cast<const char*>(data), size)));

  const setup::ButtonTexts buttons{plan.Prompt(setup::PromptId::Ok), plan.Prompt(setup::PromptId::Cancel)};
  for (const setup::Screen* screen : {&plan.first_screen, &plan.last_screen, &plan.exit_message}) {
    if (screen->present) Draw(setup::ScreenDialog("screen", *screen, screen != &plan.exit_message, buttons));
  }
  for (const setup::GroupDialog& dialog : plan.group_dialogs) {
    widgets::DialogSpec spec = setup::GroupChoiceDialog(dialog, buttons);
    Draw(spec);
    setup::CheckedGroups(spec, dialog);
  }
  for (const setup::PopMessage& pop : plan.pop_messages) Draw(setup::PopDialog(pop));
  for (const setup::AskSpec& ask : plan.asks) {
    if (ask.declared) Draw(setup::AskDialog(1, ask.prompt, ask.default_answer, buttons));
  }
  return 0;
}
