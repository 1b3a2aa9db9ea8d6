// The line-oriented description files of the kit (manifests, rooms, costumes, charsets): a '#'
// starts a comment that runs to the end of its line, and a line is words between blanks.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"

namespace rktool {

// The words of one line, its comment cut off.
inline std::vector<std::string> DescriptionWords(std::string_view line) {
  if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Gives statement the words of every line that has any; line_number counts every line read, so
// that the statement's errors can name the line.
template <typename Statement>
void ForEachDescriptionLine(std::string_view text, int& line_number, Statement&& statement) {
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    ++line_number;
    const std::vector<std::string> words = DescriptionWords(line);
    if (!words.empty()) statement(words);
  }
}

// The text of a description file; nullopt when it cannot be read or holds more than limit bytes.
inline std::optional<std::string> ReadDescriptionFile(const std::filesystem::path& file, size_t limit) {
  const auto bytes = common::ReadWholeFile(file, limit);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace rktool
