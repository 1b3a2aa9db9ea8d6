// The script assembler and disassembler: every opcode and sub-opcode of the table round-trips,
// hand-assembled bytes check the encoding, damaged code survives dis then asm, errors name lines.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tools/block_writer.h"
#include "tools/script_asm.h"
#include "zorbo/script/opcode_table.h"

namespace {

using rktool::AssembleScript;
using rktool::Bytes;
using rktool::DisassembleScript;

// Sample operands for each operand letter; a jump goes to the label at the end.
std::string SampleOperand(char kind) {
  // Each operand letter gets a value that tests its range: 200 in the upper half of a byte, a
  // negative word, and a dword beyond 16 bits.
  switch (kind) {
    case 'b': return "200";
    case 'w': return "-1234";
    case 'd': return "-70000";
    case 'v': return "L3";
    // This string uses escaped quotes and a hex escape, so the disassembler's quoting must read
    // back to the same bytes.
    case 's': return "\"say \\\"hi\\\"\\x01\"";
    // The jump target "end" is the label EverySampleInstruction puts after the last instruction.
    case 'j': return "end";
    default: return "?";
  }
}

// A leading 'u' marks a sub-opcode. The sub's mnemonic, or its bare number when sub is null,
// follows the opcode name. The sub's operand letters go after the opcode's remaining ones:
// operands "uw" with a sub taking "b" give "name sub -1234 200".
std::string SampleInstruction(const zorbo::OpcodeInfo& info, const zorbo::SubOpcode* sub, int unknown_sub) {
  std::string line = "  " + std::string(info.mnemonic);
  std::string operands(info.operands);
  if (!operands.empty() && operands[0] == 'u') {
    operands.erase(0, 1);
    line += " " + (sub != nullptr ? std::string(sub->mnemonic) : std::to_string(unknown_sub));
    if (sub != nullptr) operands += sub->operands;
  }
  for (const char kind : operands) line += " " + SampleOperand(kind);
  return line + "\n";
}

// Every assigned opcode, every named sub, and one unnamed sub per opcode with subs.
std::string EverySampleInstruction() {
  std::string source = ".script\n";
  // Unassigned opcodes have an empty mnemonic and are skipped.
  for (int value = 0; value < 256; ++value) {
    const zorbo::OpcodeInfo& info = zorbo::OpcodeAt(static_cast<uint8_t>(value));
    if (info.mnemonic.empty()) continue;
    if (info.operands.empty() || info.operands[0] != 'u') {
      source += SampleInstruction(info, nullptr, 0);
      continue;
    }
    for (const zorbo::SubOpcode& sub : info.subs) source += SampleInstruction(info, &sub, 0);
    // Only the first sub number the table lacks is used, once per opcode. If all 256 are assigned,
    // no unnamed sub is added.
    for (int unknown = 0; unknown < 256; ++unknown) {
      if (zorbo::FindSubOpcode(info, static_cast<uint8_t>(unknown)) == nullptr) {
        source += SampleInstruction(info, nullptr, unknown);
        break;
      }
    }
  }
  return source + "end:\n";
}

TEST(ScriptAsm, EveryOpcodeAndSubOpcodeRoundTrips) {
  const std::string source = EverySampleInstruction();
  const Bytes block = AssembleScript(source);
  const std::string text = DisassembleScript(block);
  // Assembling the disassembly must give back the identical block bytes.
  EXPECT_EQ(AssembleScript(text), block);
  // The disassembly names every mnemonic the table has, so none fell back to raw bytes.
  EXPECT_EQ(text.find("db "), std::string::npos);
  for (int value = 0; value < 256; ++value) {
    const zorbo::OpcodeInfo& info = zorbo::OpcodeAt(static_cast<uint8_t>(value));
    if (!info.mnemonic.empty()) {
      // The two-space prefix matches the instruction's indentation, so a mnemonic inside another
      // one's name does not count.
      EXPECT_NE(text.find("  " + std::string(info.mnemonic)), std::string::npos) << value;
    }
    for (const zorbo::SubOpcode& sub : info.subs) {
      EXPECT_NE(text.find(std::string(info.mnemonic) + " " + std::string(sub.mnemonic)), std::string::npos)
          << info.mnemonic << " " << sub.mnemonic;
    }
  }
}

TEST(ScriptAsm, EncodingMatchesHandAssembledBytes) {
  const Bytes block = AssembleScript(R"(
start:
  push-byte 5          ; 00 05
  push-word -2         ; 01 FE FF
  push-dword 0x01020304
  write-var G12        ; 43 0C 00
  inc-var L3           ; 4F 03 40
  push-var B100        ; 03 64 80
  push-string "ab"     ; 04 61 62 00
  wait actor start     ; A9 A8 offset
  start-script 195     ; 5E C3
  dim int32 V0x3000    ; BC 06 00 30
  db 0xFD
)");
  // The bytes show little-endian dwords (push-dword is 02 04 03 02 01) and variable forms: G12 as
  // 0C 00, L3 with 0x4000 set, B100 with 0x8000 set, V0x3000 raw. The wait offset E5 FF is -27.
  // The wait ends at byte 27, and 27 - 27 = 0 is the label start.
  const Bytes expected = rktool::MakeBlock(
      "SCRP", Bytes{0x00, 0x05, 0x01, 0xFE, 0xFF, 0x02, 0x04, 0x03, 0x02, 0x01, 0x43, 0x0C, 0x00, 0x4F, 0x03, 0x40,
                    0x03, 0x64, 0x80, 0x04, 0x61, 0x62, 0x00, 0xA9, 0xA8, 0xE5, 0xFF, 0x5E, 0xC3, 0xBC, 0x06, 0x00,
                    0x30, 0xFD});
  EXPECT_EQ(block, expected);
}

TEST(ScriptAsm, LocalScriptsEntryCodeAndObjectVerbTables) {
  const Bytes local = AssembleScript(".local 201\n end-script\n");
  // An LSCR payload is the local number byte followed by the code; end-script is 0x65.
  EXPECT_EQ(local, rktool::MakeBlock("LSCR", Bytes{201, 0x65}));
  EXPECT_EQ(AssembleScript(".entry\n end-script\n"), rktool::MakeBlock("ENCD", Bytes{0x65}));
  const Bytes verbs = AssembleScript(".verbs\n.verb 5 open\n.verb 255 other\nopen:\n end-script\nother:\n yield-frame\n");
  // Two entries and the 0 end: code starts at 8 + 7 = 15 from the block's start.
  EXPECT_EQ(verbs, rktool::MakeBlock("VERB", Bytes{5, 15, 0, 255, 16, 0, 0, 0x65, 0x6C}));
  for (const Bytes& block : {local, verbs}) EXPECT_EQ(AssembleScript(DisassembleScript(block)), block);
}

TEST(ScriptAsm, AnyBytesSurviveDisThenAsm) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    // Payloads are 0 to 63 random bytes, so truncated operands and unassigned opcodes occur.
    // Without a matching mnemonic they must come out as text the assembler turns back into the
    // same bytes.
    Bytes payload(random() % 64);
    for (uint8_t& byte : payload) byte = static_cast<uint8_t>(random());
    // "ABCD" is an ID outside the script kinds and must also survive the round trip.
    const char* ids[] = {"SCRP", "LSCR", "VERB", "ENCD", "ABCD"};
    const Bytes block = rktool::MakeBlock(ids[round % 5], payload);
    const std::string text = DisassembleScript(block);
    EXPECT_EQ(AssembleScript(text), block) << text;
  }
}

TEST(ScriptAsm, ErrorsNameTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"push-byte 300", "test:1: 300 lies outside -128..255"},
      {"\n jump nowhere", "test:2: no label 'nowhere'"},
      {"frobnicate", "test:1: unknown instruction 'frobnicate'"},
      {"write-var X1", "test:1: 'X1' is not a variable (G12, L3, B100 or V0x1234)"},
      {"push-byte", "test:1: push-byte takes 1 operand(s)"},
      {"a:\na:", "test:2: label 'a' defined twice"},
      {"end-script\n.local 201", "test:2: .local must come first, once"},
  };
  for (const auto& [source, message] : cases) {
    try {
      AssembleScript(source, "test");
      // Reaching this line means no error was thrown.
      ADD_FAILURE() << source;
    } catch (const rktool::AsmError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  // The header claims 9 bytes, but the block holds only 8.
  EXPECT_THROW(DisassembleScript(Bytes{'S', 'C', 'R', 'P', 0, 0, 0, 9}), std::invalid_argument);
}

}  // namespace
