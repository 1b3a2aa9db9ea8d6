// The registry: keys and values in memory, and the REGEDIT4 file that keeps them.
#include "setup/registry.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "common/atomic_file.h"
#include "setup/variables.h"

namespace setup {

namespace {

// A root's code is its index here plus one, so HKEY_CLASSES_ROOT is 1 and HKEY_DYN_DATA is 6. Code
// 0 means no root, which the reader uses for "no key line yet".
constexpr std::array<std::string_view, kRegistryRootCount> kRootNames = {
    "HKEY_CLASSES_ROOT", "HKEY_USERS", "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
    "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

constexpr std::string_view kHeader = "REGEDIT4";
// The largest registry file LoadRegistry will read: 64 MiB.
constexpr uint64_t kMaxRegistryFile = uint64_t{64} << 20;

// Empty components are dropped, so "\A\\B\" gives "A" and "B", and an empty path gives none, which
// means the root itself. The loop runs while start equals the size so the last component is kept.
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The root's name followed by the first `levels` components.
std::string FullPath(int root, const std::vector<std::string_view>& parts, size_t levels) {
  std::string out(RegistryRootName(root));
  for (size_t i = 0; i < levels; ++i) {
    out += '\\';
    out += parts[i];
  }
  return out;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Callers pass only hex digits, at most 8, so the value fits. `| 0x20` lowers 'A'..'F' to
// 'a'..'f'.
uint32_t HexValue(std::string_view digits) {
  uint32_t value = 0;
  for (char c : digits) {
    int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// Escapes exactly the characters QuotedText unescapes, so a written name or string reads back
// unchanged.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The text of a string value that the quoted form can hold: one terminating zero, no other zero
// and no line break.
std::optional<std::string_view> PlainString(const RegistryValue& value) {
  if (value.type != kRegSz || value.data.empty() || value.data.back() != 0) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
  if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return std::nullopt;
  return text;
}

// Picks the first form that fits. A plain string is written quoted. A DWORD of exactly four bytes
// is read little-endian and written as eight digits, so bytes 01 00 00 00 give "dword:00000001".
// Anything else becomes a hex list, with the type in parentheses unless it is binary, so type 2
// with bytes 41 00 gives "hex(2):41,00".
std::string DataText(const RegistryValue& value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (auto text = PlainString(value)) return Quote(*text);
  if (value.type == kRegDword && value.data.size() == 4) {
    uint32_t n = static_cast<uint32_t>(value.data[0]) | static_cast<uint32_t>(value.data[1]) << 8 |
                 static_cast<uint32_t>(value.data[2]) << 16 | static_cast<uint32_t>(value.data[3]) << 24;
    std::string out = "dword:";
    for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(n >> shift) & 15];
    return out;
  }
  std::string out = "hex";
  if (value.type != kRegBinary) {
    std::string type;
    uint32_t t = value.type;
    // A do-while so that type 0 still gives the digit "0".
    do {
      type.insert(type.begin(), kDigits[t & 15]);
      t >>= 4;
    } while (t != 0);
    out += "(" + type + ")";
  }
  out += ':';
  for (size_t i = 0; i < value.data.size(); ++i) {
    if (i != 0) out += ',';
    out += kDigits[value.data[i] >> 4];
    out += kDigits[value.data[i] & 15];
  }
  return out;
}

// Reading one file: a cursor over its lines.
class Regedit4Reader {
 public:
  // The reader keeps a view of text, so the text must outlive it.
  explicit Regedit4Reader(std::string_view text) : text_(text) {}

  std::variant<Registry, RegistryReadError> Read();

 private:
  bool NextLine(std::string_view& line);
  std::optional<std::string> QuotedText(std::string_view& text);
  bool KeyLine(std::string_view line);
  bool ValueLine(std::string_view line);
  bool HexList(std::string_view text, std::vector<uint8_t>& bytes);
  RegistryReadError Error(std::string reason) const { return RegistryReadError{line_number_, std::move(reason)}; }

  std::string_view text_;
  size_t position_ = 0;
  int line_number_ = 0;
  // Built up line by line and moved out by Read on success.
  Registry registry_;
  // The key the last key line named; each following value line is stored there.
  int root_ = 0;
  std::string key_;
  // Set by a failing line parser and turned into the error by Read.
  std::string reason_;
};

// Lines end at '\n'. Trailing blanks and '\r' are trimmed, so CRLF files read the same as LF
// files. line_number_ counts from 1 for error reports, and a final newline yields no extra empty
// line.
bool Regedit4Reader::NextLine(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  size_t end = text_.find('\n', position_);
  if (end == std::string_view::npos) end = text_.size();
  line = TrimRight(text_.substr(position_, end - position_));
  position_ = end + 1;
  ++line_number_;
  return true;
}

// A double-quoted text in which a backslash takes the next character as it is.
std::optional<std::string> Regedit4Reader::QuotedText(std::string_view& text) {
  // On success the quoted text, including its closing quote, is removed from `text`. A backslash
  // before the end keeps the next character literally, so `"a\"b"` gives `a"b`.
  if (text.empty() || text.front() != '"') return std::nullopt;
  std::string out;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return std::nullopt;
}

// Read has already checked for '['. The root name runs up to the first backslash and the rest is
// the key path, so "[HKEY_USERS]" names the root itself. The key is created even without values,
// so empty keys survive a round trip.
bool Regedit4Reader::KeyLine(std::string_view line) {
  if (line.size() < 2 || line.back() != ']') {
    reason_ = "a key line does not end with ']'";
    return false;
  }
  std::string_view inside = line.substr(1, line.size() - 2);
  if (!inside.empty() && inside.front() == '-') {
    reason_ = "a key deletion has no place in a registry file";
    return false;
  }
  size_t slash = inside.find('\\');
  auto root = RegistryRootCode(inside.substr(0, slash));
  if (!root) {
    reason_ = "unknown root key";
    return false;
  }
  root_ = *root;
  key_ = slash == std::string_view::npos ? std::string() : std::string(inside.substr(slash + 1));
  registry_.CreateKey(root_, key_);
  return true;
}

// Takes bytes of one or two hex digits separated by commas, with optional blanks. An empty list
// gives no bytes, while a trailing comma or a three-digit byte fails. For example, "0a, 1,ff"
// gives 0x0a, 0x01 and 0xff.
bool Regedit4Reader::HexList(std::string_view text, std::vector<uint8_t>& bytes) {
  text = TrimLeft(text);
  if (text.empty()) return true;
  for (;;) {
    size_t digits = 0;
    while (digits < text.size() && IsHexDigit(text[digits])) ++digits;
    if (digits == 0 || digits > 2) return false;
    bytes.push_back(static_cast<uint8_t>(HexValue(text.substr(0, digits))));
    text = TrimLeft(text.substr(digits));
    if (text.empty()) return true;
    if (text.front() != ',') return false;
    text = TrimLeft(text.substr(1));
  }
}

bool Regedit4Reader::ValueLine(std::string_view line) {
  if (root_ == 0) {
    reason_ = "a value before any key";
    return false;
  }
  RegistryValue value;
  // '@' is the default value, whose name stays empty.
  if (line.front() == '@') {
    line.remove_prefix(1);
  } else {
    auto name = QuotedText(line);
    if (!name) {
      reason_ = "a value name without its closing quote";
      return false;
    }
    value.name = std::move(*name);
  }
  line = TrimLeft(line);
  if (line.empty() || line.front() != '=') {
    reason_ = "a value without '='";
    return false;
  }
  line = TrimLeft(line.substr(1));
  if (!line.empty() && line.front() == '"') {
    auto text = QuotedText(line);
    if (!text || !TrimLeft(line).empty()) {
      reason_ = "a string value that is not one quoted text";
      return false;
    }
    value.data.assign(text->begin(), text->end());
    value.data.push_back(0);
  } else if (StartsWithNoCase(line, "dword:")) {
    std::string_view digits = line.substr(6);
    if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
      reason_ = "a dword value that is not 1 to 8 hexadecimal digits";
      return false;
    }
    uint32_t n = HexValue(digits);
    value.type = kRegDword;
    value.data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
                  static_cast<uint8_t>(n >> 24)};
  } else if (StartsWithNoCase(line, "hex")) {
    line.remove_prefix(3);
    value.type = kRegBinary;
    if (!line.empty() && line.front() == '(') {
      size_t close = line.find(')');
      // Without ')' the digits are empty and the line fails, so the remove_prefix below only runs
      // once close has been found.
      std::string_view digits = line.substr(1, close == std::string_view::npos ? 0 : close - 1);
      if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
        reason_ = "a value type that is not 1 to 8 hexadecimal digits";
        return false;
      }
      value.type = HexValue(digits);
      line.remove_prefix(close + 1);
    }
    if (line.empty() || line.front() != ':') {
      reason_ = "a hex value without ':'";
      return false;
    }
    std::string list(line.substr(1));
    std::string_view next;
    // A list ending in a backslash continues on the next line. That line is consumed and counted,
    // and the backslash is removed. At the end of the file the backslash stays, and HexList
    // rejects it.
    while (!list.empty() && list.back() == '\\' && NextLine(next)) {
      list.pop_back();
      list += TrimLeft(next);
    }
    if (!HexList(list, value.data)) {
      reason_ = "a hex list that is not bytes separated by commas";
      return false;
    }
  } else {
    reason_ = "a value that is neither a string, a dword nor a hex list";
    return false;
  }
  registry_.SetValue(root_, key_, std::move(value));
  return true;
}

std::variant<Registry, RegistryReadError> Regedit4Reader::Read() {
  std::string_view line;
  // The first line must be exactly REGEDIT4 (case-sensitive) after trailing blanks are trimmed.
  if (!NextLine(line) || line != kHeader) return Error("the file does not begin with REGEDIT4");
  while (NextLine(line)) {
    line = TrimLeft(line);
    // Blank lines and lines starting with ';' are skipped.
    if (line.empty() || line.front() == ';') continue;
    bool ok = false;
    if (line.front() == '[') ok = KeyLine(line);
    else if (line.front() == '"' || line.front() == '@') ok = ValueLine(line);
    else reason_ = "a line that is neither a key nor a value";
    if (!ok) return Error(reason_);
  }
  return std::move(registry_);
}

}  // namespace

// Matching ignores case and returns the index plus one, following kRootNames.
std::optional<int> RegistryRootCode(std::string_view name) {
  for (size_t i = 0; i < kRootNames.size(); ++i) {
    if (EqualNoCase(name, kRootNames[i])) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// The code must be 1 to kRegistryRootCount; it is not checked.
std::string_view RegistryRootName(int code) { return kRootNames[static_cast<size_t>(code - 1)]; }

// CreateKey also creates every ancestor, so all five roots named here exist too.
Registry Registry::Fresh() {
  Registry registry;
  registry.CreateKey(kLocalMachine, "SOFTWARE");
  registry.CreateKey(kLocalMachine, "SYSTEM");
  registry.CreateKey(kClassesRoot, "CLSID");
  registry.CreateKey(kCurrentUser, "Software");
  registry.CreateKey(kUsers, ".DEFAULT");
  return registry;
}

// Ranking the backslash below every character makes a key's subkeys sort right after it. For
// example, "A\B" comes before "A B". DeleteKey's scan and the parent-before-child order of
// ToRegedit4 rely on this.
bool Registry::PathOrder::operator()(const std::string& a, const std::string& b) const {
  auto rank = [](char c) { return c == '\\' ? 0 : static_cast<unsigned char>(c) + 1; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

Registry::Key* Registry::Find(int root, std::string_view path) {
  auto parts = Components(path);
  // Keys are looked up by their upper-cased full path, so lookups ignore case and stray
  // backslashes.
  auto it = keys_.find(Upper(FullPath(root, parts, parts.size())));
  return it == keys_.end() ? nullptr : &it->second;
}

const Registry::Key* Registry::Find(int root, std::string_view path) const {
  return const_cast<Registry*>(this)->Find(root, path);
}

bool Registry::KeyExists(int root, std::string_view path) const {
  // An empty path is the root, which counts as existing even when it has no entry.
  return Components(path).empty() || Find(root, path) != nullptr;
}

// Creates the root and every ancestor level, each keeping the case it was first created with. The
// result tells only whether the last level, the key itself, was new. For example, "A\B" on an
// empty registry adds the root, root\A and root\A\B.
bool Registry::CreateKey(int root, std::string_view path) {
  auto parts = Components(path);
  bool created = false;
  for (size_t levels = 0; levels <= parts.size(); ++levels) {
    std::string full = FullPath(root, parts, levels);
    created = keys_.try_emplace(Upper(full), Key{full, {}}).second;
  }
  return created;
}

void Registry::DeleteKey(int root, std::string_view path) {
  auto parts = Components(path);
  std::string upper = Upper(FullPath(root, parts, parts.size()));
  auto it = keys_.lower_bound(upper);
  while (it != keys_.end() && (it->first == upper || it->first.starts_with(upper + "\\"))) it = keys_.erase(it);
}

const RegistryValue* Registry::FindValue(int root, std::string_view path, std::string_view name) const {
  const Key* key = Find(root, path);
  if (key == nullptr) return nullptr;
  for (const RegistryValue& value : key->values) {
    if (EqualNoCase(value.name, name)) return &value;
  }
  return nullptr;
}

// Fails only when a non-root key is missing.
bool Registry::SetValue(int root, std::string_view path, RegistryValue value) {
  Key* key = Find(root, path);
  if (key == nullptr && Components(path).empty()) {  // a root always exists
    CreateKey(root, path);
    key = Find(root, path);
  }
  if (key == nullptr) return false;
  // A value of the same name, ignoring case, keeps its spelling and takes the new type and data,
  // so a later line in a file wins.
  for (RegistryValue& existing : key->values) {
    if (EqualNoCase(existing.name, value.name)) {
      existing.type = value.type;
      existing.data = std::move(value.data);
      return true;
    }
  }
  key->values.push_back(std::move(value));
  return true;
}

void Registry::DeleteValue(int root, std::string_view path, std::string_view name) {
  Key* key = Find(root, path);
  if (key == nullptr) return;
  std::erase_if(key->values, [&](const RegistryValue& value) { return EqualNoCase(value.name, name); });
}

// Lines end with CRLF, and a blank line follows the header and each key. Keys come out in map
// order, each with its stored spelling.
std::string Registry::ToRegedit4() const {
  std::string out = std::string(kHeader) + "\r\n\r\n";
  for (const auto& [upper, key] : keys_) {
    out += "[" + key.path + "]\r\n";
    for (const RegistryValue& value : key.values) {
      out += (value.name.empty() ? std::string("@") : Quote(value.name)) + "=" + DataText(value) + "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

std::variant<Registry, RegistryReadError> ReadRegedit4(std::string_view text) {
  return Regedit4Reader(text).Read();
}

std::filesystem::path RegistryFile(const common::WinRoot& root) { return root.root() / "registry.reg"; }

std::variant<Registry, RegistryReadError> LoadRegistry(const common::WinRoot& root) {
  std::filesystem::path file = RegistryFile(root);
  std::error_code ec;
  // A missing file, checked without following a link, gives a fresh registry. A file that is
  // present must read and parse.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return Registry::Fresh();
  auto bytes = common::ReadWholeFile(file, kMaxRegistryFile);
  if (!bytes) return RegistryReadError{0, "the file cannot be read"};
  return ReadRegedit4(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace setup
