// The plain state of the program shell: settings, errors, window, input, frame clock and timers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/win_path.h"
#include "zorbo/platform/platform.h"

namespace zorbo {

// The data files of a game, in the order of their extensions.
enum class DataFile : uint8_t { Index, Data, Speech, Cursors, Music, Extra, Help };
inline constexpr std::array<const char*, 7> kDataFileExtensions = {".RK0", ".RK1", ".RK2", ".RK3",
                                                                   ".RK4", ".RK5", ".HLP"};
inline constexpr std::array<const char*, 7> kDataFileKeys = {"RK0File", "RK1File", "RK2File", "RK3File",
                                                             "RK4File", "RK5File", "HLPFile"};

struct SettingsState {
  std::filesystem::path ini_path;  // host path of rkgames.ini, fixed at start-up
  std::string ProjectName;
  std::string ProjectPrefix;      // Windows path: data directory + project name
  std::string ProgramPath;        // Windows path of the game program, as NAME.EXE in its folder
  int32_t BootParameter = 0;
  bool UseGeneralProject = false;
  std::optional<std::string> BootRoomName;  // a room name from the command line, looked up once the index is read
  std::optional<std::string> RoomFilesPath;
  std::optional<std::string> SpeechPath;
  std::optional<std::string> MusicPath;
  std::array<std::string, 7> data_files;  // Windows paths, indexed by DataFile
  int32_t ShowGlobLoads = 0;
  int32_t StopOnGlobLoads = 0;

  const std::string& FileName(DataFile file) const { return data_files[static_cast<size_t>(file)]; }
};

inline constexpr size_t kErrorContextDepth = 50;

struct ErrorState {
  std::string MessageBuffer;
  std::vector<int32_t> ErrorContext;  // at most kErrorContextDepth codes
  // Closing a problem dialog with Shift held writes this support dump (the mixer's), when set.
  std::function<void()> dump_on_shift;
};

inline constexpr int kKeyBufferSize = 64;

struct InputState {
  std::array<int32_t, kKeyBufferSize> KeyBuffer{};
  int key_count = 0;
  int32_t mouse_x = 0;  // MousePosition, picture coordinates
  int32_t mouse_y = 0;
  int32_t click_x = 0;  // ClickPosition
  int32_t click_y = 0;
  uint8_t LeftButton = 0;
  uint8_t RightButton = 0;
  int32_t FrameKey = 0;
  int32_t InputEvent = 0;
  int32_t event_x = 0;  // EventPosition
  int32_t event_y = 0;
  int32_t room_mouse_x = 0;  // the mouse in room coordinates, -1 in y when off the main screen
  int32_t room_mouse_y = 0;
  // Shows the pause dialog when the pause key is the frame's key; the game's dialogs set it. While
  // it is unset the pause key reaches the scripts as any other key does.
  std::function<void()> show_pause_dialog;
};

inline constexpr int kTimerCount = 3;

// The texts scripts give the pause and options dialogs (set-dialog-text).
enum class DialogText : uint8_t { PauseMessage, PauseTitle, Third };
inline constexpr size_t kDialogTextLength = 1024;

class SingleInstance;

struct ShellState {
  Size screen;                 // ScreenWidth, ScreenHeight
  int32_t ZoomX = 1;
  int32_t ZoomY = 1;
  int32_t ImageWidth = kPictureWidth;
  int32_t ImageHeight = kPictureHeight;
  int32_t ClientWidth = 0;
  int32_t ClientHeight = 0;
  WindowMode window_mode = WindowMode::FullScreen;
  int32_t FastKeyPeriod = 500;
  bool AlwaysRun = false;
  bool AppActive = false;
  bool HasFocus = false;
  bool RestartRequested = false;
  bool ConfirmQuit = true;
  bool EngineStarted = false;
  bool UsePassword = false;
  bool FastMode = false;
  int32_t IdleMargin = 20;
  int64_t LastFrameStart = 0;
  bool quit_requested = false;   // the quit message was posted: the main loop ends
  bool shutdown_done = false;    // EngineShutdown ran
  bool bailing_out = false;      // bail_out is running; it never re-enters itself
  bool quit_script_started = false;
  std::string title;
  SingleInstance* instance = nullptr;  // the single-instance lock, when this run holds one

  // Frame clock.
  uint64_t clock_start_ms = 0;   // the platform clock at start-up
  int64_t tick_reference_ms = 0;
  int32_t frame_jiffies = 1;     // jiffies of script time this frame, 1 to 15
  uint64_t frames_run = 0;       // every pass of the engine frame, the no-room passes included

  std::array<int32_t, kTimerCount> timers{};  // TimeNow at each timer's start

  // Indexed by DialogText; each at most kDialogTextLength characters.
  std::array<std::string, 3> dialog_texts;
};

}  // namespace zorbo
