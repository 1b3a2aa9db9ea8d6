// Implode: our encoder of the implode format that setup's explode reads, in all six modes (binary
// or ASCII literals, dictionary of 1024, 2048 or 4096 bytes).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "setup/implode_codes.h"

namespace rktool {

struct ImplodeOptions {
  setup::LiteralMode literal_mode = setup::LiteralMode::kBinary;
  unsigned dictionary_size = 4096;  // 1024, 2048 or 4096
  // How many earlier positions the match finder tries per byte: more packs tighter, slower.
  unsigned max_chain = 64;
};

// True for the three dictionary sizes the format has.
bool IsValidDictionarySize(unsigned size);

// Packs input into one complete stream (header, symbols, end code, padded to a whole byte).
// Throws std::invalid_argument for a dictionary size the format does not have.
std::vector<uint8_t> Implode(std::span<const uint8_t> input, const ImplodeOptions& options = {});

}  // namespace rktool
