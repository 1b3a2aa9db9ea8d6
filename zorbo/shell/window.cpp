// The main window: modes, zoom, mapping and the window procedure.
#include "zorbo/shell/window.h"

#include <algorithm>

#include "zorbo/engine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/cursors.h"
#include "zorbo/shell/game_dialogs.h"
#include "zorbo/shell/input.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_options.h"

namespace zorbo {
namespace {

void RecomputeImageSize(ShellState& shell) {
  // Image size in window pixels: zoom 2 gives twice the picture width and height.
  shell.ImageWidth = shell.ZoomX * kPictureWidth;
  shell.ImageHeight = shell.ZoomY * kPictureHeight;
}

void ApplyLayout(Engine& engine) {
  ShellState& shell = engine.shell;
  WindowLayout layout;
  layout.mode = shell.window_mode;
  layout.client = {shell.ClientWidth, shell.ClientHeight};
  layout.zoom_x = shell.ZoomX;
  layout.zoom_y = shell.ZoomY;
  engine.platform.ApplyWindowLayout(layout);
}

void SetMode(Engine& engine, WindowMode mode) {
  ShellState& shell = engine.shell;
  shell.window_mode = mode;
  // Windowed, the client area is exactly the image; full screen, it is the whole screen, and
  // MapWindowToPicture centres the image in it.
  if (mode == WindowMode::Windowed) {
    shell.ClientWidth = shell.ImageWidth;
    shell.ClientHeight = shell.ImageHeight;
  } else {
    shell.ClientWidth = shell.screen.width;
    shell.ClientHeight = shell.screen.height;
  }
  ApplyLayout(engine);
}

// A zoom read from the settings: 0 or less, or one that does not fit, would leave no picture.
int32_t ClampZoom(const ShellState& shell, int32_t zoom) {
  // std::clamp needs low <= high, which holds because LargestZoomThatFits returns at least 1: a
  // stored 0 becomes 1, and a stored 9 where 3 fits becomes 3.
  return std::clamp(zoom, 1, LargestZoomThatFits(shell));
}

bool Shifted(const Event& event) { return event.shift; }

void HandleKeyDown(Engine& engine, const Event& event) {
  ShellState& shell = engine.shell;
  switch (event.key) {
    case Key::F1:
      // The parental lock withholds help from whoever does not know the password.
      if (!shell.UsePassword || CheckPassword(engine)) OpenHelpFile(engine, 1000);
      break;
    case Key::F2:
      if (ShowSoundOptions(engine)) RequestRestart(engine, true);
      break;
    case Key::F5:
      // Only Shift+F5 switches; under the parental lock, leaving full screen needs the password
      // while entering it does not.
      if (!Shifted(event)) break;
      if (shell.window_mode == WindowMode::FullScreen) {
        if (!shell.UsePassword || CheckPassword(engine)) WindowModeMessage(engine, kWindowed, true);
      } else {
        WindowModeMessage(engine, kFullScreen, true);
      }
      break;
    case Key::F7:
      if (Shifted(event)) WindowModeMessage(engine, kNextZoom, true);
      break;
    default:
      break;
  }
}

void HandleMouse(Engine& engine, const Event& event) {
  InputState& input = engine.input;
  int32_t x = 0;
  int32_t y = 0;
  // The position is mapped once for every mouse event; ButtonUp then ignores it.
  MapWindowToPicture(engine.shell, event.x, event.y, x, y);
  switch (event.type) {
    case EventType::MouseMove:
      input.mouse_x = x;
      input.mouse_y = y;
      break;
    case EventType::ButtonDown:
      ButtonDown(input, event.button, x, y);
      break;
    case EventType::ButtonUp:
      ButtonUp(input, event.button);
      break;
    default:
      break;
  }
}

}  // namespace

int32_t LargestZoomThatFits(const ShellState& shell) {
  // For a screen 3.5 picture heights tall and 2.2 picture widths wide, integer division gives
  // min(3, 2) = 2; a screen smaller than the picture still gets 1.
  return std::max(1, std::min(shell.screen.height / kPictureHeight, shell.screen.width / kPictureWidth));
}

int32_t WindowModeMessage(Engine& engine, int32_t action, bool remember) {
  ShellState& shell = engine.shell;
  switch (action) {
    case kLargestZoomThatFits:
      return LargestZoomThatFits(shell);
    case kNextZoom:
      // Zoom wraps to 1 when one more step would overflow the screen in either direction, so
      // repeated Shift+F7 cycles through 1, 2 and so on up to the largest zoom that fits.
      if (shell.screen.width < (shell.ZoomX + 1) * kPictureWidth ||
          shell.screen.height < (shell.ZoomY + 1) * kPictureHeight) {
        shell.ZoomX = shell.ZoomY = 1;
      } else {
        ++shell.ZoomX;
        ++shell.ZoomY;
      }
      RecomputeImageSize(shell);
      // After the zoom changes, the current mode is passed back in as an action so the window is
      // laid out again; remember is always true here, so the zoom is saved even when the caller
      // passed false.
      return WindowModeMessage(engine, static_cast<int32_t>(shell.window_mode), true);
    case kZoomOne:
      shell.ZoomX = shell.ZoomY = 1;
      RecomputeImageSize(shell);
      return WindowModeMessage(engine, static_cast<int32_t>(shell.window_mode), true);
    case kLargestZoom:
      shell.ZoomX = shell.ZoomY = LargestZoomThatFits(shell);
      RecomputeImageSize(shell);
      return WindowModeMessage(engine, static_cast<int32_t>(shell.window_mode), true);
    case kWindowed:
      SetMode(engine, WindowMode::Windowed);
      break;
    // Any action not matched above, kFullScreen included, selects full screen.
    default:
      SetMode(engine, WindowMode::FullScreen);
      break;
  }
  // SetUpWindow passes false, so applying the stored settings does not write them back.
  if (remember) {
    WriteGameSettingInt(engine.settings, "MainWindowZoom", shell.ZoomX);
    // Only MainWindowZoom is written, so any MainWindowZoomX or MainWindowZoomY already in the
    // settings keeps taking precedence in SetUpWindow.
    WriteGameSettingInt(engine.settings, "MainWindowStyle", static_cast<int32_t>(shell.window_mode));
  }
  return 0;
}

void MapWindowToPicture(const ShellState& shell, int32_t x, int32_t y, int32_t& picture_x,
                        int32_t& picture_y) {
  // The image is centred in the client area: an image 1280 wide in a client area 1920 wide gives
  // (1280 - 1920) / 2 = -320, so window x 320 lands on image x 0; windowed, the offset is 0.
  const int64_t left = (int64_t{shell.ImageWidth} - shell.ClientWidth) / 2 + x;
  const int64_t top = (int64_t{shell.ImageHeight} - shell.ClientHeight) / 2 + y;
  // Scaling by picture size over image size divides by the zoom, and points in the borders outside
  // the image are clamped to the picture's edges; int64 keeps the multiplication from overflowing.
  picture_x = static_cast<int32_t>(std::clamp<int64_t>(left * kPictureWidth / shell.ImageWidth, 0, kPictureWidth - 1));
  picture_y = static_cast<int32_t>(std::clamp<int64_t>(top * kPictureHeight / shell.ImageHeight, 0, kPictureHeight - 1));
}

void SetUpWindow(Engine& engine) {
  ShellState& shell = engine.shell;
  const SettingsState& settings = engine.settings;
  // MainWindowZoom is only the default for the separate X and Y zooms read next.
  const int32_t zoom = ReadGameSettingInt(settings, "MainWindowZoom", 1);
  shell.ZoomX = ClampZoom(shell, ReadGameSettingInt(settings, "MainWindowZoomX", zoom));
  shell.ZoomY = ClampZoom(shell, ReadGameSettingInt(settings, "MainWindowZoomY", zoom));
  RecomputeImageSize(shell);
  // With no stored style, the window starts full screen.
  WindowModeMessage(engine, ReadGameSettingInt(settings, "MainWindowStyle", kFullScreen), false);
}

bool CloseMainWindow(Engine& engine) {
  ShellState& shell = engine.shell;
  if (shell.ConfirmQuit && !ConfirmQuitDialog(engine)) return false;
  // The parental lock keeps the player in the game; an abort closes regardless.
  if (shell.ConfirmQuit && shell.UsePassword && !CheckPassword(engine)) return false;
  // The quit script is started only when quitting is not confirmed, the engine has started and the
  // script has not already been started, so repeated close requests start it once.
  if (!shell.ConfirmQuit && shell.EngineStarted && !shell.quit_script_started) {
    shell.quit_script_started = true;
    StartScriptWithArgs(engine, engine.script.TarskVariables[kQuitScript], 0, 0, 0, 0);
  }
  // Every path that reaches here marks the quit, whether or not the script was started.
  shell.quit_requested = true;
  return true;
}

void HandleWindowEvent(Engine& engine, const Event& event) {
  ShellState& shell = engine.shell;
  switch (event.type) {
    case EventType::MouseMove:
    case EventType::ButtonDown:
    case EventType::ButtonUp:
      HandleMouse(engine, event);
      break;
    case EventType::Character:
      PushKey(engine.input, event.character);
      break;
    case EventType::KeyDown:
      HandleKeyDown(engine, event);
      break;
    case EventType::FocusGained:
      PauseWaveOutput(engine, false);
      shell.HasFocus = true;
      ShowWindowCursor(engine);
      break;
    case EventType::FocusLost:
      // Another program's window may take the focus without stopping the game; the game's
      // own dialogs always stop it, and its sound.
      if (!(shell.AlwaysRun && !event.to_own_dialog)) {
        PauseWaveOutput(engine, true);
        shell.HasFocus = false;
      }
      ShowWindowCursor(engine);
      break;
    case EventType::Activated:
      if (!shell.AlwaysRun) PauseWaveOutput(engine, false);
      shell.AppActive = true;
      break;
    case EventType::Deactivated:
      if (!shell.AlwaysRun) PauseWaveOutput(engine, true);
      // With AlwaysRun set, the game stays active after deactivation and its sound keeps playing.
      shell.AppActive = shell.AlwaysRun;
      break;
    case EventType::Maximized:
      WindowModeMessage(engine, kFullScreen, true);
      break;
    case EventType::CloseRequested:
      // The result is ignored: a refused close just leaves the window open.
      CloseMainWindow(engine);
      break;
    case EventType::Minimized:
    case EventType::Restored:
    // These events need no handling here.
    case EventType::Expose:
      break;
  }
}

}  // namespace zorbo
