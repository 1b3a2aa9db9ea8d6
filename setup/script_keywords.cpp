// The keyword table of install scripts and the reading of each keyword's arguments.
#include <array>
#include <cstdlib>
#include <limits>

#include "setup/registry.h"
#include "setup/script_parser.h"
#include "setup/win_files.h"

namespace setup {

namespace {

// One row per prompt keyword: the text a plan starts with before the script sets the prompt, and
// the longest text Prompt accepts for it (499 or 999 characters).
struct PromptRow {
  std::string_view keyword;
  std::string_view built_in;
  size_t limit;
};

// Indexed by PromptId.
constexpr std::array<PromptRow, kPromptCount> kPrompts = {{
    {"COPYFILEPROMPT", "Installing file:", 499},                                                 // CopyFile
    {"AUTOEXECPROMPT", "Do you wish this program to modify your AUTOEXEC.BAT?", 999},            // Autoexec
    {"CONFIGPROMPT", "Do you wish this program to modify file CONFIG.SYS?", 999},                // Config
    {"INIFILEPROMPT", "Do you wish this program to modify file", 999},                           // IniFile
    {"CPUPROMPT", "This application requires a computer with a processor no less than:", 999}, // Cpu
    {"NOSPACEPROMPT", "Not enough disk space on the destination drive for installation.", 999}, // NoSpace
    {"BADDIRPROMPT", "Invalid directory.", 499},                                                 // BadDir
    {"BADDRIVEPROMPT", "Invalid drive specification.", 499},                                     // BadDrive
    {"OKPROMPT", "OK", 499},                                                                     // Ok
    {"CANCELPROMPT", "Cancel", 499},                                                             // Cancel
    {"FILEEXISTPROMPT", "File exists.  Overwrite", 499},                                         // FileExist
    {"INSERTDISKPROMPT", "Please insert", 499},                                                  // InsertDisk
    {"LOCATEPROMPT", "Checking system, please wait...", 499},                                    // Locate
    {"NOGROUPPROMPT", "No group is selected.", 499},                                             // NoGroup
    {"QUITPROMPT", "Do you wish to quit?", 499},                                                 // Quit
    {"REBOOTPROMPT", "Do you wish to reboot?", 499},                                             // Reboot
    {"FILENOTFOUNDPROMPT", "File not found on the installation disk:", 499},                     // FileNotFound
}};
// The array is sized by kPromptCount and the initializer has seventeen rows, so this fails the
// build when kPromptCount changes without the table being changed to match.
static_assert(kPrompts.size() == 17);

// Keywords that Keyword accepts and passes over without reading the rest of their line; the match
// ignores case, so the mixed-case spellings here match any case.
constexpr std::array<std::string_view, 19> kIgnoredKeywords = {
    "SCREENFILLCHAR",   "WINDOWBACKGROUND", "WINDOWFOREGROUND", "SCREENBACKGROUND",
    "SCREENFOREGROUND", "TITLEBACKGROUND",  "TITLEFOREGROUND",  "BOTTOMBACKGROUND",
    "BOTTOMFOREGROUND", "PROMPTBACKGROUND", "PROMPTFOREGROUND", "EnterKeyPrompt",
    "EscPrompt",        "F2KeyPrompt",      "PressKeyPrompt",   "PressKeyQuitPrompt",
    "ReadmePrompt",     "YesNoPrompt",      "YesNoKey"};

// A colour name that ColourArgument accepts, with its red, green and blue parts.
struct NamedColour {
  std::string_view name;
  Colour colour;
};
// Matched without regard to case; a word that matches none of the eight leaves the colour as it
// was, and ColourArgument still returns true.
constexpr std::array<NamedColour, 8> kColours = {{
    {"Black", {0, 0, 0}},       {"Blue", {0, 0, 255}},      {"Green", {0, 255, 0}},
    {"Cyan", {0, 255, 255}},    {"Red", {255, 0, 0}},       {"Magenta", {255, 0, 255}},
    {"Yellow", {255, 255, 0}},  {"White", {255, 255, 255}},
}};

// ScreenGraphic stores the index here plus one, so TOPLEFT is 1, TILE is 9 and FULLSCREEN is 10,
// and 0 means no position was given.
constexpr std::array<std::string_view, 10> kGraphicPositions = {
    "TOPLEFT", "TOPMIDDLE", "TOPRIGHT", "MIDDLERIGHT", "BOTTOMRIGHT",
    "BOTTOMMIDDLE", "BOTTOMLEFT", "MIDDLELEFT", "TILE", "FULLSCREEN"};

// Digits only: no sign, no spaces, and the empty word is not a number; "007" passes, "-7" and "7K"
// do not.
bool IsNumber(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// atoi accepts a leading sign and stops at the first non-digit, so "-12" gives -12 (which Config
// needs) and a word with no leading digits gives 0.
int ToInt(std::string_view word) { return std::atoi(std::string(word).c_str()); }

// Any other word gives nothing, which OVERWRITEFILE and the OVERWRITE= option of FILE both turn
// into a failed line.
std::optional<OverwriteRule> ReadRule(std::string_view word) {
  if (EqualNoCase(word, "YES")) return OverwriteRule::Yes;
  if (EqualNoCase(word, "NO")) return OverwriteRule::No;
  if (EqualNoCase(word, "NEW")) return OverwriteRule::New;
  if (EqualNoCase(word, "ASK")) return OverwriteRule::Ask;
  return std::nullopt;
}

// "/F:n" and "/L:n" inside a SHARE text.
int ShareNumber(std::string_view text, std::string_view option) {
  // The first occurrence of the option, in any case, is read with atoi from the character after
  // it; an absent option gives 0. For "SHARE.EXE /F:500 /L:40" and "/L:" the result is 40.
  size_t at = FindNoCase(text, option);
  if (at == std::string_view::npos) return 0;
  return std::atoi(std::string(text.substr(at + option.size())).c_str());
}

// Maps a script's type word, in any case, to the platform type code; STRING and REG_SZ both give
// 1. The type is written only on a match. Codes 5 to 9 are accepted here too, though setting a
// value of type 6, 8 or 9 later writes nothing, as DataBytes returns no bytes for them.
bool ReadRegistryType(std::string_view word, int& type) {
  struct Row { std::string_view name; int code; };
  static constexpr std::array<Row, 12> kTypes = {{
      {"STRING", 1}, {"REG_SZ", 1}, {"REG_EXPAND_SZ", 2}, {"BINARY", 3}, {"REG_BINARY", 3},
      {"DWORD", 4}, {"REG_DWORD", 4}, {"REG_DWORD_BIG_ENDIAN", 5}, {"REG_LINK", 6},
      {"REG_MULTI_SZ", 7}, {"REG_RESOURCE_LIST", 8}, {"REG_FULL_RESOURCE_DESCRIPTOR", 9}}};
  for (const Row& row : kTypes) {
    if (EqualNoCase(word, row.name)) {
      type = row.code;
      return true;
    }
  }
  return false;
}

}  // namespace

// The position in kPrompts, which is also the PromptId order; a word that is no prompt keyword
// gives nothing, so Keyword goes on to its other keywords.
std::optional<int> PromptIndex(std::string_view keyword) {
  for (size_t i = 0; i < kPrompts.size(); ++i) {
    if (EqualNoCase(keyword, kPrompts[i].keyword)) return static_cast<int>(i);
  }
  return std::nullopt;
}
// The index is not checked: callers pass one from PromptIndex or a PromptId, both below
// kPromptCount.
std::string_view PromptBuiltIn(int prompt_index) { return kPrompts[static_cast<size_t>(prompt_index)].built_in; }
size_t PromptLimit(int prompt_index) { return kPrompts[static_cast<size_t>(prompt_index)].limit; }

bool IsIgnoredKeyword(std::string_view keyword) {
  for (std::string_view name : kIgnoredKeywords) {
    if (EqualNoCase(keyword, name)) return true;
  }
  return false;
}

// Every prompt starts as its built-in text, so a script that sets none still has all seventeen;
// every group position starts as -1.
InstallPlan::InstallPlan() {
  for (size_t i = 0; i < kPrompts.size(); ++i) prompts[i] = std::string(kPrompts[i].built_in);
  group_position.fill(-1);
}

// Decimal digits, then nothing, K or M in any case, which multiply by 1000 and by 1000000. "640K"
// gives 640000 and "2M" gives 2000000; "", "K", "12KB" and "1.5M" give nothing.
std::optional<uint64_t> ParseSize(std::string_view text) {
  uint64_t value = 0;
  size_t i = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (value > (uint64_t{1} << 50)) return std::nullopt;  // no disk is that large
  }
  if (i == 0) return std::nullopt;
  std::string_view suffix = text.substr(i);
  if (suffix.empty()) return value;
  if (EqualNoCase(suffix, "K")) return value * 1000;
  if (EqualNoCase(suffix, "M")) return value * 1000000;
  return std::nullopt;
}

// A text with a drive or starting with '$' is kept, except that a bare "D:" becomes "D:\"; a text
// IsRooted accepts gets "C:" in front, and any other text "C:\", so "APPS" becomes "C:\APPS".
std::string NormaliseDirectory(std::string_view name) {
  std::string text(name);
  if (HasDrive(text) || (!text.empty() && text[0] == '$')) {
    if (text.size() == 2 && text[1] == ':') text += "\\";
    return text;
  }
  return IsRooted(text) ? "C:" + text : "C:\\" + text;
}

// Handles one script line by its keyword and reports Next or Error. The order matters: REM and the
// ignored keywords go first, then the prompt keywords, then the rest. The section keywords also
// take the lines and the index, so their readers can move the index past the section's end line.
// The top-level RENAME and DELETE fill the plan's renames and deletes; inside a registry section
// the same words are read by RegistrySection instead.
ScriptParser::Step ScriptParser::Keyword(const std::string& keyword, LineCursor& cursor,
                                         const Lines& lines, size_t& index) {
  auto is = [&](std::string_view name) { return EqualNoCase(keyword, name); };
  auto done = [](bool ok) { return ok ? Step::Next : Step::Error; };
  // The rest of such a line is never looked at, so anything may follow these words.
  if (is("REM") || IsIgnoredKeyword(keyword)) return Step::Next;
  if (auto prompt = PromptIndex(keyword)) return done(Prompt(cursor, *prompt));
  if (is("TITLE")) return done(Title(cursor));
  if (is("FONTNAME")) {
    auto face = cursor.Quoted();
    // A face name longer than 30 characters fails the line, as does a missing quoted name.
    if (!face || face->size() > 30) return Step::Error;
    plan_.font_name = *face;
    return Step::Next;
  }
  if (is("TITLECOLOR")) return done(ColourArgument(cursor, plan_.title_colour));
  // One colour sets both the top and the bottom of the screen; a second sets only the bottom, so
  // "SCREENCOLOR Blue Black" gives a blue top and a black bottom.
  if (is("SCREENCOLOR")) {
    if (!ColourArgument(cursor, plan_.screen_top)) return Step::Error;
    plan_.screen_bottom = plan_.screen_top;
    return done(cursor.AtEnd() || ColourArgument(cursor, plan_.screen_bottom));
  }
  if (is("SCREENGRAPHIC")) return done(ScreenGraphic(cursor));
  // The seconds are optional, and a word that is no number gives 0 through ToInt.
  if (is("INTROSCREEN")) {
    plan_.intro_screen = cursor.Name();
    if (!cursor.AtEnd()) plan_.intro_seconds = ToInt(cursor.Word());
    return done(!plan_.intro_screen.empty());
  }
  if (is("DEFAULTDIR")) return done(Directory(cursor, plan_.default_dir));
  if (is("DIR2")) return done(Directory(cursor, plan_.dir2));
  if (is("DIR3")) return done(Directory(cursor, plan_.dir3));
  // ASK1 to ASK5 fill asks[0] to asks[4] through Ask.
  for (int n = 1; n <= 5; ++n) {
    if (is("ASK" + std::to_string(n))) return done(Ask(cursor, n));
  }
  if (is("UNINSTALL")) {
    std::string word = cursor.Word();
    // Only YES or NO, in any case, is accepted; any other word or none fails the line.
    if (!EqualNoCase(word, "YES") && !EqualNoCase(word, "NO")) return Step::Error;
    plan_.uninstall = EqualNoCase(word, "YES");
    return Step::Next;
  }
  if (is("FILE")) return done(File(cursor));
  if (is("INSERTDISK")) return done(InsertDisk(cursor));
  if (is("OVERWRITEFILE")) {
    auto rule = ReadRule(cursor.Word());
    if (!rule) return Step::Error;
    plan_.overwrite_default = *rule;
    return Step::Next;
  }
  if (is("COMPRESSION")) {
    std::string word = cursor.Word();
    if (EqualNoCase(word, "PKWARE")) plan_.compression = Compression::Pkware;
    else if (EqualNoCase(word, "LHA")) plan_.compression = Compression::Lha;
    else return Step::Error;
    return Step::Next;
  }
  if (is("MINDISKSPACE")) return done(MinDiskSpace(cursor));
  if (is("PROGRESSBAR")) {
    auto size = ParseSize(cursor.Word());
    if (!size) return Step::Error;
    plan_.progress_bar = *size;
    return Step::Next;
  }
  // The word must be "80" followed by digits, and the digits after "80" are kept: "80386" gives
  // 386 and "8086" gives 86, while "386" and "80" fail.
  if (is("MINCPUTYPE")) {
    std::string word = cursor.Name();
    if (word.size() < 3 || word.compare(0, 2, "80") != 0 || !IsNumber(word.substr(2))) return Step::Error;
    plan_.min_cpu = ToInt(word.substr(2));
    return Step::Next;
  }
  if (is("RUNATSTART")) {
    auto text = cursor.Quoted();
    if (!text) return Step::Error;
    plan_.run_at_start = *text;
    return Step::Next;
  }
  if (is("RUNATEXIT")) {
    auto text = cursor.Quoted();
    if (!text) return Step::Error;
    plan_.run_at_exit.push_back(*text);
    return Step::Next;
  }
  if (is("SHOWREADME")) {
    plan_.show_readme = cursor.Name();
    return done(!plan_.show_readme.empty());
  }
  // These two forms take no argument; 1 asks for a restart of Windows and 2 for one of the system,
  // as REBOOT Windows and REBOOT System do.
  if (is("REBOOTWINDOWS") || is("REBOOTSYSTEM")) {
    plan_.restart_request = is("REBOOTWINDOWS") ? 1 : 2;
    return Step::Next;
  }
  if (is("REBOOT")) {
    std::string word = cursor.Word();
    if (EqualNoCase(word, "Windows") || EqualNoCase(word, "Window")) plan_.restart_request = 1;
    else if (EqualNoCase(word, "System")) plan_.restart_request = 2;
    else return Step::Error;
    return Step::Next;
  }
  if (is("REGSERVER")) {
    std::string name = cursor.Name();
    // At most 100 REGSERVER lines; the next one fails.
    if (name.empty() || plan_.reg_servers.size() >= 100) return Step::Error;
    plan_.reg_servers.push_back(name);
    return Step::Next;
  }
  if (is("AUTOEXEC")) return done(Autoexec(cursor));
  if (is("CONFIG")) return done(Config(cursor));
  if (is("INIFILE")) return done(IniFile(cursor));
  if (is("ADDTEXT")) return done(AddText(cursor));
  if (is("RENAME")) {
    // Both names are read in order, old first; either one missing fails the line.
    RenameEntry entry{cursor.Name(), cursor.Name()};
    if (entry.old_name.empty() || entry.new_name.empty()) return Step::Error;
    plan_.renames.push_back(std::move(entry));
    return Step::Next;
  }
  if (is("DELETE")) {
    std::string name = cursor.Name();
    if (name.empty()) return Step::Error;
    plan_.deletes.push_back(name);
    return Step::Next;
  }
  if (is("WINITEM")) return done(WinItem(cursor));
  if (is("BEGINREGISTRY")) return done(RegistrySection(lines, index));
  if (is("BEGINFIRSTSCREEN")) return done(ScreenSection(cursor, lines, index, plan_.first_screen, "ENDFIRSTSCREEN"));
  if (is("BEGINLASTSCREEN")) return done(ScreenSection(cursor, lines, index, plan_.last_screen, "ENDLASTSCREEN"));
  if (is("BEGINGROUP")) return done(GroupSection(cursor, lines, index));
  if (is("POPMESSAGE")) return done(PopSection(cursor, lines, index));
  // ExitMessage decides the step itself rather than through done.
  if (is("EXITMESSAGE")) return ExitMessage(lines, index);
  if (is("UNINSTALLBEGINPROMPT") || is("UNINSTALLENDPROMPT") || is("UninstallTitlePrompt")) {
    // An empty text fails the line, whether the quotes are missing or hold nothing.
    std::string text = cursor.QuotedOrEmpty();
    if (text.empty()) return Step::Error;
    std::string& target = is("UNINSTALLBEGINPROMPT") ? plan_.uninstall_begin_prompt
                          : is("UNINSTALLENDPROMPT") ? plan_.uninstall_end_prompt
                                                     : plan_.uninstall_title_prompt;
    target = text;
    return Step::Next;
  }
  // An empty or unknown keyword is accepted only on a line with nothing after it.
  return cursor.AtEnd() ? Step::Next : Step::Error;
}

// The text may be empty or missing, which sets the prompt to ""; only a text past the prompt's
// limit from kPrompts fails. The Locate prompt is also copied into world_.
bool ScriptParser::Prompt(LineCursor& cursor, int prompt_index) {
  std::string text = cursor.QuotedOrEmpty();
  if (text.size() > PromptLimit(prompt_index)) return false;
  plan_.prompts[static_cast<size_t>(prompt_index)] = text;
  if (prompt_index == static_cast<int>(PromptId::Locate)) world_.locate_prompt = text;
  return true;
}

// A quoted title is required. After it come at most five words, each a quoted face, Bold, Italic,
// Underline or a number for the height; a later face or height replaces an earlier one, and a
// sixth word or any other word fails the line.
bool ScriptParser::Title(LineCursor& cursor) {
  auto text = cursor.Quoted();
  if (!text) return false;
  plan_.title = *text;
  for (int words = 0; !cursor.AtEnd(); ++words) {
    if (words == 5) return false;
    if (auto face = cursor.Quoted()) {
      plan_.title_font.face = *face;
      continue;
    }
    std::string word = cursor.Word();
    if (EqualNoCase(word, "Bold")) plan_.title_font.bold = true;
    else if (EqualNoCase(word, "Italic")) plan_.title_font.italic = true;
    else if (EqualNoCase(word, "Underline")) plan_.title_font.underline = true;
    else if (IsNumber(word)) plan_.title_font.height = ToInt(word);
    else return false;
  }
  return true;
}

// Three forms: "(r g b)", three plain numbers, or a colour name. Each number is held to 0..255, so
// "(0 128 300)" gives 0, 128 and 255.
bool ScriptParser::ColourArgument(LineCursor& cursor, Colour& colour) {
  cursor.SkipSeparators();
  auto to_byte = [](std::string_view word) {
    int value = ToInt(word);
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
  };
  if (auto inside = cursor.Parenthesised()) {
    // The text inside the parentheses is read by a cursor of its own.
    LineCursor numbers(*inside, nullptr);
    std::string r = numbers.Word(), g = numbers.Word(), b = numbers.Word();
    if (!IsNumber(r) || !IsNumber(g) || !IsNumber(b)) return false;
    colour = {to_byte(r), to_byte(g), to_byte(b)};
    return true;
  }
  // A digit first means three numbers; anything else is taken as a colour name.
  if (IsDigit(cursor.Peek())) {
    std::string r = cursor.Word(), g = cursor.Word(), b = cursor.Word();
    if (!IsNumber(r) || !IsNumber(g) || !IsNumber(b)) return false;
    colour = {to_byte(r), to_byte(g), to_byte(b)};
    return true;
  }
  std::string name = cursor.Word();
  if (name.empty()) return false;
  for (const NamedColour& row : kColours) {
    if (EqualNoCase(name, row.name)) colour = row.colour;
  }
  return true;
}

// The file name is required and the position is reset to 0 first. A position word must be the last
// on the line: "SCREENGRAPHIC LOGO.BMP TILE" gives 9, and an unknown word or anything after the
// position fails.
bool ScriptParser::ScreenGraphic(LineCursor& cursor) {
  plan_.screen_graphic = cursor.Name();
  if (plan_.screen_graphic.empty()) return false;
  plan_.screen_graphic_position = 0;
  if (cursor.AtEnd()) return true;
  std::string word = cursor.Word();
  for (size_t i = 0; i < kGraphicPositions.size(); ++i) {
    if (EqualNoCase(word, kGraphicPositions[i])) {
      plan_.screen_graphic_position = static_cast<int>(i) + 1;
      return cursor.AtEnd();
    }
  }
  return false;
}

// After the directory name come prompt = "text", NOASKDRIVE and NOASKDIR in any order; any other
// word fails the line.
bool ScriptParser::Directory(LineCursor& cursor, DirectorySpec& spec) {
  std::string name = cursor.Name();
  if (name.empty()) return false;
  spec.declared = true;
  spec.text = NormaliseDirectory(name);
  bool no_drive = false, no_dir = false;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (EqualNoCase(word, "prompt")) {
      if (!cursor.Equals()) return false;
      auto text = cursor.Quoted();
      if (!text) return false;
      spec.prompt = *text;
    } else if (EqualNoCase(word, "NOASKDRIVE")) {
      no_drive = true;
    } else if (EqualNoCase(word, "NOASKDIR")) {
      no_dir = true;
    } else {
      return false;
    }
  }
  // NOASKDRIVE and NOASKDIR together ask nothing, NOASKDRIVE alone asks only the directory,
  // NOASKDIR alone only the drive, and neither asks both.
  spec.ask = no_drive && no_dir ? DirectoryAsk::Nothing
             : no_drive         ? DirectoryAsk::DirectoryOnly
             : no_dir           ? DirectoryAsk::DriveOnly
                                : DirectoryAsk::DriveAndDirectory;
  return true;
}

// The form is ASKn "answer" prompt = "question"; the spec is replaced as a whole only when all of
// it was read.
bool ScriptParser::Ask(LineCursor& cursor, int number) {
  AskSpec& spec = plan_.asks[static_cast<size_t>(number - 1)];
  auto answer = cursor.Quoted();
  if (!answer || !EqualNoCase(cursor.Word(), "prompt") || !cursor.Equals()) return false;
  auto question = cursor.Quoted();
  if (!question) return false;
  spec = AskSpec{true, *answer, *question};
  return true;
}

// The overwrite rule starts as the OVERWRITEFILE rule read so far, so OVERWRITEFILE affects only
// the FILE lines after it. An option word without its '=' fails the line.
bool ScriptParser::File(LineCursor& cursor) {
  PlanItem item;
  item.file.name = cursor.Name();
  item.file.overwrite = plan_.overwrite_default;
  if (item.file.name.empty()) return false;
  FileItem& file = item.file;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (EqualNoCase(word, "COMPRESSED")) {
      file.kind = FileKind::Compressed;
    } else if (EqualNoCase(word, "SELF-EXTRACT")) {
      file.kind = FileKind::SelfExtract;
    } else if (EqualNoCase(word, "OVERWRITE") && cursor.Equals()) {
      auto rule = ReadRule(cursor.Word());
      if (!rule) return false;
      file.overwrite = *rule;
    } else if (EqualNoCase(word, "SOURCE") && cursor.Equals()) {
      std::string source = cursor.Name();
      if (source.empty()) return false;
      // Only a relative source loses a trailing backslash: "DISK2\" is kept as "DISK2".
      if (HasDrive(source) || source[0] == '$') {
        file.source_kind = SourceKind::DriveOrVariable;
      } else if (IsRooted(source)) {
        file.source_kind = SourceKind::Rooted;
      } else {
        file.source_kind = SourceKind::Relative;
        if (source.back() == '\\') source.pop_back();
      }
      file.source = source;
    } else if (EqualNoCase(word, "POPID") && cursor.Equals()) {
      std::string number = cursor.Word();
      if (!IsNumber(number)) return false;
      file.pop_id = ToInt(number);
    } else if (EqualNoCase(word, "GROUP") && cursor.Equals()) {
      // Numbers are read until a word that is not a number; the cursor is then set back to just
      // after the last number, so that word is read again as the next option. "GROUP= 1 3
      // COMPRESSED" gives groups 1 and 3 and then the COMPRESSED option. Each number has at most
      // two digits and must be a group already declared, with at most 12 groups.
      size_t mark = cursor.position();
      for (std::string number = cursor.Word(); IsNumber(number); number = cursor.Word()) {
        if (file.groups.size() == 12 || number.size() > 2 || !plan_.GroupDeclared(ToInt(number))) return false;
        file.groups.push_back(ToInt(number));
        mark = cursor.position();
        if (cursor.AtEnd()) break;
      }
      if (file.groups.empty()) return false;
      cursor.set_position(mark);
    } else if (EqualNoCase(word, "ATTRIBUTE") && cursor.Equals()) {
      auto letters = cursor.Quoted();
      if (!letters) return false;
      // The letters A, H, R and S in any case add their attributes; any other letter fails the
      // line.
      for (char c : Upper(*letters)) {
        if (c == 'A') file.attributes |= kAttributeArchive;
        else if (c == 'H') file.attributes |= kAttributeHidden;
        else if (c == 'R') file.attributes |= kAttributeReadOnly;
        else if (c == 'S') file.attributes |= kAttributeSystem;
        else return false;
      }
    } else {
      return false;
    }
  }
  // One compressed or self-extracting file marks the whole plan for external extraction.
  if (file.kind != FileKind::Plain) plan_.external_extraction = true;
  plan_.items.push_back(std::move(item));
  return true;
}

// An optional quoted disk name (an empty one is passed over), an optional quoted volume label,
// then only POPID=n options, of which the last wins.
bool ScriptParser::InsertDisk(LineCursor& cursor) {
  PlanItem item;
  item.is_disk = true;
  if (auto name = cursor.Quoted(); name && !name->empty()) item.disk.name = *name;
  if (auto label = cursor.Quoted()) item.disk.volume_label = *label;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (!EqualNoCase(word, "POPID") || !cursor.Equals()) return false;
    std::string number = cursor.Word();
    if (!IsNumber(number)) return false;
    item.disk.pop_id = ToInt(number);
  }
  plan_.items.push_back(std::move(item));
  return true;
}

// A size alone is the minimum for the whole install; a size followed by a group number from 0 to
// 99 is that group's minimum, so "MINDISKSPACE 2M 3" sets group_space[3] to 2000000.
bool ScriptParser::MinDiskSpace(LineCursor& cursor) {
  auto size = ParseSize(cursor.Word());
  if (!size) return false;
  if (cursor.AtEnd()) {
    plan_.min_disk_space = *size;
    return true;
  }
  std::string group = cursor.Word();
  if (!IsNumber(group) || ToInt(group) > 99 || group.size() > 2) return false;
  plan_.group_space[static_cast<size_t>(ToInt(group))] = *size;
  return cursor.AtEnd();
}

// The first AUTOEXEC line raises the mode from 0 to 1; ASK raises it to 2, and later lines keep 2,
// as only 0 is raised to 1. ADDPATH may come with or without a text, SHARE with an optional text
// read for /F: and /L:, and ADD needs its text.
bool ScriptParser::Autoexec(LineCursor& cursor) {
  AutoexecRecord& record = plan_.autoexec;
  if (record.mode == 0) record.mode = 1;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    bool has_value = cursor.Equals();
    std::optional<std::string> value = has_value ? cursor.Quoted() : std::nullopt;
    // An '=' that no quoted text follows fails the line.
    if (has_value && !value) return false;
    if (EqualNoCase(word, "ASK") && !has_value) {
      record.mode = 2;
    } else if (EqualNoCase(word, "ADDPATH")) {
      record.add_paths.push_back(value.value_or(std::string()));
    } else if (EqualNoCase(word, "SHARE")) {
      record.share = true;
      if (value) {
        record.share_files = ShareNumber(*value, "/F:");
        record.share_locks = ShareNumber(*value, "/L:");
      }
    } else if (EqualNoCase(word, "ADD") && value) {
      record.add_lines.push_back(*value);
    } else {
      return false;
    }
  }
  return true;
}

// ASK sets mode 2 as in Autoexec. ADD= needs a quoted line, while BUFFERMIN= and FILEMIN= take a
// whole number that may start with a minus sign, such as "FILEMIN= -1"; any other word fails.
bool ScriptParser::Config(LineCursor& cursor) {
  ConfigRecord& record = plan_.config;
  if (record.mode == 0) record.mode = 1;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (EqualNoCase(word, "ASK")) {
      record.mode = 2;
      continue;
    }
    if (!cursor.Equals()) return false;
    if (EqualNoCase(word, "ADD")) {
      auto value = cursor.Quoted();
      if (!value) return false;
      record.add_lines.push_back(*value);
      continue;
    }
    std::string number = cursor.Word();
    if (!IsNumber(number) && !(number.size() > 1 && number[0] == '-' && IsNumber(number.substr(1)))) return false;
    if (EqualNoCase(word, "BUFFERMIN")) record.buffer_min = ToInt(number);
    else if (EqualNoCase(word, "FILEMIN")) record.file_min = ToInt(number);
    else return false;
  }
  return true;
}

// Three quoted texts are required: section, key and value. Then come the file, quoted or as a bare
// word not followed by '=', with a later file replacing an earlier one; ASK sets mode 2, ADD sets
// the add flag, and OVERWRITE is accepted with no effect.
bool ScriptParser::IniFile(LineCursor& cursor) {
  IniFileEntry entry;
  auto section = cursor.Quoted();
  auto key = cursor.Quoted();
  auto value = cursor.Quoted();
  if (!section || !key || !value) return false;
  entry.section = *section;
  entry.key = *key;
  entry.value = *value;
  while (!cursor.AtEnd()) {
    if (auto file = cursor.Quoted()) {
      entry.file = *file;
      continue;
    }
    std::string word = cursor.Word();
    if (EqualNoCase(word, "ASK")) entry.mode = 2;
    else if (EqualNoCase(word, "ADD")) entry.add = true;
    else if (EqualNoCase(word, "OVERWRITE")) continue;
    else if (!word.empty() && cursor.Peek() != '=') entry.file = word;
    else return false;
  }
  plan_.ini_files.push_back(std::move(entry));
  return true;
}

// A quoted text, a file name, an optional quoted position, then only REPLACE words. The text and
// position pass through SearchResultReplace and SearchLineReplace only after the whole line was
// read.
bool ScriptParser::AddText(LineCursor& cursor) {
  AddTextEntry entry;
  auto text = cursor.Quoted();
  if (!text) return false;
  entry.file = cursor.Name();
  if (entry.file.empty()) return false;
  if (auto position = cursor.Quoted()) entry.position = *position;
  while (!cursor.AtEnd()) {
    if (!EqualNoCase(cursor.Word(), "REPLACE")) return false;
    entry.replace = true;
  }
  entry.text = SearchResultReplace(*world_.vars, *text);
  entry.position = SearchLineReplace(*world_.vars, entry.position);
  plan_.add_texts.push_back(std::move(entry));
  return true;
}

// A word after the last comma is cut from the line only when it starts with replace (mode 1) or
// remove (mode 2). The group is required, and the command and the name may be empty. A fourth
// quoted text ending in a backslash is the working directory and the one after it the icon file;
// one more word is the icon index, and anything after that fails.
bool ScriptParser::WinItem(LineCursor& cursor) {
  WinItemEntry entry;
  std::string rest(cursor.Rest());
  size_t comma = rest.rfind(',');
  if (comma != std::string::npos) {
    std::string tail = rest.substr(comma + 1);
    size_t start = tail.find_first_not_of(" \t");
    std::string_view mode = start == std::string::npos ? std::string_view() : std::string_view(tail).substr(start);
    if (StartsWithNoCase(mode, "replace")) entry.mode = 1;
    if (StartsWithNoCase(mode, "remove")) entry.mode = 2;
    // Only a trailing mode word is cut; commas between the fields are plain separators.
    if (entry.mode != 0) rest.erase(comma);
  }
  LineCursor fields(rest, world_.vars);
  auto group = fields.Quoted();
  if (!group) return false;
  entry.group = *group;
  entry.command = fields.QuotedOrEmpty();
  entry.name = fields.QuotedOrEmpty();
  if (auto next = fields.Quoted()) {
    if (!next->empty() && next->back() == '\\') {
      entry.working_directory = *next;
      next = fields.Quoted();
    }
    if (next) entry.icon_file = *next;
  }
  if (!fields.AtEnd()) entry.icon_index = fields.Word();
  if (!fields.AtEnd()) return false;
  plan_.win_items.push_back(std::move(entry));
  return true;
}

// Reads the lines up to ENDREGISTRY. One KEY line is allowed, and it must come before every VALUE
// line. Each VALUE line gives a type, an action, a quoted name and quoted data, and the data may
// be left out only for DELETE.
bool ScriptParser::RegistrySection(const Lines& lines, size_t& index) {
  auto body = SectionLines(lines, index, "ENDREGISTRY");
  if (!body) return false;
  static constexpr std::array<std::string_view, 4> kKeyActions = {"NEW", "DELETE", "RENAME", "QUERY"};
  static constexpr std::array<std::string_view, 7> kValueActions = {
      "NEW", "DELETE", "RENAME", "REPLACE", "MAX", "MIN", "INCREMENT"};
  setup::RegistrySection section;
  bool have_key = false;
  for (const std::string& text : *body) {
    LineCursor cursor(text, world_.vars);
    std::string keyword = cursor.Keyword();
    if (keyword.empty() || EqualNoCase(keyword, "REM")) continue;
    if (EqualNoCase(keyword, "KEY")) {
      if (have_key) return false;
      std::string action = cursor.Word();
      for (size_t i = 0; i < kKeyActions.size(); ++i) {
        // Key actions are numbered from 1 in table order: NEW 1, DELETE 2, RENAME 3, QUERY 4, the
        // cases ApplyRegistrySection switches on; 0 means no known word.
        if (EqualNoCase(action, kKeyActions[i])) section.key_action = static_cast<int>(i) + 1;
      }
      auto path = cursor.Quoted();
      if (section.key_action == 0 || !path) return false;
      // The root name is the text before the first backslash, so a path must have one:
      // "HKEY_USERS" alone fails, while "HKEY_USERS\" gives an empty key path.
      size_t slash = path->find('\\');
      if (slash == std::string::npos) return false;
      section.root_name = path->substr(0, slash);
      auto root = RegistryRootCode(section.root_name);
      if (!root) return false;
      section.root_code = *root;
      section.key_path = path->substr(slash + 1);
      section.new_name = cursor.QuotedOrEmpty();
      // RENAME needs its new name; the other actions take it if it is given.
      if (section.key_action == 3 && section.new_name.empty()) return false;
      have_key = true;
    } else if (EqualNoCase(keyword, "VALUE")) {
      if (!have_key) return false;
      RegistryValueOp op;
      if (!ReadRegistryType(cursor.Word(), op.type)) return false;
      std::string action = cursor.Word();
      for (std::string_view known : kValueActions) {
        // The action is stored as the table's upper-case spelling, which ApplyValue compares
        // exactly.
        if (EqualNoCase(action, known)) op.action = std::string(known);
      }
      auto name = cursor.Quoted();
      if (op.action.empty() || !name) return false;
      op.name = *name;
      auto data = cursor.Quoted();
      if (!data && op.action != "DELETE") return false;
      op.data = data.value_or(std::string());
      // Data longer than 1023 characters fails the section.
      if (op.data.size() > 1023) return false;
      // Binary data to be set is written as binary digits; anything else in it is a mistake of the
      // script, which would otherwise store bytes no one meant.
      bool sets_data = op.action == "NEW" || op.action == "REPLACE";
      if (sets_data && op.type == kRegBinary && op.data.find_first_not_of("01") != std::string::npos) return false;
      section.values.push_back(std::move(op));
    } else {
      return false;
    }
  }
  // The section is added only once every line of its body was read; a body with no KEY line is
  // still added with key action 0, which ApplyRegistrySection passes over as it does RENAME.
  plan_.registry.push_back(std::move(section));
  return true;
}

}  // namespace setup
