// zorbo: the game interpreter. Reads our own long options, picks the platform, and plays the game
// named by the program path exactly as if NAME.EXE had been started in GAMEDIR.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/wav_file.h"
#include "common/win_path.h"
#include "zorbo/engine.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/platform/platform_error.h"
#include "zorbo/platform/png_io.h"
#include "zorbo/platform/scripted_input.h"
#include "zorbo/platform/sdl/sdl_platform.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/single_instance.h"

namespace {

constexpr const char* kVersion = "zorbo 0.1.0";

// Holds the parsed command line. frames stays 0 (no limit) unless --frames is given, and program
// stays unset until a link name or the first non-option argument supplies it.
struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool stats = false;
  std::optional<std::filesystem::path> root;
  std::optional<std::filesystem::path> events;
  std::optional<std::filesystem::path> answers;
  std::optional<std::filesystem::path> screenshot;
  std::optional<std::filesystem::path> audio_out;
  std::optional<std::filesystem::path> print_to;
  uint64_t frames = 0;
  std::optional<std::filesystem::path> program;
  std::vector<std::string> game_arguments;
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: zorbo [OPTIONS] GAMEDIR/NAME [GAME SWITCHES]\n"
               "Plays the game whose data files are GAMEDIR/NAME.RK0, NAME.RK1, ... as if NAME.EXE\n"
               "had been started in GAMEDIR. A link named after the game that points to zorbo\n"
               "needs no GAMEDIR/NAME.\n\n"
               "Game switches: -B<number> boot parameter, -d development project, a room number\n"
               "or a room name (its first character is skipped: xPARK starts in room PARK).\n\n"
               "Options:\n"
               "  --root DIR         the folder that stands for the machine (default\n"
               "                     $QUILLMOOR_ROOT, else $XDG_DATA_HOME/quillmoor)\n"
               "  --headless         no window: a virtual clock, input from --events, dialogs\n"
               "                     answered from --answers\n"
               "  --events FILE      headless: timed input events\n"
               "  --answers FILE     headless: answers to dialogs (the default answer otherwise)\n"
               "  --frames N         stop after N engine frames\n"
               "  --screenshot FILE  write the picture after the last frame as an indexed PNG\n"
               "  --stats            at the end, print the engine frames run and the peak memory\n"
               "  --audio-out FILE   headless: write everything the virtual sound card played as\n"
               "                     an 8-bit mono 11025 Hz WAV file\n"
               "  --print-to DIR     printed pages are saved in DIR as PDF files instead of going\n"
               "                     to a printer (a headless run without it keeps none)\n"
               "  --help, --version\n\n%s",
               zorbo::kScriptedInputHelp);
}

// "--name value" or "--name=value".
bool TakeValue(const std::string& argument, const char* name, int& i, int argc, char** argv,
               std::string& value) {
  const std::string prefix = std::string("--") + name;
  if (argument == prefix) {
    // A bare option as the last argument has no value to take, which is an error rather than an
    // empty value.
    if (i + 1 >= argc) throw std::runtime_error(prefix + " needs a value");
    value = argv[++i];
    return true;
  }
  // Only "--name=" counts here, so "--rootx" does not match "root" and falls through to the
  // unknown-option error.
  if (argument.rfind(prefix + "=", 0) == 0) {
    value = argument.substr(prefix.size() + 1);
    return true;
  }
  return false;
}

uint64_t ParseFrames(const std::string& text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the digits of a value that fits 64 bits. "12x", "-3", an empty string
  // and 0 are all refused, so 0 on the command line cannot mean no limit.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    throw std::runtime_error("--frames needs a positive number, not '" + text + "'");
  }
  return value;
}

// Any argument beginning with "--", including "--" alone, is taken as ours, so a game switch can
// never start that way.
bool IsOurOption(const std::string& argument) { return argument.rfind("--", 0) == 0; }

// Our options are long ones anywhere on the line; the rest is the game program and its switches.
// Started through a link named after the game, the link itself is the game program.
Options ParseOptions(int argc, char** argv) {
  Options options;
  const std::filesystem::path self(argv[0]);
  // Started through a link such as GAMEDIR/NAME, argv[0] is itself the program, and every
  // non-option argument that follows becomes a game switch.
  if (self.filename() != "zorbo") options.program = self;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string value;
    if (!IsOurOption(argument)) {
      // The first non-option argument is the program. Later ones become the game's switches in
      // their order, even when options stand between them.
      if (!options.program) {
        options.program = argument;
      } else {
        options.game_arguments.push_back(argument);
      }
    } else if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--stats") {
      options.stats = true;
    } else if (TakeValue(argument, "root", i, argc, argv, value)) {
      options.root = value;
    } else if (TakeValue(argument, "events", i, argc, argv, value)) {
      options.events = value;
    } else if (TakeValue(argument, "answers", i, argc, argv, value)) {
      options.answers = value;
    } else if (TakeValue(argument, "screenshot", i, argc, argv, value)) {
      options.screenshot = value;
    } else if (TakeValue(argument, "audio-out", i, argc, argv, value)) {
      options.audio_out = value;
    } else if (TakeValue(argument, "print-to", i, argc, argv, value)) {
      options.print_to = value;
    } else if (TakeValue(argument, "frames", i, argc, argv, value)) {
      options.frames = ParseFrames(value);
    } else {
      throw std::runtime_error("unknown option " + argument);
    }
  }
  return options;
}

std::unique_ptr<zorbo::Platform> MakePlatform(const Options& options) {
  if (options.headless) {
    zorbo::HeadlessOptions headless;
    if (options.events) headless.events = zorbo::LoadEventsFile(*options.events);
    if (options.answers) headless.answers = zorbo::LoadAnswersFile(*options.answers);
    headless.record_sound = options.audio_out.has_value();  // a long run keeps no sound it never writes
    headless.print_to = options.print_to;
    return std::make_unique<zorbo::HeadlessPlatform>(std::move(headless));
  }
  // These three only mean something to the headless platform; --print-to is accepted by both
  // platforms.
  if (options.events || options.answers || options.audio_out) {
    throw std::runtime_error("--events, --answers and --audio-out need --headless");
  }
  if (!zorbo::DisplayAvailable()) throw std::runtime_error("no display available; use --headless");
  return zorbo::MakeSdlPlatform("Quillmoor", options.print_to);
}

int WriteScreenshot(const zorbo::Platform& platform, const std::filesystem::path& file) {
  std::string error;
  // Returns 0 on success and 1 on failure, the same convention as WriteAudio, so Play can fold the
  // result into the exit status.
  if (zorbo::WriteIndexedPng(file, platform.LastPicture(), error)) return 0;
  std::fprintf(stderr, "zorbo: cannot write %s: %s\n", file.c_str(), error.c_str());
  return 1;
}

// The peak resident memory of this program in KiB, 0 when unknown. Read from the process status
// rather than getrusage, whose peak carries over the parent's size from before the exec.
long PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "VmHWM:   1234 kB"; strtol skips the spaces after the six-character
    // prefix and stops at the unit. A missing file or line gives 0.
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// What a long run (the soak test) needs to know of one process: how many frames it ran, since a
// game may end before --frames, and its peak resident memory.
void PrintStats(const zorbo::Engine& engine) {
  std::printf("frames %llu\npeak memory %ld KiB\n", static_cast<unsigned long long>(engine.shell.frames_run),
              PeakMemoryKib());
  std::fflush(stdout);
}

int WriteAudio(const zorbo::Platform& platform, const std::filesystem::path& file) {
  // The cast cannot fail here. WriteAudio is only called with --audio-out, and MakePlatform
  // refuses that option without --headless, which makes a HeadlessPlatform.
  const auto& recording = dynamic_cast<const zorbo::HeadlessPlatform&>(platform).AudioRecording();
  const std::vector<uint8_t> wav = common::MakeWav8Mono(recording, zorbo::kWaveRate);
  std::string error;
  if (common::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()), &error)) {
    return 0;
  }
  std::fprintf(stderr, "zorbo: cannot write %s: %s\n", file.c_str(), error.c_str());
  return 1;
}

int Play(const Options& options) {
  common::WinRoot machine = common::WinRoot::Open(options.root);
  // The single-instance lock is taken before any window is made, so a second start leaves the
  // running game alone and exits with status 0.
  const std::unique_ptr<zorbo::SingleInstance> instance = zorbo::SingleInstance::Acquire(machine.root());
  if (!instance) {
    std::fprintf(stderr, "zorbo: a game is already running on this machine; it was brought to the front\n");
    return 0;
  }
  std::unique_ptr<zorbo::Platform> platform = MakePlatform(options);
  zorbo::EngineConfig config;
  config.program = *options.program;
  config.arguments = options.game_arguments;
  config.root = options.root;
  config.headless = options.headless;
  config.frame_limit = options.frames;
  // platform and instance are declared before engine, so they outlive it. The engine keeps a
  // reference to the platform, and shell.instance is a plain pointer to the lock owned here.
  zorbo::Engine engine(*platform, std::move(config), std::move(machine));
  engine.shell.instance = instance.get();
  // Stats, the screenshot and the audio are written only when RunGame returns normally; an
  // exception from it skips all three.
  int status = zorbo::RunGame(engine);
  if (options.stats) PrintStats(engine);
  if (options.screenshot) {
    const int written = WriteScreenshot(*platform, *options.screenshot);
    // A write failure only shows in the exit status when the game itself returned 0; a nonzero
    // game status is kept.
    if (status == 0) status = written;
  }
  if (options.audio_out) {
    const int written = WriteAudio(*platform, *options.audio_out);
    if (status == 0) status = written;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = ParseOptions(argc, argv);
    // --help wins over --version and over a missing program. A bad option throws inside
    // ParseOptions before either flag is looked at.
    if (options.help) {
      PrintUsage(stdout);
      return 0;
    }
    if (options.version) {
      std::printf("%s\n", kVersion);
      return 0;
    }
    if (!options.program) {
      PrintUsage(stderr);
      return 2;
    }
    return Play(options);
  } catch (const zorbo::PlatformError& error) {
    std::fprintf(stderr, "zorbo: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zorbo: %s\n", error.what());
  }
  // A parse error and any exception escaping the game both end with status 2, the same status as a
  // missing program.
  return 2;
}
