// A text file as its lines, each with its own line ending.
#include "setup/text_lines.h"

namespace setup {

// Splits at each '\n'; a '\r' just before it goes into the line's ending, not its text. The first
// ending found becomes newline, so a file without any '\n' keeps "\r\n". Empty input gives no
// lines; "a\r\nb" gives "a" ending "\r\n" and "b" ending "".
TextLines TextLines::Parse(std::string_view bytes) {
  TextLines out;
  bool newline_known = false;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    TextLine line;
    if (end == std::string_view::npos) {
      line.text = std::string(bytes.substr(start));
      start = bytes.size();
    } else {
      size_t text_end = (end > start && bytes[end - 1] == '\r') ? end - 1 : end;
      line.text = std::string(bytes.substr(start, text_end - start));
      line.ending = std::string(bytes.substr(text_end, end + 1 - text_end));
      if (!newline_known) {
        out.newline = line.ending;
        newline_known = true;
      }
      start = end + 1;
    }
    out.lines.push_back(std::move(line));
  }
  return out;
}

std::string TextLines::Serialize() const {
  std::string out;
  for (const TextLine& line : lines) out += line.text + line.ending;
  return out;
}

void TextLines::Append(std::string text) {
  // Without giving the old last line an ending first, the added text would run onto it when
  // serialized.
  if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = newline;
  lines.push_back(TextLine{std::move(text), newline});
}

}  // namespace setup
