// A text file as its lines, each with its own line ending, so that edits keep every other byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace setup {

struct TextLine {
  std::string text;    // without its line ending
  std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

struct TextLines {
  std::vector<TextLine> lines;
  std::string newline = "\r\n";  // the file's own line ending, for lines that are added

  static TextLines Parse(std::string_view bytes);
  std::string Serialize() const;
  // A line added after the current last line: the last line gets its ending first when it lacked one.
  void Append(std::string text);
};

}  // namespace setup
