// The script assembly language of the authoring kit, and its assembler and disassembler. Both
// take the encoding of every instruction from the interpreter's own opcode table.
//
// A source file makes one block. Lines hold a label ("name:"), a directive, an instruction or
// raw bytes; ';' starts a comment. Directives (before the first instruction):
//   .script            a global script: block SCRP (the default)
//   .local N           a room-local script 200..255: block LSCR, the number byte, then the code
//   .entry / .exit     a room's entry or exit code: block ENCD or EXCD
//   .verbs             object code: block VERB, its verb table, then the code
//   .verb N TARGET     a verb table entry (verb N, 255 = any verb) of a .verbs block; TARGET is a
//                      label or a byte offset from the start of the block
//   .block ID          any other block of that four-character ID
// An instruction is its mnemonic (for example push-byte, jump-unless, write-ini), then for
// instructions with sub-instructions the sub's name (wait message, dim int32) or its number,
// then the inline operands in order:
//   byte, word, dword   numbers: decimal, negative, or 0x hexadecimal
//   variable            G12 a global, L3 a local, B100 a bit variable, V0x3000 any raw word
//   string              "text" with \" \\ \n \r \t and \xNN escapes
//   jump offset         a label, or a number counted from the end of the offset
// "db 1 2 0xFF" writes raw bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/block_writer.h"
#include "tools/manifest.h"

namespace rktool {

// An assembly error names the source and line.
class AsmError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole block the source describes, header included.
Bytes AssembleScript(std::string_view source, std::string_view name_for_errors = "script");
// Text that AssembleScript turns back into exactly these bytes. Throws std::invalid_argument when
// the bytes are not one whole block.
std::string DisassembleScript(std::span<const uint8_t> block);

// The converters `rktool pack` uses for script sources (".rks").
std::vector<ConverterEntry> ScriptConverters();

}  // namespace rktool
