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
  // Surrounding blanks of keys and values are not part of them.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Replaces the first matching key's value, or appends the key to the first matching section,
  // or appends a new section at the end. Uses the file's own line ending for new lines.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key; returns whether there was one.
  bool Remove(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Line {
    std::string text;  // without its line ending
    std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
  };
  std::vector<Line> lines_;
  std::string newline_ = "\r\n";
};

// Decimal conversion as the profile reads integers: optional blanks, an optional minus sign, then
// digits up to the first non-digit; no digits (an empty value included) reads as 0. Wraps to 32 bits.
int32_t ParseProfileInt(std::string_view text);

// Reads one value from a file; nullopt when the file, the section or the key is missing.
std::optional<std::string> ReadProfileString(const std::filesystem::path& file,
                                             std::string_view section, std::string_view key);

// Rewrites a file with one value changed (nullopt removes the key), under an exclusive lock of
// "<file>.lock", through a temporary file in the same folder renamed over the original. Creates
// the file when it does not exist. Returns false (and leaves the file as it was) on any I/O error.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::optional<std::string_view> value);

// Applies any edit to a whole file with the same locking and atomic replacement.
bool EditProfileFile(const std::filesystem::path& file, const std::function<void(IniDocument&)>& edit);

}  // namespace common
