// Short (eight-plus-three) forms of Windows paths.
#include "setup/short_names.h"

#include "setup/line_cursor.h"
#include "setup/variables.h"

namespace setup {

namespace {

// Drops spaces and dots and upper-cases the rest; other characters are kept.
std::string Plain(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '.') out.push_back(c);
  }
  return Upper(out);
}

}  // namespace

// "readme.txt" fits and becomes "README.TXT". "Program Files" has a space and becomes "PROGRA~1".
// "a.tar.gz" splits at the last dot, and the dot left in its base gives "ATAR~1.GZ". ".profile"
// has an empty base and becomes "~1.PRO".
std::string ShortComponent(std::string_view name) {
  size_t dot = name.rfind('.');
  std::string_view base = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  bool fits = !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
              name.find(' ') == std::string_view::npos && base.find('.') == std::string_view::npos;
  if (fits) return Upper(name);
  std::string out = Plain(base).substr(0, 6) + "~1";
  if (!extension.empty()) out += "." + Plain(extension).substr(0, 3);
  return out;
}

std::string ShortPath(std::string_view path) {
  std::string out;
  size_t start = 0;
  // The <= lets the part after a final backslash be handled, so "C:\Long Name\" gives
  // "C:\LONGNA~1\". Empty parts and a leading drive like "C:" are copied unchanged.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    bool is_drive = start == 0 && part.size() == 2 && part[1] == ':';
    out += (part.empty() || is_drive) ? std::string(part) : ShortComponent(part);
    if (end < path.size()) out += '\\';
    start = end + 1;
  }
  return out;
}

}  // namespace setup
