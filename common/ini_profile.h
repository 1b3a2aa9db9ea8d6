// Settings files of the section / key = value form, with the semantics of the Windows private
// profile: sections and keys match without regard to case, the first match wins, and a key with an
// empty value is present. Edits keep every other byte of the file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A settings file held in memory as its lines, so that an edit rewrites only what it changes.
class IniDocument {
 public:
  static IniDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  // The value of the first matching key in the first matching section; nullopt when missing.
  // Surrounding blanks of keys and values are not part of them, and a value enclosed in a pair of
  // double or single quotes loses them, as the Windows profile reads it. The first "=" of a line
  // splits key from value; a line starting with ";" is a comment; key lines before the first
  // section belong to no section and are never found (they are kept as they are).
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Replaces the first matching key's value (keeping the key's spelling and the blanks before the
  // value), or adds the key after the last key of the first matching section, or appends a new
  // section at the end. Uses the file's own line ending for new lines. Returns false and changes
  // nothing when the text could not be read back as given (see CanStore).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the key from the first matching section (every copy of it there, so that it reads as
  // missing afterwards); returns whether there was one.
  bool Remove(std::string_view section, std::string_view key);
  // Removes every section of that name with all its lines; returns whether there was one.
  bool RemoveSection(std::string_view section);

  bool HasSection(std::string_view section) const;
  // Names as written, each name once (compared without regard to case), in file order.
  std::vector<std::string> Sections() const;
  // The keys of the first matching section, each once, in file order.
  std::vector<std::string> Keys(std::string_view section) const;

  // Whether Set can store these texts so that Get reads them back: no line breaks anywhere, a
  // section without "]", a non-empty key without "=" that does not start with "[" or ";".
  static bool CanStore(std::string_view section, std::string_view key, std::string_view value);

 private:
  struct Line {
    std::string text;  // without its line ending
    std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
  };
  void InsertLine(size_t position, std::string text);
  void AppendSection(std::string_view section, const std::string& key_line);
  void EraseLines(size_t first, size_t last);

  std::string bom_;  // a leading UTF-8 byte order mark, kept apart so that the first line is seen
  std::vector<Line> lines_;
  std::string newline_ = "\r\n";
};

// Decimal conversion as the profile reads integers: optional blanks, an optional minus sign, then
// digits up to the first non-digit; no digits (an empty value included) reads as 0. Wraps to 32 bits.
int32_t ParseProfileInt(std::string_view text);

// The whole file parsed; nullopt when it cannot be read (missing, unreadable, or over 16 MiB).
std::optional<IniDocument> ReadProfileFile(const std::filesystem::path& file);

// Reads one value from a file; nullopt when the file, the section or the key is missing.
std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);

// Rewrites a file with one value changed (nullopt removes the key), under an exclusive lock of
// the file's folder, through a temporary file in the same folder renamed over the original. Creates
// the file when it does not exist, but not its folder. Returns false (and leaves the file as it
// was) on any I/O error or when the texts cannot be stored (IniDocument::CanStore).
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::optional<std::string_view> value);

// Applies any edit to a whole file with the same locking and atomic replacement. A file the edit
// leaves unchanged is not rewritten.
bool EditProfileFile(const std::filesystem::path& file, const std::function<void(IniDocument&)>& edit);

}  // namespace common
