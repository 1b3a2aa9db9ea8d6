// The problem dialog, warnings, message boxes and the orderly abort.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zorbo/platform/platform.h"

namespace zorbo {

struct Engine;
class FatalError;

// Message strings of the program's resources that the dialogs use.
enum MessageId : int32_t {
  kMsgNoSoundCard = 200,
  kMsgNotEnoughMemory = 201,
  kMsgSlowDisplay = 202,
  kMsgSlowMachine = 203,
  kMsgDisplayProblem = 204,
  kMsgUnableToRestart = 205,
  kMsgErrorDetected = 206,
  kMsgPotentialProblem = 207,
  kMsgCannotOpenFile = 208,
  kMsgErrorReadingFile = 209,
  kMsgSoundCardBusy = 210,
  kMsgUse256Colours = 211,
  kMsgSoundRefusesSample = 400,  // 400 to 407: the device refused an operation
  kMsgBadSoundCard = 408,
};

// The text of a message string, or "" for an id the program does not have.
std::string_view MessageString(int32_t id);
// The title of a problem kind ("Sound device problem", "Memory problem", ...).
std::string_view ProblemTitle(ProblemKind kind);

// Shows the problem dialog: the message string used as a format for the text when one is given.
// Returns true only when the dialog had the check box and it was ticked.
bool ShowProblem(Engine& engine, ProblemKind kind, int32_t message_id,
                 std::optional<std::string_view> text, int32_t help_context, bool with_check_box);

// Opens the game's help file ("HLPFile") at a help context.
void OpenHelpFile(Engine& engine, int32_t context);

// The first half of a fatal error's abort: the context path and the message are recorded in the
// settings ("LastErrorPath" only when contexts are held) and shown in the system problem dialog.
void RecordAndShowFatalError(Engine& engine, const FatalError& error);

// A warning: the system problem dialog with the formatted message, and the game goes on.
void ReportProblem(Engine& engine, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The task-modal message box with the caption "PM_MessagePrintf()".
void PM_MessagePrintf(Engine& engine, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats a text and makes it the window title when it differs from the present one.
void SetTitleText(Engine& engine, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Debugger output: standard error.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Thrown by bail_out to unwind to the main loop, which ends the program with this status.
struct BailOut {
  int exit_status = 1;
};

// The orderly abort: no quit confirmation, the text (when given) in a message box with the
// caption "bail_out()", the close of the main window (which runs the quit script once), the
// shutdown, and the end of the program. An abort ends with exit status 1; only the hand-over to
// the start-up program ends with 0. It never re-enters itself.
[[noreturn]] void bail_out(Engine& engine, std::optional<std::string_view> text = std::nullopt,
                           int exit_status = 1);

}  // namespace zorbo
