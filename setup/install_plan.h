// The install plan: everything that reading an install script decides, as plain data that the
// install run, the edits and the log read afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace setup {

enum class OverwriteRule : int { No = 0, Yes = 1, Ask = 2, New = 3 };
enum class FileKind { Plain, Compressed, SelfExtract };
enum class SourceKind { None, Relative, Rooted, DriveOrVariable };
enum class Compression { Pkware, Lha };

// File attribute bits as the DOS world writes them.
enum : uint32_t {
  kAttributeReadOnly = 0x01,
  kAttributeHidden = 0x02,
  kAttributeSystem = 0x04,
  kAttributeArchive = 0x20,
};

struct FileItem {
  std::string name;  // as written: may hold a destination path and wildcards
  FileKind kind = FileKind::Plain;
  OverwriteRule overwrite = OverwriteRule::Ask;
  SourceKind source_kind = SourceKind::None;
  std::string source;
  int pop_id = -1;
  std::vector<int> groups;  // empty: always copied
  uint32_t attributes = 0;  // 0: normal
};

struct DiskItem {
  std::string name = "the next disk";
  std::string volume_label;  // empty: any disk counts as present
  int pop_id = -1;
};

// One entry of the ordered FILE / INSERTDISK list.
struct PlanItem {
  bool is_disk = false;
  FileItem file;
  DiskItem disk;
  int line = 0;
};

struct Colour {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

struct TitleFont {
  std::string face;
  bool bold = false, italic = false, underline = false;
  int height = 0;  // 0: the largest that fits
};

// Text lines of a dialog written in the script, leading spaces kept.
struct Screen {
  bool present = false;
  std::string font_face = "MS Sans Serif";
  int point_size = 10;
  std::vector<std::string> lines;
};

struct GroupChoice {
  int number = 0;    // the two-digit group number
  bool chosen_at_first = false;
  std::string text;  // after the brackets
};

struct GroupDialog {
  bool exclusive = false;
  int owner_group = -1;  // -1: the main group dialog; else shown when that group is chosen
  std::vector<std::string> lines;
  std::vector<GroupChoice> choices;
};

struct PopMessage {
  int number = 0;
  std::string font_face = "MS Sans Serif";
  int point_size = 10;
  std::vector<std::string> lines;
};

enum class DirectoryAsk { DriveAndDirectory, DirectoryOnly, DriveOnly, Nothing };

struct DirectorySpec {
  bool declared = false;
  std::string text;  // normalised as the script gave it
  std::string prompt;
  DirectoryAsk ask = DirectoryAsk::DriveAndDirectory;
};

struct AskSpec {
  bool declared = false;
  std::string default_answer;
  std::string prompt;
};

struct AutoexecRecord {
  int mode = 0;  // 0 no edit, 1 edit, 2 edit and ask
  std::vector<std::string> add_paths;  // an empty entry stands for the destination directory
  std::vector<std::string> add_lines;
  bool share = false;
  int share_files = 0;  // wanted /F:
  int share_locks = 0;  // wanted /L:
};

struct ConfigRecord {
  int mode = 0;
  int buffer_min = 0;  // 0 or -1: none
  int file_min = 0;
  std::vector<std::string> add_lines;
};

struct IniFileEntry {
  std::string section, key, value;
  std::string file = "WIN.INI";
  int mode = 1;  // 2: ask first
  bool add = false;
};

struct AddTextEntry {
  std::string text, file, position;
  bool replace = false;
};

struct RenameEntry {
  std::string old_name, new_name;
};

struct WinItemEntry {
  std::string group, command, name, working_directory, icon_file, icon_index;
  int mode = 0;  // 0 add, 1 replace, 2 remove
};

struct RegistryValueOp {
  int type = 1;
  std::string action;  // NEW, DELETE, RENAME, REPLACE, MAX, MIN, INCREMENT
  std::string name;
  std::string data;
};

struct RegistrySection {
  std::string root_name;
  int root_code = 0;
  std::string key_path;
  int key_action = 0;  // 1 NEW, 2 DELETE, 3 RENAME, 4 QUERY
  std::string new_name;
  std::vector<RegistryValueOp> values;
};

// A deferred IF block: its lines with their script line numbers, parsed again after the dialogs.
struct DeferredBlock {
  std::vector<std::pair<int, std::string>> lines;
};

// The built-in texts that a script may replace.
enum class PromptId {
  CopyFile, Autoexec, Config, IniFile, Cpu, NoSpace, BadDir, BadDrive, Ok, Cancel, FileExist,
  InsertDisk, Locate, NoGroup, Quit, Reboot, FileNotFound, Count
};
constexpr int kPromptCount = static_cast<int>(PromptId::Count);

struct InstallPlan {
  std::vector<PlanItem> items;
  std::vector<WinItemEntry> win_items;
  std::vector<IniFileEntry> ini_files;
  std::vector<AddTextEntry> add_texts;
  std::vector<std::string> deletes;
  std::vector<RenameEntry> renames;
  std::vector<RegistrySection> registry;
  AutoexecRecord autoexec;
  ConfigRecord config;
  std::vector<std::string> reg_servers;  // at most 100
  std::vector<std::string> run_at_exit;
  std::string run_at_start;
  std::string show_readme;
  int restart_request = 0;  // 0 none, 1 Windows, 2 system

  DirectorySpec default_dir, dir2, dir3;
  std::array<AskSpec, 5> asks;
  std::array<std::string, kPromptCount> prompts;
  std::string uninstall_begin_prompt = "Do you want this application removed from your system?";
  std::string uninstall_end_prompt =
      "This application has been successfully removed from your system.";
  std::string uninstall_title_prompt = "UnInstall";
  bool uninstall = false;

  OverwriteRule overwrite_default = OverwriteRule::Ask;
  Compression compression = Compression::Pkware;
  bool external_extraction = false;
  uint64_t min_disk_space = 0;
  std::array<std::optional<uint64_t>, 100> group_space;  // by group number
  uint64_t progress_bar = 0;
  int min_cpu = 0;  // the number after "80": 486 for 80486

  std::string title;
  TitleFont title_font;
  std::string font_name = "MS Sans Serif";
  Colour title_colour{128, 128, 255};
  Colour screen_top{0, 0, 255}, screen_bottom{0, 0, 0};
  std::string screen_graphic;
  int screen_graphic_position = 0;  // 0: centred
  std::string intro_screen;
  int intro_seconds = 0;

  Screen first_screen, last_screen, exit_message;
  std::vector<GroupDialog> group_dialogs;
  std::array<int, 100> group_position;  // group number -> declaration order, -1 undeclared
  std::vector<int> group_order;          // group numbers in declaration order
  std::vector<PopMessage> pop_messages;  // at most 16
  std::vector<DeferredBlock> deferred;

  InstallPlan();
  const std::string& Prompt(PromptId id) const { return prompts[static_cast<size_t>(id)]; }
  bool GroupDeclared(int number) const {
    return number >= 0 && number < 100 && group_position[static_cast<size_t>(number)] >= 0;
  }
};

}  // namespace setup
