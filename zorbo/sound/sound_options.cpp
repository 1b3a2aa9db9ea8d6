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
#include "widgets/dialog_spec.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/sound/mixer.h"

namespace zorbo {
namespace {

// The dialog offers at most this many choices.
constexpr size_t kMostChoices = 8;
constexpr int32_t kHelpContext = 1011;
constexpr int kOk = 1;
constexpr int kCancel = 2;
// The third button's result reopens the dialog instead of closing it.
constexpr int kHelpOrDump = 1001;

constexpr size_t kTitleSize = 80;
constexpr size_t kMessageSize = 1024;
constexpr size_t kChoiceSize = 256;

// These are the only keys a choice may write. Matching ignores case.
constexpr std::array<std::string_view, 20> kSoundKeys = {
    "NoResetOnMix",          "PauseAndRestartOnMix",   "ResetBeforeFirstMix",   "AllowSoftRemix",
    "RampUpSampleCount",     "DMAAheadSampleCount",    "SetPreparedBit",        "CreateSamples",
    "NoMixer",               "DisableMixerSystem",     "MixerOutputSampleRate", "MixerOutputSampleSize",
    "MixerOutputSampleCount", "MusicBufferCacheElements", "DMABufferGuess",      "IgnoreNoSoundCardError",
    "SearchForSoundCard",    "DumpSoundCardInfo",      "DontWarnAboutNoSoundCard", "AMaaloxMoment",
};

// Compares letters after lowering case, with each char cast to unsigned char first, because
// tolower is undefined for negative values other than EOF.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSoundKey(std::string_view key) {
  return std::any_of(kSoundKeys.begin(), kSoundKeys.end(), [key](std::string_view k) { return SameText(k, key); });
}

// Keeps at most buffer − 1 characters; for example, a 300-character choice with a buffer of 256
// keeps 255.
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

// A missing file or key gives an empty string, which callers treat as the end of a list.
std::string Read(const std::optional<common::IniDocument>& file, const std::string& section, std::string_view key) {
  if (!file) return {};
  return file->Get(section, key).value_or("");
}

}  // namespace

// Reads sections Option0, Option1 and so on in order, and stops at the first one whose Text is
// missing or empty, so a gap hides every later choice. The value of last comes from the game
// settings, not from the options file, and is not range-checked here.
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

namespace {

// The dialog: the message at the top left, the choices as radio buttons in a group "Options",
// OK and Cancel at the right with Help (or Dump) below them.
widgets::DialogSpec OptionsDialog(const SoundCardOptions& options, int selected, bool dump) {
  widgets::DialogSpec dialog;
  dialog.id = "sound-options";
  dialog.title = options.title;
  // The dialog and its option group grow by one item height per choice.
  const int rows = static_cast<int>(options.choices.size()) * widgets::kItemHeight;
  dialog.size = {340, 124 + rows};
  dialog.controls.push_back(widgets::MakeLabel(options.message, {10, 10, 250, 70}));
  dialog.controls.push_back(widgets::MakeGroupBox("Options", {10, 76, 250, 106 + rows}));
  dialog.controls.push_back(widgets::MakeRadioGroup("choice", options.choices, selected, {20, 94, 240, 94 + rows}));
  dialog.controls.push_back(widgets::MakeButton("ok", "OK", kOk, {262, 10, 330, 32}));
  dialog.controls.push_back(widgets::MakeButton("cancel", "Cancel", kCancel, {262, 38, 330, 60}));
  dialog.controls.push_back(widgets::MakeButton("help", dump ? "Dump" : "&Help", kHelpOrDump, {262, 76, 330, 98}));
  dialog.default_button = "ok";
  dialog.cancel_button = "cancel";
  return dialog;
}

}  // namespace

bool ShowSoundOptions(Engine& engine) {
  if (engine.sound.mixer.pxDigitalOutHandle == nullptr) return false;
  const SoundCardOptions options =
      ReadSoundCardOptions(engine, kMostChoices, "Sound card options", "A nice message about why you need this.");
  if (options.choices.empty()) return false;
  const bool dump = ReadGameSettingInt(engine.settings, "AMaaloxMoment", 0) != 0;
  // A remembered choice outside the list checks no button (-1). OK with nothing picked then still
  // equals checked and changes nothing.
  const int checked = options.last >= 0 && static_cast<size_t>(options.last) < options.choices.size() ? options.last : -1;
  int remembered = checked;
  for (;;) {
    widgets::DialogSpec dialog = OptionsDialog(options, remembered, dump);
    const int result = engine.platform.ShowDialog(dialog);
    // The selection is read after every close, so Help or Dump reopens the dialog with the
    // player's pick kept.
    remembered = dialog.Find("choice")->selected;
    if (result == kHelpOrDump) {
      if (dump) {
        DumpMixerState(engine);
      } else {
        OpenHelpFile(engine, kHelpContext);
      }
      continue;
    }
    // OK with the choice that was checked on opening changes nothing.
    if (result != kOk || remembered == checked) return ApplySoundOption(engine, -1);
    return ApplySoundOption(engine, remembered);
  }
}

// Applies entries OptionA to OptionZ of section "Option<n>", stopping at the first empty one. Each
// entry is "Key=Value", or a bare "Key", which is passed with no value. Entries with a key not in
// kSoundKeys, or a value holding CR, LF or brackets, are reported and skipped, and the rest are
// still applied.
bool ApplySoundOption(Engine& engine, int32_t n) {
  if (n == -1) return false;
  // The choice is remembered even when the options file can't be read; then no settings change,
  // the switches are reread, and false is returned.
  WriteGameSettingInt(engine.settings, "LastSoundCardOption", n);
  const std::optional<std::filesystem::path> path = OptionsFile(engine);
  const std::optional<common::IniDocument> file = path ? common::ReadProfileFile(*path) : std::nullopt;
  const std::string section = "Option" + std::to_string(n);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string entry = Cut(Read(file, section, std::string("Option") + letter), kChoiceSize);
    if (entry.empty()) break;
    const size_t equals = entry.find('=');
    // Without '=', substr up to npos takes the whole entry as the key.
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
  // A restart is asked for only when the section's "Restart" value reads "Restart", in any case.
  return SameText(Read(file, section, "Restart"), "Restart");
}

}  // namespace zorbo
