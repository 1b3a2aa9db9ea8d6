// The sound card options file and the choices in it.
//
// A choice may change only the mixer's own settings (the keys below), and only with values that
// hold no line break or bracket: the options file comes with the game, but a wrong one must not
// rewrite other settings of the shared file.
#include "zorbo/sound/sound_options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include "common/ini_profile.h"
#include "common/win_path.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/sound/mixer.h"

namespace zorbo {
namespace {

constexpr size_t kTitleSize = 80;
constexpr size_t kMessageSize = 1024;
constexpr size_t kChoiceSize = 256;

constexpr std::array<std::string_view, 20> kSoundKeys = {
    "NoResetOnMix",          "PauseAndRestartOnMix",   "ResetBeforeFirstMix",   "AllowSoftRemix",
    "RampUpSampleCount",     "DMAAheadSampleCount",    "SetPreparedBit",        "CreateSamples",
    "NoMixer",               "DisableMixerSystem",     "MixerOutputSampleRate", "MixerOutputSampleSize",
    "MixerOutputSampleCount", "MusicBufferCacheElements", "DMABufferGuess",      "IgnoreNoSoundCardError",
    "SearchForSoundCard",    "DumpSoundCardInfo",      "DontWarnAboutNoSoundCard", "AMaaloxMoment",
};

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSoundKey(std::string_view key) {
  return std::any_of(kSoundKeys.begin(), kSoundKeys.end(), [key](std::string_view k) { return SameText(k, key); });
}

std::string Cut(std::string text, size_t buffer) {
  if (text.size() >= buffer) text.resize(buffer - 1);
  return text;
}

// The options file on the host; nullopt when its Windows path leads nowhere.
std::optional<std::filesystem::path> OptionsFile(Engine& engine) {
  const std::string& program = engine.settings.ProgramPath;
  const size_t cut = program.find_last_of('\\');
  const std::string folder = cut == std::string::npos ? std::string() : program.substr(0, cut + 1);
  const std::string path = ReadGameSetting(engine.settings, "SNDCARDSFile", folder + "sndcards.inf");
  const common::ResolvedPath resolved = engine.machine.Resolve(path);
  if (!resolved.ok()) return std::nullopt;
  return resolved.host;
}

std::string Read(const std::optional<common::IniDocument>& file, const std::string& section, std::string_view key) {
  if (!file) return {};
  return file->Get(section, key).value_or("");
}

}  // namespace

SoundCardOptions ReadSoundCardOptions(Engine& engine, size_t most, std::string_view default_title,
                                      std::string_view default_message) {
  SoundCardOptions options;
  const std::optional<std::filesystem::path> path = OptionsFile(engine);
  const std::optional<common::IniDocument> file = path ? common::ReadProfileFile(*path) : std::nullopt;
  options.last = ReadGameSettingInt(engine.settings, "LastSoundCardOption", 0);
  const auto title = file ? file->Get("WindowInfo", "Title") : std::nullopt;
  const auto message = file ? file->Get("WindowInfo", "Message") : std::nullopt;
  options.title = Cut(title ? *title : std::string(default_title), kTitleSize);
  options.message = Cut(message ? *message : std::string(default_message), kMessageSize);
  for (size_t n = 0; n < most; ++n) {
    const std::string text = Read(file, "Option" + std::to_string(n), "Text");
    if (text.empty()) break;
    options.choices.push_back(Cut(text, kChoiceSize));
  }
  return options;
}

bool ApplySoundOption(Engine& engine, int32_t n) {
  if (n == -1) return false;
  WriteGameSettingInt(engine.settings, "LastSoundCardOption", n);
  const std::optional<std::filesystem::path> path = OptionsFile(engine);
  const std::optional<common::IniDocument> file = path ? common::ReadProfileFile(*path) : std::nullopt;
  const std::string section = "Option" + std::to_string(n);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string entry = Cut(Read(file, section, std::string("Option") + letter), kChoiceSize);
    if (entry.empty()) break;
    const size_t equals = entry.find('=');
    const std::string key = entry.substr(0, equals);
    const std::optional<std::string> value =
        equals == std::string::npos ? std::nullopt : std::optional<std::string>(entry.substr(equals + 1));
    if (!IsSoundKey(key) || (value && value->find_first_of("\r\n[]") != std::string::npos)) {
      ReportProblem(engine, "Sound card option %d: '%s' is not a sound setting it may change", n, entry.c_str());
      continue;
    }
    common::WriteProfileString(engine.settings.ini_path, engine.settings.ProjectName, key,
                               value ? std::optional<std::string_view>(*value) : std::nullopt);
  }
  ReadSoundOptions(engine);
  return SameText(Read(file, section, "Restart"), "Restart");
}

}  // namespace zorbo
