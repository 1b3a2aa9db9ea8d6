// rktool implode / explode: pack a file into one implode-format stream, and unpack one.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "setup/explode.h"
#include "tools/commands.h"
#include "tools/implode.h"

namespace rktool {
namespace {

constexpr const char* kImplodeUsage =
    "usage: rktool implode [--ascii] [--dict 1024|2048|4096] IN OUT\n"
    "Packs the file IN into one stream of the implode format that setup's archives use.\n"
    "  --ascii       code literals with the table tuned for text (default: plain bytes)\n"
    "  --dict SIZE   dictionary size in bytes (default 4096)\n";

constexpr const char* kExplodeUsage =
    "usage: rktool explode IN OUT\n"
    "Unpacks the implode-format stream in the file IN into OUT (any literal mode and dictionary).\n";

// Every argument is scanned, so a help request wins over any other mistake on the command line.
bool WantsHelp(Arguments arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

int Usage(const char* text, bool asked) {
  std::fputs(text, asked ? stdout : stderr);
  return asked ? 0 : 2;
}

}  // namespace

// Options may appear anywhere. The remaining arguments are taken in order, the first as IN and the
// second as OUT, and any count other than two prints usage.
int RunImplode(Arguments arguments) {
  if (WantsHelp(arguments)) return Usage(kImplodeUsage, true);
  ImplodeOptions options;
  std::vector<std::string> files;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--ascii") {
      options.literal_mode = setup::LiteralMode::kAscii;
    } else if (argument == "--dict" && i + 1 < arguments.size()) {
      const std::string& size = arguments[++i];
      options.dictionary_size = size == "1024" ? 1024u : size == "2048" ? 2048u : size == "4096" ? 4096u : 0u;
      if (options.dictionary_size == 0) {
        std::fprintf(stderr, "rktool implode: the dictionary size must be 1024, 2048 or 4096\n");
        return 2;
      }
    } else if (!argument.empty() && argument[0] == '-') {
      return Usage(kImplodeUsage, false);
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2) return Usage(kImplodeUsage, false);
  const auto input = common::ReadWholeFile(files[0], uint64_t{1} << 31);
  if (!input) {
    std::fprintf(stderr, "rktool implode: cannot read '%s'\n", files[0].c_str());
    return 1;
  }
  const std::vector<uint8_t> packed = Implode(*input, options);
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(packed.data()), packed.size());
  // The output is written atomically, so OUT is never left half written.
  if (!common::WriteFileAtomic(files[1], bytes, &error)) {
    std::fprintf(stderr, "rktool implode: cannot write '%s': %s\n", files[1].c_str(), error.c_str());
    return 1;
  }
  return 0;
}

// The stream is decoded through read and write callbacks instead of being loaded whole.
int RunExplode(Arguments arguments) {
  if (WantsHelp(arguments)) return Usage(kExplodeUsage, true);
  if (arguments.size() != 2) return Usage(kExplodeUsage, false);
  std::FILE* in = std::fopen(arguments[0].c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "rktool explode: cannot read '%s'\n", arguments[0].c_str());
    return 1;
  }
  const std::filesystem::path out_path = arguments[1];
  std::FILE* out = std::fopen(out_path.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    std::fprintf(stderr, "rktool explode: cannot write '%s'\n", arguments[1].c_str());
    return 1;
  }
  const setup::ExplodeResult result = setup::Explode(
      [in](std::span<uint8_t> buffer) -> std::optional<size_t> {
        const size_t count = std::fread(buffer.data(), 1, buffer.size(), in);
        if (count == 0 && std::ferror(in)) return std::nullopt;
        return count;
      },
      [out](std::span<const uint8_t> bytes) {
        // A short write returns false to Explode.
        return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
      });
  std::fclose(in);
  // The close result is checked because buffered data may fail to reach the file only when it is
  // flushed at close.
  const bool closed = std::fclose(out) == 0;
  if (!result.ok() || !closed) {
    std::error_code ignored;
    // A failed run removes the partial output, and an error from the removal is ignored.
    std::filesystem::remove(out_path, ignored);
    std::fprintf(stderr, "rktool explode: '%s': %s\n", arguments[0].c_str(),
                 closed ? setup::ExplodeStatusText(result.status) : "write error");
    return 1;
  }
  return 0;
}

}  // namespace rktool
