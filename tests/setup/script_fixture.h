// A machine root, variables and an answers front end for reading scripts in tests.
#pragma once

#include <sstream>
#include <string>

#include "common/win_path.h"
#include "setup/conditions.h"
#include "setup/script_parser.h"
#include "setup/ui/answers_front_end.h"
#include "tests/support/temp_dir.h"

namespace setup_test {

struct ScriptFixture {
  test_support::TempDir temp;
  common::WinRoot root;
  setup::Variables vars;
  setup::InstallPlan plan;
  std::ostringstream transcript;
  setup::AnswersFrontEnd ui;
  setup::ConditionWorld world;

  explicit ScriptFixture(std::string_view answers = "")
      : root(common::WinRoot::AtFolder(temp.path())), ui(answers, temp.path(), transcript) {
    world.root = &root;
    world.vars = &vars;
    world.ui = &ui;
    world.read_file = [this](std::string_view path) -> std::optional<std::string> {
      auto resolved = root.Resolve(path);
      if (!resolved.ok()) return std::nullopt;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(resolved.host, ec)) return std::nullopt;
      return temp.Read(std::filesystem::relative(resolved.host, temp.path()).string());
    };
  }

  setup::ParseOutcome Parse(std::string_view script) {
    setup::ScriptParser parser(plan, world, ui);
    return parser.Parse(setup::SplitScriptLines(script));
  }
  // The line number of the syntax error, 0 when the script was read without one.
  int ErrorLine(std::string_view script) {
    auto outcome = Parse(script);
    return outcome.error ? outcome.error->line : 0;
  }
};

}  // namespace setup_test
