// Reading one install-script line as keywords, words and quoted strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "setup/variables.h"

namespace setup {

// A line and a reading position. Words that begin with an early variable ($SOURCEDIR$, $SYSTEM$,
// ...) have that name replaced in the line text before they are read.
class LineCursor {
 public:
  LineCursor(std::string text, const Variables* early);

  std::string Keyword();
  std::string Word();
  // A quoted string; nullopt (nothing consumed) when the text does not start with a double quote.
  std::optional<std::string> Quoted();
  std::string QuotedOrEmpty() { return Quoted().value_or(std::string()); }
  std::string Name();  // a quoted string, or a word
  bool Equals();
  std::optional<std::string> Parenthesised();
  bool AtEnd();
  void SkipSeparators();
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  void Advance() { if (pos_ < text_.size()) ++pos_; }
  std::string_view Rest() const { return std::string_view(text_).substr(pos_); }
  const std::string& text() const { return text_; }
  size_t position() const { return pos_; }
  void set_position(size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }

 private:
  void ReplaceEarlyVariable(size_t at);

  std::string text_;
  size_t pos_ = 0;
  const Variables* early_;
};

bool IsSeparator(char c);
bool IsLetter(char c);
bool IsDigit(char c);

}  // namespace setup
