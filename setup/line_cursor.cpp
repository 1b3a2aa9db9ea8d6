// Reading one install-script line as keywords, words and quoted strings.
#include "setup/line_cursor.h"

namespace setup {

// Only ASCII letters count as letters: bytes above 127 belong to no character class, so a keyword
// never starts with or contains them.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A comma counts as a separator, so "a, b" and "a b" read as the same two words.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

LineCursor::LineCursor(std::string text, const Variables* early)
    : text_(std::move(text)), early_(early) {}

void LineCursor::SkipSeparators() {
  while (pos_ < text_.size() && IsSeparator(text_[pos_])) ++pos_;
}

bool LineCursor::AtEnd() { return pos_ >= text_.size(); }

// Nothing happens without an early table, past the end, or when the text at that point is not an
// early variable.
void LineCursor::ReplaceEarlyVariable(size_t at) {
  if (early_ == nullptr || at >= text_.size()) return;
  auto v = VarAtStart(std::string_view(text_).substr(at));
  if (!v || !IsEarlyVariable(*v)) return;
  // Only the name's characters are replaced and the position is not moved, so the read that
  // follows starts at the first character of the substituted value.
  text_.replace(at, VarName(*v).size(), (*early_)[*v]);
}

std::string LineCursor::Keyword() {
  SkipSeparators();
  size_t start = pos_;
  // A keyword is a letter followed by letters or digits; text starting with anything else gives an
  // empty keyword.
  if (pos_ < text_.size() && IsLetter(text_[pos_])) {
    ++pos_;
    while (pos_ < text_.size() && (IsLetter(text_[pos_]) || IsDigit(text_[pos_]))) ++pos_;
  }
  std::string keyword = text_.substr(start, pos_ - start);
  while (pos_ < text_.size() && (IsSeparator(text_[pos_]) || text_[pos_] == ':')) ++pos_;
  return keyword;
}

std::string LineCursor::Word() {
  SkipSeparators();
  ReplaceEarlyVariable(pos_);
  size_t start = pos_;
  while (pos_ < text_.size() && !IsSeparator(text_[pos_]) && text_[pos_] != '=') ++pos_;
  std::string word = text_.substr(start, pos_ - start);
  SkipSeparators();
  return word;
}

std::optional<std::string> LineCursor::Quoted() {
  SkipSeparators();
  if (Peek() != '"') return std::nullopt;
  // The variable is looked for just inside the opening quote, so "$SYSTEM$\x" is substituted too.
  ReplaceEarlyVariable(pos_ + 1);
  ++pos_;
  std::string out;
  while (pos_ < text_.size()) {
    char c = text_[pos_++];
    // A doubled quote stands for one, so "a""b" gives a"b; a string with no closing quote runs to
    // the end of the line.
    if (c == '"') {
      if (Peek() == '"') {
        out.push_back('"');
        ++pos_;
        continue;
      }
      break;
    }
    out.push_back(c);
  }
  SkipSeparators();
  return out;
}

std::string LineCursor::Name() {
  SkipSeparators();
  if (Peek() == '"') return *Quoted();
  return Word();
}

bool LineCursor::Equals() {
  // No separators are skipped here; Word has already skipped those that follow the word.
  if (Peek() != '=') return false;
  ++pos_;
  return true;
}

std::optional<std::string> LineCursor::Parenthesised() {
  SkipSeparators();
  if (Peek() != '(') return std::nullopt;
  // The first ')' closes the text, so nesting is not matched: "(a(b)c)" gives "a(b" and leaves
  // "c)".
  size_t close = text_.find(')', pos_);
  if (close == std::string::npos) return std::nullopt;
  std::string inside = text_.substr(pos_ + 1, close - pos_ - 1);
  pos_ = close + 1;
  SkipSeparators();
  return inside;
}

}  // namespace setup
