// The script assembler: two passes over the source, the first to place labels (every
// instruction's size is known without them), the second to write the bytes.
#include "tools/script_asm.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "zorbo/script/opcode_table.h"

namespace rktool {
namespace {

using zorbo::OpcodeInfo;
using zorbo::SubOpcode;

// Which block a source produces: set by the kind directive, it decides both the block ID and what
// Payload puts in front of the code.
enum class BlockKind { Script, Local, Entry, Exit, Verbs, Other };

// One source line holding a label, tokens, or both. Split drops lines with neither, and
// ReadDirectives removes directive lines before encoding.
struct Statement {
  int line = 0;
  std::string label;                // a label defined on this line
  std::vector<std::string> tokens;  // the rest: mnemonic and operands
};

// One .verb directive, kept with its line so that a bad target can still be reported after the
// code is assembled; target is a label name or a number.
struct VerbEntry {
  int line = 0;
  int64_t verb = 0;
  std::string target;
};

class Assembler {
 public:
  Assembler(std::string_view source, std::string_view name) : name_(name) { Split(source); }

  // Directives are taken out first, so the kind and the verb table are known before encoding. The
  // statements are then encoded twice into a fresh buffer. Pass 0 records each label at the
  // current code size; this works because a jump to a label not yet seen still writes two
  // placeholder bytes, so every size is already right. Pass 1 resolves the jumps against the
  // complete table. Payload runs last because the verb table needs the labels.
  Bytes Run() {
    ReadDirectives();
    std::vector<uint8_t> code;
    for (int pass = 0; pass < 2; ++pass) {
      code.clear();
      for (const Statement& statement : statements_) {
        // Duplicates are checked only in pass 0, because pass 1 meets the same label names again.
        if (!statement.label.empty() && pass == 0) {
          if (labels_.count(statement.label) != 0) Fail(statement.line, "label '" + statement.label + "' defined twice");
          labels_[statement.label] = static_cast<int64_t>(code.size());
        }
        if (!statement.tokens.empty()) Encode(statement, code, pass == 1);
      }
    }
    return MakeBlock(block_id_, Payload(code));
  }

 private:
  // Every error carries the source name and line, for example "script:12: unknown instruction
  // 'foo'".
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw AsmError(name_ + ":" + std::to_string(line) + ": " + what);
  }

  // ---- Lines and tokens ----
  void Split(std::string_view source) {
    int line_number = 0;
    size_t start = 0;
    // The loop runs while start <= size, so the text after the last newline is still a line. A
    // source ending in '\n' yields one empty final line, which is then dropped.
    while (start <= source.size()) {
      size_t end = source.find('\n', start);
      if (end == std::string_view::npos) end = source.size();
      ++line_number;
      Statement statement;
      statement.line = line_number;
      statement.tokens = Tokenize(source.substr(start, end - start), line_number);
      // A first token such as "loop:" is a label. The size check keeps a lone ":" an ordinary
      // token, and the quote check stops a string like "a:" from becoming a label.
      if (!statement.tokens.empty() && statement.tokens[0].size() > 1 && statement.tokens[0].back() == ':' &&
          statement.tokens[0][0] != '"') {
        statement.label = statement.tokens[0].substr(0, statement.tokens[0].size() - 1);
        if (!ValidLabel(statement.label)) Fail(line_number, "bad label '" + statement.label + "'");
        statement.tokens.erase(statement.tokens.begin());
      }
      if (!statement.label.empty() || !statement.tokens.empty()) statements_.push_back(std::move(statement));
      start = end + 1;
    }
  }

  // Labels may hold only letters, digits, '_' and '.', and must not start with a digit. Operand
  // treats any jump operand starting with a digit, '-' or '+' as a number.
  static bool ValidLabel(std::string_view label) {
    if (label.empty() || std::isdigit(static_cast<unsigned char>(label[0])) != 0) return false;
    for (const char c : label) {
      if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '.') return false;
    }
    return true;
  }

  // Commas count as spaces and ';' ends the line, so "push-byte 5, 6 ; note" gives "push-byte",
  // "5", "6". A quoted string stays one token with its quotes; a backslash skips the next
  // character, so \" does not close the string.
  std::vector<std::string> Tokenize(std::string_view text, int line) const {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ';') break;
      if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == ',') {
        ++i;
        continue;
      }
      if (c == '"') {
        const size_t begin = i++;
        while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
        if (i >= text.size()) Fail(line, "string without its closing quote");
        tokens.emplace_back(text.substr(begin, ++i - begin));
        continue;
      }
      const size_t begin = i;
      while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) == 0 && text[i] != ',' &&
             text[i] != ';') {
        ++i;
      }
      tokens.emplace_back(text.substr(begin, i - begin));
    }
    return tokens;
  }

  // ---- Directives ----
  void ReadDirectives() {
    // Directive statements are consumed here and every other statement moves to rest, so the
    // passes in Run see only labels, instructions and db lines.
    std::vector<Statement> rest;
    bool code_seen = false;
    for (Statement& statement : statements_) {
      if (statement.tokens.empty() || statement.tokens[0].empty() || statement.tokens[0][0] != '.') {
        // Only a line with tokens counts as code; a label standing alone does not stop a later
        // kind directive.
        code_seen = code_seen || !statement.tokens.empty();
        rest.push_back(std::move(statement));
        continue;
      }
      if (!statement.label.empty()) Fail(statement.line, "a label cannot stand before a directive");
      Directive(statement, code_seen);
    }
    statements_ = std::move(rest);
  }

  // .verb returns before the ordering check, so it may appear anywhere after .verbs, even after
  // code. Every other directive sets the block kind, must come before any code and may appear only
  // once.
  void Directive(const Statement& s, bool code_seen) {
    const std::string& name = s.tokens[0];
    const auto expect = [&](size_t count) {
      if (s.tokens.size() != count) Fail(s.line, name + " takes " + std::to_string(count - 1) + " operand(s)");
    };
    if (name == ".verb") {
      expect(3);
      if (kind_ != BlockKind::Verbs) Fail(s.line, ".verb belongs to a .verbs block");
      verbs_.push_back(VerbEntry{s.line, Number(s.line, s.tokens[1], 0, 255), s.tokens[2]});
      return;
    }
    if (code_seen || kind_set_) Fail(s.line, name + " must come first, once");
    kind_set_ = true;
    if (name == ".script") {
      // .script keeps the defaults, kind Script and ID SCRP, but still uses up the one kind
      // directive.
      expect(1);
    } else if (name == ".local") {
      expect(2);
      kind_ = BlockKind::Local;
      block_id_ = "LSCR";
      // The number must lie in 200..255, the same range ReadLayout in the disassembler requires
      // before it writes .local.
      local_number_ = static_cast<uint8_t>(Number(s.line, s.tokens[1], 200, 255));
    } else if (name == ".entry" || name == ".exit") {
      expect(1);
      kind_ = name == ".entry" ? BlockKind::Entry : BlockKind::Exit;
      block_id_ = name == ".entry" ? "ENCD" : "EXCD";
    } else if (name == ".verbs") {
      expect(1);
      kind_ = BlockKind::Verbs;
      block_id_ = "VERB";
    } else if (name == ".block") {
      expect(2);
      kind_ = BlockKind::Other;
      block_id_ = s.tokens[1];
      if (block_id_.size() != 4) Fail(s.line, "a block ID has four characters");
    } else {
      Fail(s.line, "unknown directive " + name);
    }
  }

  // Bytes in front of the code inside the payload: the local number, or the verb table.
  size_t CodeStart() const {
    if (kind_ == BlockKind::Local) return 1;
    // Three bytes per verb entry plus a terminating zero: two entries take 7 bytes.
    if (kind_ == BlockKind::Verbs) return verbs_.size() * 3 + 1;
    return 0;
  }

  // Builds the payload: the local number byte or the verb table, then the code. Labels hold
  // offsets within the code alone, so the shift for the block header and the table happens only
  // here.
  Bytes Payload(const std::vector<uint8_t>& code) const {
    Bytes payload;
    if (kind_ == BlockKind::Local) payload.push_back(local_number_);
    if (kind_ == BlockKind::Verbs) {
      for (const VerbEntry& entry : verbs_) {
        int64_t offset = 0;
        const auto label = labels_.find(entry.target);
        if (label != labels_.end()) {
          // Verb offsets count from the start of the block, so the 8-byte header and the bytes
          // before the code are added. With two entries and a label at code offset 10, the stored
          // offset is 8 + 7 + 10 = 25.
          offset = 8 + static_cast<int64_t>(CodeStart()) + label->second;
        } else {
          // A target that is not a label must be a number already counted from the block start, so
          // an undefined label name fails here as "not a number".
          offset = Number(entry.line, entry.target, 0, 65535);
        }
        if (offset > 65535) Fail(entry.line, "verb entry beyond 64K");
        payload.push_back(static_cast<uint8_t>(entry.verb));
        payload.push_back(static_cast<uint8_t>(offset));
        payload.push_back(static_cast<uint8_t>(offset >> 8));
      }
      // The zero byte ends the table, which is where ReadLayout in the disassembler stops reading
      // entries.
      payload.push_back(0);
    }
    payload.insert(payload.end(), code.begin(), code.end());
    return payload;
  }

  // ---- Operands ----
  int64_t Number(int line, std::string_view text, int64_t min, int64_t max) const {
    int64_t value = 0;
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    int base = 10;
    // The size > 2 test leaves a bare "0x" in base 10, where it then fails as not a number.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.remove_prefix(2);
    }
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      Fail(line, "'" + std::string(text) + "' is not a number");
    }
    if (negative) value = -value;
    if (value < min || value > max) {
      Fail(line, std::string(text) + " lies outside " + std::to_string(min) + ".." + std::to_string(max));
    }
    return value;
  }

  // Encodes a variable word. G n is n (0..0x0FFF), L n is 0x4000 | n, B n is 0x8000 | n
  // (0..0x7FFF), and V n is any raw word. For example, L3 becomes 0x4003 and B100 becomes 0x8064.
  uint16_t Variable(int line, const std::string& text) const {
    if (text.size() >= 2 && (text[0] == 'G' || text[0] == 'L' || text[0] == 'B')) {
      if (text[0] == 'G') return static_cast<uint16_t>(Number(line, text.substr(1), 0, 0x0FFF));
      if (text[0] == 'L') return static_cast<uint16_t>(0x4000 | Number(line, text.substr(1), 0, 0x0FFF));
      return static_cast<uint16_t>(0x8000 | Number(line, text.substr(1), 0, 0x7FFF));
    }
    if (text.size() >= 2 && text[0] == 'V') return static_cast<uint16_t>(Number(line, text.substr(1), 0, 0xFFFF));
    Fail(line, "'" + text + "' is not a variable (G12, L3, B100 or V0x1234)");
  }

  // Returns a quoted token's bytes without the quotes. \n, \r and \t map to control characters,
  // \xNN reads exactly two hex digits, and any other escaped character stands for itself, which
  // covers \" and \\. Zero bytes are refused because the 's' operand ends its string with a 0.
  std::string StringBytes(int line, const std::string& token) const {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') Fail(line, "expected a \"string\"");
    std::string out;
    for (size_t i = 1; i + 1 < token.size(); ++i) {
      char c = token[i];
      if (c == '\\') {
        const char e = token[++i];
        if (e == 'n') c = '\n';
        else if (e == 'r') c = '\r';
        else if (e == 't') c = '\t';
        else if (e == 'x') {
          // The range 1..255 makes \x00 fail here with the number error.
          c = static_cast<char>(Number(line, "0x" + token.substr(i + 1, 2), 1, 255));
          i += 2;
        } else c = e;
      }
      if (c == 0) Fail(line, "a string cannot hold a 0 byte");
      out.push_back(c);
    }
    return out;
  }

  // Little-endian: 0x1234 is written as 0x34, 0x12. Bits above 16 are dropped, which turns
  // negative values into two's complement: -1 gives FF FF.
  static void Put16(std::vector<uint8_t>& code, int64_t value) {
    code.push_back(static_cast<uint8_t>(value));
    code.push_back(static_cast<uint8_t>(value >> 8));
  }

  // Writes one inline operand of the kind letter taken from the opcode table. final is false in
  // pass 0, where a label jump only reserves its two bytes.
  void Operand(const Statement& s, char kind, const std::string& token, std::vector<uint8_t>& code, bool final) {
    switch (kind) {
      // Signed and unsigned byte values are both accepted: -1 and 255 both store 0xFF.
      case 'b': code.push_back(static_cast<uint8_t>(Number(s.line, token, -128, 255))); return;
      case 'w': Put16(code, Number(s.line, token, -32768, 65535)); return;
      case 'd': {
        // Stored as two little-endian words, low word first, which gives all four bytes in
        // little-endian order.
        const int64_t value = Number(s.line, token, INT32_MIN, UINT32_MAX);
        Put16(code, value);
        Put16(code, value >> 16);
        return;
      }
      case 'v': Put16(code, Variable(s.line, token)); return;
      case 's': {
        const std::string text = StringBytes(s.line, token);
        code.insert(code.end(), text.begin(), text.end());
        code.push_back(0);
        return;
      }
      case 'j': {
        int64_t offset = 0;
        // A jump operand starting with a digit or sign is already an offset; anything else is a
        // label name.
        if (!token.empty() && (std::isdigit(static_cast<unsigned char>(token[0])) != 0 || token[0] == '-' ||
                               token[0] == '+')) {
          offset = Number(s.line, token, -32768, 32767);
        } else if (final) {
          const auto label = labels_.find(token);
          if (label == labels_.end()) Fail(s.line, "no label '" + token + "'");
          // Offsets count from the end of the two offset bytes. An opcode at 10 puts the offset at
          // 11..12, so a label at 5 gives 5 - 13 = -8.
          offset = label->second - static_cast<int64_t>(code.size() + 2);
          if (offset < -32768 || offset > 32767) Fail(s.line, "jump to '" + token + "' is too far");
        }
        Put16(code, offset);
        return;
      }
      default: Fail(s.line, "bad operand kind in the opcode table");
    }
  }

  // db writes each operand as one byte. Otherwise the opcode byte comes first. An operand string
  // starting with 'u' means a sub-instruction byte follows, given by name or number, and a sub
  // found in the table appends its own operand kinds. A sub number the table lacks adds no
  // operands.
  void Encode(const Statement& s, std::vector<uint8_t>& code, bool final) {
    const std::string& mnemonic = s.tokens[0];
    if (mnemonic == "db") {
      if (s.tokens.size() < 2) Fail(s.line, "db needs at least one byte");
      for (size_t i = 1; i < s.tokens.size(); ++i) code.push_back(static_cast<uint8_t>(Number(s.line, s.tokens[i], -128, 255)));
      return;
    }
    const std::optional<uint8_t> opcode = FindOpcode(mnemonic);
    if (!opcode) Fail(s.line, "unknown instruction '" + mnemonic + "'");
    const OpcodeInfo& info = zorbo::OpcodeAt(*opcode);
    code.push_back(*opcode);
    std::string operands(info.operands);
    size_t next = 1;
    if (!operands.empty() && operands[0] == 'u') {
      if (s.tokens.size() < 2) Fail(s.line, mnemonic + " needs a sub-instruction");
      const uint8_t sub = SubValue(s.line, info, s.tokens[1]);
      code.push_back(sub);
      next = 2;
      operands.erase(0, 1);
      if (const SubOpcode* known = zorbo::FindSubOpcode(info, sub)) operands += known->operands;
    }
    // The token count must match the operand kinds exactly, so a missing or extra operand fails
    // instead of shifting later bytes.
    if (s.tokens.size() - next != operands.size()) {
      Fail(s.line, mnemonic + " takes " + std::to_string(operands.size()) + " operand(s)");
    }
    for (const char kind : operands) Operand(s, kind, s.tokens[next++], code, final);
  }

  // A sub-instruction name from the table takes precedence; any other token must be a number
  // 0..255.
  uint8_t SubValue(int line, const OpcodeInfo& info, const std::string& token) const {
    for (const SubOpcode& sub : info.subs) {
      if (sub.mnemonic == token) return sub.value;
    }
    return static_cast<uint8_t>(Number(line, token, 0, 255));
  }

  // Scans all 256 table entries in order and returns the first match; entries with an empty
  // mnemonic never match.
  static std::optional<uint8_t> FindOpcode(std::string_view mnemonic) {
    for (int value = 0; value < 256; ++value) {
      const OpcodeInfo& info = zorbo::OpcodeAt(static_cast<uint8_t>(value));
      if (!info.mnemonic.empty() && info.mnemonic == mnemonic) return static_cast<uint8_t>(value);
    }
    return std::nullopt;
  }

  std::string name_;
  std::vector<Statement> statements_;
  std::map<std::string, int64_t> labels_;  // offsets in the code
  std::vector<VerbEntry> verbs_;
  // These defaults give a SCRP block when the source has no kind directive.
  BlockKind kind_ = BlockKind::Script;
  bool kind_set_ = false;
  std::string block_id_ = "SCRP";
  uint8_t local_number_ = 200;
};

// Reads the whole file as bytes; a file that cannot be opened raises std::runtime_error naming it.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

Bytes AssembleScript(std::string_view source, std::string_view name_for_errors) {
  return Assembler(source, name_for_errors).Run();
}

// Maps the ".rks" extension to the assembler, using the source's file name in error messages.
std::vector<ConverterEntry> ScriptConverters() {
  return {ConverterEntry{".rks", [](const std::filesystem::path& source, Directory) {
                           return AssembleScript(ReadText(source), source.filename().string());
                         }}};
}

}  // namespace rktool
