// The problem dialog, warnings, message boxes and the orderly abort.
#include "zorbo/shell/problems.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

// One message string of the program, found by its id through a linear search in MessageString.
struct MessageEntry {
  int32_t id;
  std::string_view text;
};

// The ids are those of MessageId. Only 206, 207 and 208 hold a "%s", which ProblemText replaces
// with the caller's text; RecordAndShowFatalError and ReportProblem rely on 206 and 207.
constexpr std::array<MessageEntry, 21> kMessages = {{
    {200, "No sound card was detected.  You will not be able to hear music, sound effects, or dialogue."},
    {201, "There was not enough free memory to run the game.  Please quit any other programs currently running and try again."},
    {202, "Your display card may not be fast enough to run this game without some loss of animation and/or music quality."},
    {203, "Your machine may not be fast enough to run this game without slight pauses in the animations and/or background music."},
    {204, "There was a problem with your display card or driver."},
    {205, "The game was unable to restart."},
    {206, "The following error was detected: '%s'"},
    {207, "A potential problem was detected: '%s'"},
    {208, "Cannot open file '%s'."},
    {209, "Error reading file.  Trying again?"},
    {210, "The game was unable to access your sound card.  Another program may be using your sound card, or it may not be installed properly."},
    {211, "For the best game performance, you should switch your video card into 256-color mode."},
    {400, "The sound card driver is refusing to accept our sample."},
    {401, "The sound card driver will not prepare our sample header for playback."},
    {402, "The sound card driver will not unprepare our sample header."},
    {403, "During the DMA buffer size search. The sound card wouldn't prepare our sound header."},
    {404, "During the DMA buffer size search. The sound card wouldn't accept our sample."},
    {405, "During the DMA buffer size search. The sound card wouldn't play our samples."},
    {406, "During the DMA buffer size search. The sound card wouldn't reset the sound device."},
    {407, "During the DMA buffer size search. The sound card wouldn't unprepare our sound header."},
    {408, "Your sound card is not operating correctly and will not be able to run this game. Either the sound card is not configured properly or you need updated drivers. Please contact the manufacturer of your sound card."},
}};

// Indexed by the value of ProblemKind, so this order must follow the enum's; a kind past the end
// gets the generic title in ProblemTitle.
constexpr std::array<std::string_view, 5> kProblemTitles = {
    "Sound device problem",  // sound
    "Memory problem",        // memory
    "General problem",       // general
    "System problem",        // system
    "Disk problem",          // disk
};

// Help contexts handed to OpenHelpFile when the player asks for help in a fatal error's dialog or
// in a warning's.
constexpr int32_t kFatalHelpContext = 1007;
constexpr int32_t kWarningHelpContext = 1008;

// Formats into a fixed buffer, so a longer result is cut to kMessageBufferSize - 1 characters. The
// caller owns va_start and va_end, and the list is spent afterwards.
std::string FormatArgs(const char* format, va_list args) {
  char buffer[kMessageBufferSize];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

// Builds the text by hand rather than with printf, so a '%' inside the text is never read as a
// format. Only the first "%s" is replaced: id 207 with text x gives "A potential problem was
// detected: 'x'". An id with no string shows the text itself, or the generic line when there is no
// text.
std::string ProblemText(int32_t message_id, std::optional<std::string_view> text) {
  std::string_view message = MessageString(message_id);
  if (message.empty()) {
    return text ? std::string(*text) : std::string("An unknown problem has caused an error.");
  }
  if (!text) return std::string(message);
  // The message is a format with the text as its one argument; a message without "%s" shows alone.
  std::string result;
  const size_t at = message.find("%s");
  if (at == std::string_view::npos) return std::string(message);
  result.append(message.substr(0, at)).append(*text).append(message.substr(at + 2));
  return result;
}

}  // namespace

// An id of no entry yields an empty view, which ProblemText takes as an unknown message. The views
// refer to string literals, so they stay valid for the whole run.
std::string_view MessageString(int32_t id) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.id == id) return entry.text;
  }
  return {};
}

std::string_view ProblemTitle(ProblemKind kind) {
  const auto index = static_cast<size_t>(kind);
  return index < kProblemTitles.size() ? kProblemTitles[index] : std::string_view("A problem has occurred");
}

// After each help request the dialog is shown again with the same spec, so the player comes back
// to it from the help file. The Shift dump runs on every close, help closes included, and only a
// close without help ends the loop.
bool ShowProblem(Engine& engine, ProblemKind kind, int32_t message_id,
                 std::optional<std::string_view> text, int32_t help_context, bool with_check_box) {
  ProblemDialogSpec spec;
  spec.kind = kind;
  spec.title = std::string(ProblemTitle(kind));
  spec.text = ProblemText(message_id, text);
  spec.with_check_box = with_check_box;
  for (;;) {
    const ProblemDialogResult result = engine.platform.ShowProblemDialog(spec);
    if (result.shift_held && engine.errors.dump_on_shift) engine.errors.dump_on_shift();
    if (result.help_requested) {
      OpenHelpFile(engine, help_context);
      continue;
    }
    return with_check_box && result.check_box_ticked;
  }
}

// The formatted text is kept in MessageBuffer, which outlives the call, and it is passed as the
// argument of message 207 rather than as a format.
void ReportProblem(Engine& engine, const char* format, ...) {
  va_list args;
  va_start(args, format);
  engine.errors.MessageBuffer = FormatArgs(format, args);
  va_end(args);
  ShowProblem(engine, ProblemKind::System, kMsgPotentialProblem, engine.errors.MessageBuffer,
              kWarningHelpContext, false);
}

void PM_MessagePrintf(Engine& engine, const char* format, ...) {
  va_list args;
  va_start(args, format);
  MessageBoxSpec spec;
  spec.caption = "PM_MessagePrintf()";
  spec.text = FormatArgs(format, args);
  va_end(args);
  engine.platform.ShowMessageBox(spec);
}

// The platform title is set only on a change, so repeating the same text makes no platform call.
void SetTitleText(Engine& engine, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string title = FormatArgs(format, args);
  va_end(args);
  if (title == engine.shell.title) return;
  engine.shell.title = std::move(title);
  engine.platform.SetTitle(engine.shell.title);
}

void DebugPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

// A second call while the first is still running throws at once with the status it is given and
// shows nothing. ConfirmQuit is cleared before the box so that the close of the main window during
// the unwinding asks no question.
void bail_out(Engine& engine, std::optional<std::string_view> text, int exit_status) {
  if (engine.shell.bailing_out) throw BailOut{exit_status};
  engine.shell.bailing_out = true;
  engine.shell.ConfirmQuit = false;
  if (text) {
    MessageBoxSpec spec;
    spec.caption = "bail_out()";
    spec.text = std::string(*text);
    engine.platform.ShowMessageBox(spec);
  }
  throw BailOut{exit_status};
}

// The file is the Help entry of the data files: the "HLPFile" setting, or else the project prefix
// with ".HLP".
void OpenHelpFile(Engine& engine, int32_t context) {
  engine.platform.OpenHelp(engine.settings.FileName(DataFile::Help), context);
}

// LastErrorPath is written only when contexts are held, so with none it keeps whatever value it
// had before. The message is then shown as the argument of message 206.
void RecordAndShowFatalError(Engine& engine, const FatalError& error) {
  engine.errors.MessageBuffer = error.what();
  if (!engine.errors.ErrorContext.empty()) {
    WriteSetting(engine.settings, kMyComputer, "LastErrorPath", ContextPath(engine.errors));
  }
  WriteSetting(engine.settings, kMyComputer, "LastErrorString", engine.errors.MessageBuffer);
  ShowProblem(engine, ProblemKind::System, kMsgErrorDetected, engine.errors.MessageBuffer,
              kFatalHelpContext, false);
}

}  // namespace zorbo
