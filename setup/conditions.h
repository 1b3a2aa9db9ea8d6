// The conditions of IF lines: files, text searches, locating a file on the drives, the display,
// memory, Windows and DOS versions, chosen groups and ASK answers.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/win_path.h"
#include "setup/front_end.h"
#include "setup/line_cursor.h"
#include "setup/machine_facts.h"
#include "setup/variables.h"

namespace setup {

enum class CondResult { True, False, Deferred, Error };

enum class Op { Equal, Greater, Less, GreaterEqual, LessEqual, Different };

// Everything a condition may look at.
struct ConditionWorld {
  const common::WinRoot* root = nullptr;
  Variables* vars = nullptr;
  MachineFacts facts;
  FrontEnd* ui = nullptr;
  std::string locate_prompt = "Checking system, please wait...";
  char source_drive = 'C';
  // Reads a whole file named by a Windows path (the attached store first, then the disk).
  std::function<std::optional<std::string>(std::string_view)> read_file;
  std::array<bool, 100> chosen{};  // chosen groups by number
};

// Reads an operator after skipping separators; nullopt for anything else.
std::optional<Op> ReadOperator(LineCursor& cursor);
bool CompareWith(Op op, int order);  // order: <0, 0, >0 as left compares with right

// The cursor stands after "IF". Group and answer conditions come back Deferred.
CondResult EvaluateCondition(LineCursor& cursor, ConditionWorld& world);
// Second pass: only group and answer conditions are allowed.
CondResult EvaluateDeferredCondition(LineCursor& cursor, ConditionWorld& world);

}  // namespace setup
