// Settings files with the private-profile semantics, kept as lines so that edits are byte-exact
// everywhere except where they change something, and written under a lock by atomic replacement.
#include "common/ini_profile.h"

#include <algorithm>
#include <system_error>

#include "common/atomic_file.h"

namespace common {
namespace {

// 16 << 20 is 16,777,216 bytes, the cap both readers pass to ReadWholeFile.
constexpr uint64_t kMaxProfileBytes = uint64_t{16} << 20;

// "\r" and "\n" are not blanks, since Parse has already split lines at them.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only ASCII letters fold, so names with bytes above 127 match only byte for byte.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

enum class LineKind { Other, Section, Key };

// What one line of the file means. Views point into the line's text.
struct LineMeaning {
  LineKind kind = LineKind::Other;
  std::string_view name;     // the section name or the key, trimmed
  std::string_view value;    // the value, trimmed (keys only)
  // Set replaces the line from here on, which keeps the key and the blanks before the value.
  size_t value_offset = 0;   // where the value starts in the line (keys only)
};

// "[name]" with anything after the "]" ignored; "key = value" split at the first "="; lines
// starting with ";", lines without "=", an empty key and a "[" without "]" mean nothing.
LineMeaning Classify(std::string_view text) {
  LineMeaning meaning;
  const std::string_view body = Trim(text);
  if (body.empty() || body.front() == ';') return meaning;
  // "[ Main ] ; x" gives the name "Main".
  if (body.front() == '[') {
    const size_t close = body.find(']');
    if (close == std::string_view::npos) return meaning;
    meaning.kind = LineKind::Section;
    meaning.name = Trim(body.substr(1, close - 1));
    return meaning;
  }
  // The split uses the untrimmed line, so value_offset counts from the line's start: "  a = b "
  // has "=" at 4, value_offset 6 and value "b".
  const size_t equals = text.find('=');
  if (equals == std::string_view::npos) return meaning;
  const std::string_view key = Trim(text.substr(0, equals));
  if (key.empty()) return meaning;
  size_t value_offset = equals + 1;
  while (value_offset < text.size() && IsBlank(text[value_offset])) ++value_offset;
  meaning.kind = LineKind::Key;
  meaning.name = key;
  meaning.value = Trim(text.substr(value_offset));
  meaning.value_offset = value_offset;
  return meaning;
}

// "'x'" gives x, while a lone '"' or a mismatched pair such as "'x\"" stays as it is.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument document;
  constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
  if (bytes.starts_with(kUtf8Bom)) {
    // The mark is kept apart so the first line classifies as its text, and Serialize puts it back
    // in front.
    document.bom_ = kUtf8Bom;
    bytes.remove_prefix(kUtf8Bom.size());
  }
  size_t crlf = 0;
  size_t lf = 0;
  size_t cr = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      // A last line without a line ending is stored with an empty ending, so Serialize restores it
      // exactly.
      document.lines_.push_back({std::string(bytes.substr(start)), ""});
      break;
    }
    std::string ending;
    // "\r\n" counts as one ending only when both bytes are present. "a\r\r\n" gives "a" ending
    // "\r", then "" ending "\r\n".
    if (bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n') {
      ending = "\r\n";
      ++crlf;
    } else if (bytes[stop] == '\r') {
      ending = "\r";
      ++cr;
    } else {
      ending = "\n";
      ++lf;
    }
    document.lines_.push_back({std::string(bytes.substr(start, stop - start)), ending});
    start = stop + ending.size();
  }
  // New lines follow the file's most common ending; a tie (a new file too) prefers CRLF.
  if (lf > crlf && lf >= cr) {
    // With 3 LF, 2 CRLF and 0 CR, LF wins. With 2 LF and 2 CR, LF wins through >=. With 1 CRLF and
    // 1 LF, CRLF stays.
    document.newline_ = "\n";
  } else if (cr > crlf && cr > lf) {
    document.newline_ = "\r";
  }
  return document;
}

// Concatenation restores every byte Parse split up, so an unedited document serializes to its
// input.
std::string IniDocument::Serialize() const {
  std::string bytes = bom_;
  size_t total = bom_.size();
  for (const auto& line : lines_) total += line.text.size() + line.ending.size();
  bytes.reserve(total);
  for (const auto& line : lines_) {
    bytes += line.text;
    bytes += line.ending;
  }
  return bytes;
}

namespace {

// The lines [header, end) of one section, end being the next section's header or the end.
struct SectionSpan {
  size_t header;
  size_t end;
};

template <typename Lines>
std::optional<SectionSpan> FirstSection(const Lines& lines, std::string_view section, size_t from = 0) {
  const std::string_view wanted = Trim(section);
  for (size_t i = from; i < lines.size(); ++i) {
    const LineMeaning meaning = Classify(lines[i].text);
    if (meaning.kind != LineKind::Section || !EqualsNoCase(meaning.name, wanted)) continue;
    size_t end = i + 1;
    while (end < lines.size() && Classify(lines[end].text).kind != LineKind::Section) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

template <typename Lines>
std::optional<size_t> FirstKey(const Lines& lines, SectionSpan span, std::string_view key) {
  const std::string_view wanted = Trim(key);
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const LineMeaning meaning = Classify(lines[i].text);
    if (meaning.kind == LineKind::Key && EqualsNoCase(meaning.name, wanted)) return i;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  const auto span = FirstSection(lines_, section);
  if (!span) return std::nullopt;
  const auto line = FirstKey(lines_, *span, key);
  if (!line) return std::nullopt;
  // `Path = "C:\x" ` reads as C:\x.
  return std::string(StripQuotes(Classify(lines_[*line].text).value));
}

// Each test prevents a misread. A "]" would close the header early, an "=" in the key would split
// the line earlier, and a leading "[" or ";" would make the line a header or a comment.
bool IniDocument::CanStore(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view trimmed_key = Trim(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return false;
  if (section.find(']') != std::string_view::npos) return false;
  if (trimmed_key.empty() || trimmed_key.find('=') != std::string_view::npos) return false;
  return trimmed_key.front() != '[' && trimmed_key.front() != ';';
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  if (!CanStore(section, key, value)) return false;
  // A new line gets no blanks around "=": "Key=value".
  const std::string key_line = std::string(Trim(key)) + "=" + std::string(value);
  const auto span = FirstSection(lines_, section);
  if (!span) {
    AppendSection(section, key_line);
    return true;
  }
  if (const auto line = FirstKey(lines_, *span, key)) {
    auto& text = lines_[*line].text;
    // "Name = old" becomes "Name = new", with the key's spelling and the blanks kept.
    text = text.substr(0, Classify(text).value_offset) + std::string(value);
    return true;
  }
  // Goes after the section's last key line, ahead of trailing comments or blank lines, or right
  // after the header when the section has no keys.
  size_t after = span->header;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    if (Classify(lines_[i].text).kind == LineKind::Key) after = i;
  }
  InsertLine(after + 1, key_line);
  return true;
}

void IniDocument::InsertLine(size_t position, std::string text) {
  // A line inserted after a last line without an ending takes over that missing ending.
  std::string ending = newline_;
  // For "a\n" followed by "b" with no ending, appending "c" gives "b" the ending newline_ and "c"
  // none, so the file still ends without a line ending.
  if (position > 0 && position == lines_.size() && lines_.back().ending.empty()) {
    lines_.back().ending = newline_;
    ending.clear();
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position), Line{std::move(text), ending});
}

void IniDocument::AppendSection(std::string_view section, const std::string& key_line) {
  // Separates the new section with a blank line unless the file is empty or already ends in a
  // blank line.
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) InsertLine(lines_.size(), "");
  InsertLine(lines_.size(), "[" + std::string(Trim(section)) + "]");
  InsertLine(lines_.size(), key_line);
}

void IniDocument::EraseLines(size_t first, size_t last) {
  // Erasing the last line must not give the file a final line ending it did not have.
  const bool keeps_missing_ending = last == lines_.size() && lines_.back().ending.empty();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(last));
  // Erasing "b" from "a\nb" leaves "a" with no ending.
  if (keeps_missing_ending && !lines_.empty()) lines_.back().ending.clear();
}

bool IniDocument::Remove(std::string_view section, std::string_view key) {
  const auto span = FirstSection(lines_, section);
  if (!span) return false;
  bool removed = false;
  const std::string_view wanted = Trim(key);
  // Walks downward from end - 1 to header + 1, so an erase never shifts a line still to be
  // visited.
  for (size_t i = span->end; i-- > span->header + 1;) {
    const LineMeaning meaning = Classify(lines_[i].text);
    if (meaning.kind == LineKind::Key && EqualsNoCase(meaning.name, wanted)) {
      EraseLines(i, i + 1);
      removed = true;
    }
  }
  return removed;
}

bool IniDocument::RemoveSection(std::string_view section) {
  bool removed = false;
  // Searches again from the top after each erase, because erasing shifts the lines, until no
  // section of that name is left.
  while (const auto span = FirstSection(lines_, section)) {
    EraseLines(span->header, span->end);
    removed = true;
  }
  return removed;
}

bool IniDocument::HasSection(std::string_view section) const {
  return FirstSection(lines_, section).has_value();
}

namespace {

// Keeps the first spelling seen and drops later case variants.
void AddUnique(std::vector<std::string>& names, std::string_view name) {
  for (const auto& known : names) {
    if (EqualsNoCase(known, name)) return;
  }
  names.emplace_back(name);
}

}  // namespace

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    const LineMeaning meaning = Classify(line.text);
    if (meaning.kind == LineKind::Section) AddUnique(names, meaning.name);
  }
  return names;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
  std::vector<std::string> names;
  const auto span = FirstSection(lines_, section);
  if (!span) return names;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    const LineMeaning meaning = Classify(lines_[i].text);
    if (meaning.kind == LineKind::Key) AddUnique(names, meaning.name);
  }
  return names;
}

// "  -12ab" gives -12, "+5" gives 0 because "+" is not accepted, and "4294967297" wraps to 1.
int32_t ParseProfileInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  // Unsigned arithmetic wraps to 32 bits however many digits follow.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  // Negation modulo 2^32: "-2147483648" gives 2147483648, which casts to INT32_MIN.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::optional<IniDocument> ReadProfileFile(const std::filesystem::path& file) {
  const auto bytes = ReadWholeFile(file, kMaxProfileBytes);
  if (!bytes) return std::nullopt;
  return IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::string> ReadProfileString(const std::filesystem::path& file, std::string_view section,
                                             std::string_view key) {
  const auto document = ReadProfileFile(file);
  if (!document) return std::nullopt;
  return document->Get(section, key);
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                        std::optional<std::string_view> value) {
  // Rejects an unstorable value before the lock is taken, so the file is not touched at all.
  if (value && !IniDocument::CanStore(section, key, *value)) return false;
  // Results of Set and Remove are ignored. Removing a missing key changes nothing, so an existing
  // file is not rewritten.
  return EditProfileFile(file, [&](IniDocument& document) {
    if (value) {
      document.Set(section, key, *value);
    } else {
      document.Remove(section, key);
    }
  });
}

bool EditProfileFile(const std::filesystem::path& file, const std::function<void(IniDocument&)>& edit) {
  // Writers reaching the file through different links must share one lock. The lock is on the
  // file's folder, so that no lock file is left beside the settings (an installer's tree, a
  // game's Windows directory).
  std::error_code ec;
  // Resolves links so every path to one file locks the same folder. If resolving fails, the path
  // as given is used.
  std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
  if (ec) real = file;
  // The lock object lives to the end of the function, across both the read and the write.
  FileLock lock(real.parent_path(), LockOn::Folder);
  if (!lock.locked()) return false;

  std::string original;
  const bool existed = std::filesystem::exists(std::filesystem::symlink_status(real, ec));
  if (existed) {
    const auto bytes = ReadWholeFile(real, kMaxProfileBytes);
    // An existing file that cannot be read fails, rather than being replaced from an empty
    // document.
    if (!bytes) return false;
    original.assign(bytes->begin(), bytes->end());
  }
  IniDocument document = IniDocument::Parse(original);
  edit(document);
  std::string edited = document.Serialize();
  // A missing file is still written even when the result is empty, so removing a key from a file
  // that does not exist creates an empty file.
  if (existed && edited == original) return true;
  return WriteFileAtomic(real, edited);
}

}  // namespace common
