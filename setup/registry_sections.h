// Applying the registry sections of an install script to the machine's registry: each section's
// key action and its value operations, with the keys it created written to the install log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/win_path.h"
#include "setup/front_end.h"
#include "setup/install_log.h"
#include "setup/install_plan.h"
#include "setup/registry.h"
#include "setup/variables.h"

namespace setup {

// Applies one section; returns the paths below the root of the keys it created, in the order they
// were created (the shallowest first).
std::vector<std::string> ApplyRegistrySection(Registry& registry, const RegistrySection& section,
                                              const Variables& vars);

// Loads the registry file of the root, applies every section in order and writes the file back,
// atomically and under a lock; then logs each section's created keys, deepest first. A registry
// file that cannot be read is left as it is and nothing is applied; both that and a failed write
// are reported.
void ApplyRegistrySections(const common::WinRoot& root, const std::vector<RegistrySection>& sections,
                           const Variables& vars, InstallLog& log, FrontEnd& ui);

// A number as the value operations read their data: an optional sign, then decimal, hexadecimal
// after "0x" or octal after a leading 0 (base 0), or binary digits (base 2); reading stops at the
// first other character. A value past 32 bits gives 0xFFFFFFFF; a negative one wraps.
uint32_t RegistryNumber(std::string_view text, int base);

// Binary digits in groups of eight, the first group first; the last group may be shorter. Every
// byte is kept, zeros included.
std::vector<uint8_t> BinaryDigitBytes(std::string_view digits);

// Replaces the variables in a value's name or data from left to right: where a "$" begins a
// variable its value goes in and the scan goes on after it; any other "$" stays.
std::string ReplaceVariablesInValue(const Variables& vars, std::string_view text);

}  // namespace setup
