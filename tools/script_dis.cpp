// The script disassembler: decodes a script block's code instruction by instruction with the
// opcode table; bytes that are no whole instruction become "db" lines, jump targets that land
// on an instruction become labels, so that assembling the text gives back the same bytes.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "common/byte_reader.h"
#include "tools/script_asm.h"
#include "zorbo/script/opcode_table.h"

namespace rktool {
namespace {

using zorbo::OpcodeInfo;
using zorbo::SubOpcode;

// One output line: a decoded instruction, or a single raw byte when text is empty. length stays 1
// for raw bytes, so DecodeAll advances by one.
struct Line {
  size_t position = 0;             // in the code
  size_t length = 1;
  std::string text;                // the instruction, or empty for a raw byte
  uint8_t raw = 0;
  std::optional<size_t> target;    // a jump's target in the code
  size_t target_operand = 0;       // where in text the target goes (replaces "@")
};

// Upper-case hexadecimal after "0x", zero-padded to the given digits: Hex(0x3A, 4) gives "0x003A".
std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
  return buffer;
}

// Inverts the assembler's variable encoding. Words 0x0000..0x0FFF print as G, 0x4000..0x4FFF as L,
// any word with the top bit set as B, and the rest, such as 0x3000, as raw V words. Each form
// assembles back to the same word.
std::string VariableText(uint16_t word) {
  if ((word & 0xF000) == 0) return "G" + std::to_string(word);
  if ((word & 0xF000) == 0x4000) return "L" + std::to_string(word & 0x0FFF);
  if ((word & 0x8000) != 0) return "B" + std::to_string(word & 0x7FFF);
  return "V" + Hex(word, 4);
}

// Escapes quote and backslash, writes newline as \n and every other byte outside 32..126 as \xNN,
// so a tab becomes \x09; StringBytes reads all of these back. Byte 0 cannot occur, since it ends
// the string.
std::string QuotedString(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (u < 32 || u > 126) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Decodes one instruction at position; nullopt when it is no whole instruction.
std::optional<Line> Decode(std::span<const uint8_t> code, size_t position) {
  // The reader's failed flag is checked after reads, so an instruction cut off by the end of the
  // code yields nullopt and its bytes become db lines.
  common::ByteReader reader(code);
  reader.Seek(position);
  Line line;
  line.position = position;
  const uint8_t opcode = reader.U8();
  const OpcodeInfo& info = zorbo::OpcodeAt(opcode);
  // Opcodes with an empty mnemonic are not instructions.
  if (info.mnemonic.empty()) return std::nullopt;
  line.text = std::string(info.mnemonic);
  std::string operands(info.operands);
  if (!operands.empty() && operands[0] == 'u') {
    const uint8_t sub = reader.U8();
    if (reader.failed()) return std::nullopt;
    operands.erase(0, 1);
    const SubOpcode* known = zorbo::FindSubOpcode(info, sub);
    // An unknown sub number is printed as a number and, as in the assembler, takes no further
    // operands.
    line.text += " " + (known != nullptr ? std::string(known->mnemonic) : std::to_string(sub));
    if (known != nullptr) operands += known->operands;
  }
  for (const char kind : operands) {
    line.text += ' ';
    switch (kind) {
      case 'b': line.text += std::to_string(reader.U8()); break;
      // Words and dwords print signed (0xFFFF as -1), which the assembler's ranges accept and
      // store as the same bits; bytes print unsigned.
      case 'w': line.text += std::to_string(static_cast<int16_t>(reader.U16LE())); break;
      case 'd': line.text += std::to_string(static_cast<int32_t>(reader.U32LE())); break;
      case 'v': line.text += VariableText(reader.U16LE()); break;
      case 's': {
        std::string bytes;
        for (;;) {
          const uint8_t c = reader.U8();
          if (reader.failed()) return std::nullopt;
          if (c == 0) break;
          bytes.push_back(static_cast<char>(c));
        }
        line.text += QuotedString(bytes);
        break;
      }
      case 'j': {
        const auto offset = static_cast<int16_t>(reader.U16LE());
        // The target counts from the reader position after the offset bytes, matching Operand in
        // the assembler.
        const int64_t target = static_cast<int64_t>(reader.position()) + offset;
        // Records where the number's text begins, so DisassembleScript can replace it with a label
        // name.
        line.target_operand = line.text.size();
        line.text += std::to_string(offset);
        // Targets outside the code get no label and keep their numeric offset; a target at the
        // very end of the code is allowed.
        if (target >= 0 && target <= static_cast<int64_t>(code.size())) line.target = static_cast<size_t>(target);
        break;
      }
      default: return std::nullopt;
    }
    if (reader.failed()) return std::nullopt;
  }
  line.length = reader.position() - position;
  return line;
}

// Walks the code from its start. A byte that does not decode becomes a one-byte raw line and
// decoding resumes at the next byte, so every byte belongs to exactly one line.
std::vector<Line> DecodeAll(std::span<const uint8_t> code) {
  std::vector<Line> lines;
  size_t position = 0;
  while (position < code.size()) {
    std::optional<Line> line = Decode(code, position);
    if (!line) {
      line = Line{};
      line->position = position;
      line->raw = code[position];
    }
    position += line->length;
    lines.push_back(std::move(*line));
  }
  return lines;
}

// "at_" followed by the code offset, a name that passes ValidLabel.
std::string LabelName(size_t position) { return "at_" + std::to_string(position); }

// What ReadLayout derives from a block: the directive text, where the code begins in the payload,
// and the verb table entries.
struct Layout {
  std::string header;  // the directives
  size_t code_start = 0;  // in the payload
  std::vector<std::pair<uint8_t, uint16_t>> verbs;
};

std::string BlockIdText(std::span<const uint8_t> block) {
  return std::string(reinterpret_cast<const char*>(block.data()), 4);
}

// Rejects spaces, control characters, ';', '"', ',' and anything above '~': the tokenizer would
// split on or treat these specially, and the ID must survive as one .block token.
bool PrintableId(const std::string& id) {
  for (const char c : id) {
    if (c <= ' ' || c > '~' || c == ';' || c == '"' || c == ',') return false;
  }
  return true;
}

Layout ReadLayout(std::span<const uint8_t> block) {
  const std::string id = BlockIdText(block);
  const std::span<const uint8_t> payload = block.subspan(8);
  Layout layout;
  if (id == "SCRP") {
    layout.header = ".script\n";
  } else if (id == "LSCR" && !payload.empty() && payload[0] >= 200) {
    layout.header = ".local " + std::to_string(payload[0]) + "\n";
    layout.code_start = 1;
  } else if (id == "ENCD" || id == "EXCD") {
    layout.header = id == "ENCD" ? ".entry\n" : ".exit\n";
  } else if (id == "VERB") {
    size_t i = 0;
    // Reads three-byte entries until a zero verb byte. If the payload runs out before that zero,
    // it is not read as a verb table, and the whole payload is shown as code under .block VERB.
    while (i < payload.size() && payload[i] != 0) {
      if (i + 3 > payload.size()) break;
      layout.verbs.emplace_back(payload[i], static_cast<uint16_t>(payload[i + 1] | (payload[i + 2] << 8)));
      i += 3;
    }
    if (i < payload.size() && payload[i] == 0) {
      layout.header = ".verbs\n";
      layout.code_start = i + 1;
      return layout;
    }
    layout.verbs.clear();
    layout.header = ".block VERB\n";
  } else {
    if (!PrintableId(id)) throw std::invalid_argument("the block ID is not printable text");
    layout.header = ".block " + id + "\n";
  }
  return layout;
}

}  // namespace

std::string DisassembleScript(std::span<const uint8_t> block) {
  if (block.size() < 8) throw std::invalid_argument("not a block: fewer than 8 bytes");
  // The length in bytes 4..7 is big-endian and counts the whole block, header included.
  const uint32_t length = (uint32_t{block[4]} << 24) | (uint32_t{block[5]} << 16) | (uint32_t{block[6]} << 8) | block[7];
  if (length != block.size()) throw std::invalid_argument("the block's length does not match its size");
  const Layout layout = ReadLayout(block);
  const std::span<const uint8_t> code = block.subspan(8 + layout.code_start);
  const std::vector<Line> lines = DecodeAll(code);

  std::set<size_t> starts;
  for (const Line& line : lines) starts.insert(line.position);
  // The end of the code counts as a start, so a jump to just past the last byte can get a label.
  starts.insert(code.size());
  std::set<size_t> labels;
  for (const Line& line : lines) {
    // Only targets that fall on a line start get labels; a jump into the middle of an instruction
    // keeps its number.
    if (line.target && starts.count(*line.target) != 0) labels.insert(*line.target);
  }
  std::string text = layout.header;
  const size_t code_offset = 8 + layout.code_start;  // verb offsets count from the block's start
  for (const auto& [verb, offset] : layout.verbs) {
    std::string target = std::to_string(offset);
    // A verb offset becomes a label only when it lands on a line start in the code; otherwise it
    // stays a number counted from the block start.
    if (offset >= code_offset && starts.count(offset - code_offset) != 0) {
      labels.insert(offset - code_offset);
      target = LabelName(offset - code_offset);
    }
    text += ".verb " + std::to_string(verb) + " " + target + "\n";
  }
  bool in_db = false;
  // Consecutive raw bytes share one db line, which ends at a label or an instruction.
  for (const Line& line : lines) {
    if (labels.count(line.position) != 0) {
      if (in_db) text += "\n";
      in_db = false;
      text += LabelName(line.position) + ":\n";
    }
    if (line.text.empty()) {
      text += in_db ? " " : "  db";
      if (!in_db) text += " ";
      text += Hex(line.raw, 2);
      in_db = true;
      continue;
    }
    if (in_db) text += "\n";
    in_db = false;
    std::string instruction = line.text;
    if (line.target && labels.count(*line.target) != 0) {
      // The number runs from target_operand to the next space, or to the end of the text.
      const size_t end = instruction.find(' ', line.target_operand);
      instruction.replace(line.target_operand, end == std::string::npos ? std::string::npos : end - line.target_operand,
                          LabelName(*line.target));
    }
    text += "  " + instruction + "\n";
  }
  if (in_db) text += "\n";
  // A label at the end of the code is written after the last line.
  if (labels.count(code.size()) != 0) text += LabelName(code.size()) + ":\n";
  return text;
}

}  // namespace rktool
