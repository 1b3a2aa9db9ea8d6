// Script variables ($SOURCEDIR$, $DEFAULTDIR$, $ASK1$ ...) and the three ways they are replaced.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// Order matters: full replacement substitutes the names in exactly this order.
enum class Var {
  LocateDir, LocateDrive, System, Sys2, Sys3, DefaultDir, DefaultDir8, Dir2, Dir3, SourceDir,
  SourceDir8, WinDir, WinDrive, WinHelpDir, WinSysDir, DefaultDrive, SourceDrive, Ask1, Ask2, Ask3,
  Ask4, Ask5, Count
};
constexpr size_t kVarCount = static_cast<size_t>(Var::Count);

struct Variables {
  std::array<std::string, kVarCount> values;
  // Results of the last successful search condition.
  std::string left, right, search_line;

  Variables();
  std::string& operator[](Var v) { return values[static_cast<size_t>(v)]; }
  const std::string& operator[](Var v) const { return values[static_cast<size_t>(v)]; }
};

// The name with its dollar signs, as "$SOURCEDIR$".
std::string_view VarName(Var v);

// The variable whose name begins the text (without regard to case), if any.
std::optional<Var> VarAtStart(std::string_view text);

// When the text begins with a variable name, that name is replaced by its value.
std::string LeadingReplace(const Variables& vars, std::string_view text);
// Every occurrence of every variable, name by name in the fixed order; an inserted value is not
// searched again for the same name.
std::string FullReplace(const Variables& vars, std::string_view text);
// $LEFT$ and $RIGHT$ anywhere.
std::string SearchResultReplace(const Variables& vars, std::string_view text);
// $SEARCH$ anywhere.
std::string SearchLineReplace(const Variables& vars, std::string_view text);

// True for the variables that are replaced in the line text as soon as a word starts with them.
bool IsEarlyVariable(Var v);

// Case-insensitive helpers shared by the setup code (ASCII only).
std::string Upper(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from = 0);
int CompareNoCase(std::string_view a, std::string_view b);

}  // namespace setup
