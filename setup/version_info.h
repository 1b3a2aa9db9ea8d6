// The FileVersion string of a Windows library's version resource, which the NEW overwrite rule
// compares.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "setup/source_files.h"

namespace setup {

// The "FileVersion" text of the version resource, looked up under the language and code page
// 040904E4, then 040904B0; nullopt when the file has none or is not a PE file.
std::optional<std::string> FileVersionString(std::span<const uint8_t> pe_file);
std::optional<std::string> FileVersionOf(const SourceFile& file);

}  // namespace setup
