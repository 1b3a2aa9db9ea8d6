// The install log: one line per change, appended to "install.log" in the destination directory,
// in the record format the outside uninstaller reads. The log is a Windows text file like every
// other text the installer writes: each line ends in CR LF.
//
// What the records of registry keys and program groups name on this machine: REGKEY (root, path)
// is a key of the registry file "registry.reg" in the root folder; WINITEM (group, name) is the
// menu entry GROUP/NAME.desktop (both names passed through MenuFileName) in the root's
// "applications" folder, or in the user's own applications folder when the install was asked to
// put them there, and an empty name stands for the folder GROUP. Every entry this installer made
// carries the key "X-Quillmoor-Group", so that nothing else is ever taken for one of its entries.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/win_path.h"

namespace setup {

inline constexpr std::string_view kLogLineEnd = "\r\n";

class InstallLog {
 public:
  InstallLog(const common::WinRoot& root, bool enabled) : root_(root), enabled_(enabled) {}

  bool enabled() const { return enabled_; }
  // The Windows path of the log; records written before it is known wait in the pending text.
  void SetPath(std::string path) { path_ = std::move(path); }
  const std::string& path() const { return path_; }

  // Appends one record and its line end. When the log cannot be opened the record waits, with its
  // line end, and goes out in front of the next record that can be written.
  void Write(std::string_view record);

 private:
  const common::WinRoot& root_;
  bool enabled_;
  std::string path_;
  std::string pending_;
};

// "KEYWORD: "a", "b"": every field in double quotes, separated by a comma and a space.
std::string LogRecord(std::string_view keyword, std::initializer_list<std::string_view> fields);
// A DIRECTORY record: one line per created level, parent first, then an empty line.
std::string DirectoryRecord(const std::vector<std::string>& created);
// Texts go into records without their own line ending.
std::string WithoutLineEnd(std::string_view text);

}  // namespace setup
