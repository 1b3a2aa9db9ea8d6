// Script variables and their replacement in texts.
#include "setup/variables.h"

#include <algorithm>

namespace setup {
namespace {

constexpr std::array<std::string_view, kVarCount> kVarNames = {
    "$LOCATEDIR$",   // LocateDir
    "$LOCATEDRIVE$", // LocateDrive
    "$SYSTEM$",      // System
    "$SYS2$",        // Sys2
    "$SYS3$",        // Sys3
    "$DEFAULTDIR$",  // DefaultDir
    "$DEFAULTDIR8$", // DefaultDir8
    "$DIR2$",        // Dir2
    "$DIR3$",        // Dir3
    "$SOURCEDIR$",   // SourceDir
    "$SOURCEDIR8$",  // SourceDir8
    "$WINDIR$",      // WinDir
    "$WINDRIVE$",    // WinDrive
    "$WINHELPDIR$",  // WinHelpDir
    "$WINSYSDIR$",   // WinSysDir
    "$DEFAULTDRIVE$",// DefaultDrive
    "$SOURCEDRIVE$", // SourceDrive
    "$ASK1$",        // Ask1
    "$ASK2$",        // Ask2
    "$ASK3$",        // Ask3
    "$ASK4$",        // Ask4
    "$ASK5$",        // Ask5
};
static_assert(kVarNames.size() == kVarCount);

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An answer may hold other variables' names, which later names expand in turn; past this size
// the remaining occurrences stay as they are, so that no chain of answers can grow a text without end.
constexpr size_t kMaxExpandedText = size_t{1} << 20;

// Replaces every case-insensitive occurrence of name, going on after each inserted value.
std::string ReplaceAll(std::string text, std::string_view name, std::string_view value) {
  size_t at = FindNoCase(text, name);
  while (at != std::string::npos && text.size() - name.size() + value.size() <= kMaxExpandedText) {
    text.replace(at, name.size(), value);
    at = FindNoCase(text, name, at + value.size());
  }
  return text;
}

}  // namespace

Variables::Variables() { (*this)[Var::LocateDir] = "C:\\NEWFILES"; (*this)[Var::LocateDrive] = "C"; }

std::string_view VarName(Var v) { return kVarNames[static_cast<size_t>(v)]; }

std::optional<Var> VarAtStart(std::string_view text) {
  for (size_t i = 0; i < kVarCount; ++i) {
    if (StartsWithNoCase(text, kVarNames[i])) return static_cast<Var>(i);
  }
  return std::nullopt;
}

bool IsEarlyVariable(Var v) {
  switch (v) {
    case Var::LocateDir:
    case Var::WinHelpDir:
    case Var::LocateDrive:
    case Var::System:
    case Var::Sys2:
    case Var::Sys3:
    case Var::SourceDir:
      return true;
    default:
      return false;
  }
}

std::string LeadingReplace(const Variables& vars, std::string_view text) {
  auto v = VarAtStart(text);
  if (!v) return std::string(text);
  return vars[*v] + std::string(text.substr(VarName(*v).size()));
}

std::string FullReplace(const Variables& vars, std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < kVarCount; ++i) out = ReplaceAll(out, kVarNames[i], vars.values[i]);
  return out;
}

std::string SearchResultReplace(const Variables& vars, std::string_view text) {
  return ReplaceAll(ReplaceAll(std::string(text), "$LEFT$", vars.left), "$RIGHT$", vars.right);
}

std::string SearchLineReplace(const Variables& vars, std::string_view text) {
  return ReplaceAll(std::string(text), "$SEARCH$", vars.search_line);
}

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperChar);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (UpperChar(text[i]) != UpperChar(prefix[i])) return false;
  }
  return true;
}

size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= text.size() ? from : std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    if (StartsWithNoCase(text.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(UpperChar(a[i]));
    auto cb = static_cast<unsigned char>(UpperChar(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace setup
