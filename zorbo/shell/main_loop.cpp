// Start-up, main loop, engine frame, restart and shutdown.
//
// The main loop takes one window message per pass; only when none is waiting does it consider a
// frame: it hands the idle time before the frame is due to the background services, waits for
// the due time, and runs the frame when the window is active. Messages therefore always come
// before frames. A restart leaves the inner loop, releases the game's resources and starts over
// with the boot script. A fatal error unwinds to RunGame, which records and shows it and ends the
// program through the same close and shutdown as a quit.
#include "zorbo/shell/main_loop.h"

#include <algorithm>
#include <ctime>

#include "zorbo/engine.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/cursors.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/game_dialogs.h"
#include "zorbo/shell/input.h"
#include "zorbo/shell/pause_dialog.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/project.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/single_instance.h"
#include "zorbo/shell/startup_program.h"
#include "zorbo/shell/video_reset.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actor_redraw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/aux_frames.h"
#include "zorbo/actors/walking.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/palette.h"
#include "zorbo/display/printing.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/display/screen_copy.h"
#include "zorbo/display/video_output.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/shell/window.h"
#include "zorbo/store/saved_games.h"
#include "zorbo/store/store.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_draw.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/messages.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"

namespace zorbo {
namespace {

constexpr int32_t kMaxFrameJiffies = 600;
constexpr int64_t kMaxJiffiesPerFrame = 15;
constexpr int64_t kFastModeJiffies = 15;
// Without a frame to run (window inactive or minimised), the loop rests this long between looks.
constexpr uint32_t kInactiveRestMs = 10;

void ReadShellSettings(Engine& engine) {
  ShellState& shell = engine.shell;
  const int32_t speed = std::clamp(ReadGameSettingInt(engine.settings, "FastKeySpeed", 2), 2, 10);
  shell.FastKeyPeriod = 1000 / speed;
  shell.AlwaysRun = ReadGameSettingInt(engine.settings, "AllwaysRunGame", 0) != 0;
  if (shell.AlwaysRun) shell.AppActive = true;
}

bool FrameLimitReached(const Engine& engine) {
  return engine.config.frame_limit != 0 && engine.shell.frames_run >= engine.config.frame_limit;
}

bool ShouldLeaveFrameLoop(const Engine& engine) {
  return engine.shell.quit_requested || engine.shell.RestartRequested || FrameLimitReached(engine);
}

// The engine reset of a restart, in its order, as far as the subsystems exist.
void EngineReset(Engine& engine) {
  std::fill(engine.script.TarskVariables.begin(), engine.script.TarskVariables.end(), 0);
  std::fill(engine.script.BitVariables.begin(), engine.script.BitVariables.end(), 0);
  ResetScriptEngine(engine);
  StoreRestartRead(engine);
  ResetVirtualScreens(engine.screens);
  ResetCamera(engine);
  ResetActors(engine);
  engine.aux_frames = AuxFrameState{};
  engine.input.mouse_x = 104;
  engine.input.mouse_y = 56;
  ResetObjects(engine);
  ResetVerbs(engine);
  ResetRoom(engine);
  ResetMessages(engine);
  UpdateCursor(engine, false);
  ResetText(engine);
  StoreAllocateMessageGlob(engine);
  SetDefaultPaletteAndTestVideo(engine);
  SetGameVariables(engine);
}

void PublishFrameVariables(Engine& engine) {
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  vars[kCameraX] = engine.camera.x;
  vars[kMessageState] = engine.messages.state;
  vars[kMouseRoomX] = engine.input.room_mouse_x;
  vars[kMouseRoomY] = engine.input.room_mouse_y;
  vars[kMouseScreenX] = engine.input.mouse_x;
  vars[kMouseScreenY] = engine.input.mouse_y;
  vars[kDebugLevel] = 0;
}

void AddJiffies(std::vector<int32_t>& vars, int32_t variable, int64_t jiffies) {
  // Byte-code arithmetic wraps at 32 bits.
  vars[variable] = static_cast<int32_t>(static_cast<uint32_t>(vars[variable]) + static_cast<uint32_t>(jiffies));
}

// Step 11: after a save or restore everything is drawn again.
void RedrawAfterSaveOrRestore(Engine& engine) {
  if (!engine.saved_games.post_load) return;
  engine.saved_games.post_load = false;
  ClearTextMask(engine.screens);
  RedrawAllVerbs(engine);
  engine.screens.full_redraw = true;
  MarkActorsForRedraw(engine);
}

// Steps 1 to 12 of a frame: the clock, the timers, the input, a save or restore, and the scripts.
void RunFrameStart(Engine& engine) {
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  int64_t jiffies = ElapsedTicks(engine) / 4;
  if (engine.shell.FastMode) jiffies += kFastModeJiffies;
  if (vars[kFrameJiffies] < 0 || vars[kFrameJiffies] > kMaxFrameJiffies) {
    ReportError("Illegal min-jiffies (%d)\n", vars[kFrameJiffies]);
  }
  AddJiffies(vars, kTimer1Jiffies, jiffies);
  AddJiffies(vars, kTimer2Jiffies, jiffies);
  AddJiffies(vars, kTimer3Jiffies, jiffies);
  ResetTickReference(engine);
  jiffies = std::clamp<int64_t>(jiffies, 1, kMaxJiffiesPerFrame);
  engine.shell.frame_jiffies = static_cast<int32_t>(jiffies);
  CountDownDelays(engine, engine.shell.frame_jiffies);
  CountDownMessageTimer(engine, engine.shell.frame_jiffies);
  TakeFrameInput(engine);
  PublishFrameVariables(engine);
  CarryOutSaveLoadRequest(engine);
  RedrawAfterSaveOrRestore(engine);
  RunFrameScripts(engine);
}

// Step 13: the pass of a frame while no room is loaded.
void RunNoRoomPass(Engine& engine) {
  UpdateCursor(engine, false);
  AdvanceMessage(engine);
  CopyScreensToPicture(engine.video, engine.screens);
  CopyScreensToWindow(engine);
  ProcessSoundQue(engine);
  engine.camera.previous_x = engine.camera.x;
}

// The music spooler and then the mixer get the time before the frame is due; true when the
// spooler read music.
bool FeedSound(Engine& engine, int64_t due_ms) {
  const bool spooled = ServiceSpooling(engine, due_ms - TimeNow(engine) - engine.shell.IdleMargin);
  ServiceOutput(engine);
  return spooled;
}

bool RoomLoaded(const Engine& engine) { return engine.room.number != 0; }

// The background is drawn again where the camera move, the redraw marks or a full redraw ask,
// with the room's objects over it. When the whole view was drawn again, every actor on it is
// drawn again too.
void RedrawBackground(Engine& engine) {
  const CameraState& camera = engine.camera;
  const ScreenState& screens = engine.screens;
  if (camera.x == camera.previous_x && !screens.full_redraw && !screens.redraw_pending) return;
  const bool one_strip = camera.x == camera.previous_x + kStripWidth || camera.x == camera.previous_x - kStripWidth;
  const bool whole_view = screens.full_redraw || (camera.x != camera.previous_x && !one_strip);
  // Text shown where the view was goes with the move. A jump draws the whole view anew without
  // moving what the screen shows, so the talk's text is erased where it was drawn, whatever the
  // view's start was then (a talk begun in the frame that entered a room was drawn under the
  // previous room's start; erased from there it stayed on the screen for good).
  if (camera.x != camera.previous_x && screens.room_text_shown) {
    if (whole_view) engine.messages.drawn_x_start = screens.screens[kMainScreen].x_start;
    StopMessage(engine);
  }
  RedrawRoom(engine.screens, CurrentRoomImage(engine), camera.x, camera.previous_x,
             [&engine](ScrollDirection direction) { DrawAllObjects(engine, StripsForScroll(direction)); });
  if (whole_view) MarkActorsForRedraw(engine);
}

// Step 14: the pass of a frame in a room, as far as the subsystems it calls exist.
void RunRoomPass(Engine& engine) {
  WalkActors(engine);
  UpdateCamera(engine);
  RefreshObjectStates(engine);
  AdvanceMessage(engine);
  RedrawBackground(engine);
  DrawQueuedItems(engine);
  PropagateActorRedraw(engine);
  RestoreActorBackgrounds(engine);
  FlushAuxEraseQueue(engine);
  DrawRoomActors(engine);
  engine.screens.full_redraw = false;
  if (engine.script.TarskVariables[kCursorState] > 0) HighlightVerbUnderMouse(engine);
  RKFlushAuxQueue(engine);
  ApplyPalette(engine);
  if (engine.room.room_entered) {
    ResetActiveSampleTarget(engine);
    // The room is on the screen now: the next room change may black it out.
    engine.palette.room_shown = true;
    engine.room.room_entered = false;
    FlushInput(engine.input);
  }
  ResetDirtyRects(engine.video);
  CopyScreensToPicture(engine.video, engine.screens);
  CopyScreensToWindow(engine);
  ProcessSoundQue(engine);
  engine.camera.previous_x = engine.camera.x;
  UpdateCursor(engine, engine.script.TarskVariables[kCursorState] > 0);
}

void PumpPendingMessages(Engine& engine) {
  while (!engine.shell.quit_requested && PumpMessages(engine) == 1) {
  }
}

// The idle work before a due frame, then the wait for it.
void SpendIdleTimeAndWait(Engine& engine, int64_t due_ms) {
  const ShellState& shell = engine.shell;
  const bool spooled = FeedSound(engine, due_ms);
  if (shell.FastMode) return;
  const int64_t left = due_ms - TimeNow(engine);
  // Compared as unsigned numbers: a frame already late also gives the loader its (empty) turn.
  if (!spooled && static_cast<uint64_t>(left) >= static_cast<uint64_t>(shell.IdleMargin)) {
    StoreIdle(engine, left - shell.IdleMargin);
  }
  WaitUntil(engine, due_ms);
}

bool MayRunFrame(const Engine& engine) {
  const ShellState& shell = engine.shell;
  return shell.AppActive && shell.HasFocus && !engine.platform.IsMinimized() &&
         (engine.platform.HasKeyboardFocus() || shell.AlwaysRun);
}

// The inner loop of one game run, until a restart is requested or the program ends.
void RunUntilRestart(Engine& engine) {
  ShellState& shell = engine.shell;
  while (!shell.RestartRequested) {
    const int message = PumpMessages(engine);
    if (message == -1 || FrameLimitReached(engine)) return;
    if (message == 1) continue;
    SpendIdleTimeAndWait(engine, shell.LastFrameStart + FramePeriodMs(engine));
    if (MayRunFrame(engine)) {
      shell.LastFrameStart = TimeNow(engine);
      EngineFrame(engine);
    } else {
      engine.platform.SleepMs(kInactiveRestMs);
    }
  }
}

// What a restart stops and releases: every sound, then the game's resources, as after loading a
// saved game.
void ReleaseForRestart(Engine& engine) {
  StopAllSounds(engine);
  StoreRestartRelease(engine);
}

// The index file, the resource heap and the start room named on the command line.
void ReadIndexAndHeap(Engine& engine) {
  ReadIndexFile(engine);
  if (!CreateResourceHeap(engine)) {
    ShowProblem(engine, ProblemKind::Memory, kMsgNotEnoughMemory, std::nullopt, 0, false);
    bail_out(engine);
  }
  StoreSetUpReadAhead(engine);
  SeedRandom(engine.script, static_cast<uint32_t>(engine.platform.TimeOfDay()));
  if (engine.settings.BootRoomName) {
    engine.settings.BootParameter = LookupRoomByName(engine, *engine.settings.BootRoomName);
  }
}

void MainLoop(Engine& engine) {
  ShellState& shell = engine.shell;
  for (;;) {
    EngineRestart(engine);
    shell.RestartRequested = false;
    shell.LastFrameStart = TimeNow(engine);
    RunUntilRestart(engine);
    if (shell.quit_requested || FrameLimitReached(engine)) return;
    ReleaseForRestart(engine);
  }
}

void StartUpWindowAndSettings(Engine& engine) {
  ShellState& shell = engine.shell;
  shell.ImageWidth = kPictureWidth;
  shell.ImageHeight = kPictureHeight;
  shell.ZoomX = shell.ZoomY = 1;
  shell.screen = engine.platform.ScreenSize();
  shell.ClientWidth = shell.screen.width;
  shell.ClientHeight = shell.screen.height;
}

}  // namespace

bool EngineStartup(Engine& engine) {
  FindProjectAndFiles(engine);
  engine.shell.UsePassword = ReadGameSettingInt(engine.settings, "UsePassword", 0) != 0;
  engine.input.show_pause_dialog = [&engine] { ShowPauseDialog(engine); };
  StartTimeBase(engine);
  StoreInitMemory(engine);
  StoreInitResourceTables(engine);
  InitDisplay(engine);
  InitCursors(engine);
  engine.input.key_count = 0;
  if (!StoreInitFiles(engine)) return false;
  InitPrinting(engine);
  return StartSoundSystem(engine);
}

void EngineShutdown(Engine& engine) {
  if (engine.shell.shutdown_done) return;
  engine.shell.shutdown_done = true;
  StoreReleaseHeap(engine);
  StopSoundSystem(engine);
  ShutDownPrinting(engine);
  StoreCloseFiles(engine);
  engine.input.key_count = 0;
  ReleaseCursors(engine);
  StoreFreeMemory(engine);
}

void EngineRestart(Engine& engine) {
  EngineReset(engine);
  engine.script.TarskVariables[kDebugLevel] = 0;
  StartBootScript(engine, engine.settings.BootParameter);
  engine.shell.EngineStarted = true;
}

void EngineFrame(Engine& engine) {
  for (;;) {
    RunFrameStart(engine);
    if (RoomLoaded(engine)) break;
    RunNoRoomPass(engine);
    ++engine.shell.frames_run;
    // The frame goes on without a room: the window is still served, the sound fed and the
    // clock kept.
    PumpPendingMessages(engine);
    if (ShouldLeaveFrameLoop(engine)) return;
    FeedSound(engine, engine.shell.LastFrameStart + FramePeriodMs(engine));
    WaitUntil(engine, engine.shell.LastFrameStart + FramePeriodMs(engine));
    engine.shell.LastFrameStart = TimeNow(engine);
  }
  RunRoomPass(engine);
  ++engine.shell.frames_run;
}

int PumpMessages(Engine& engine) {
  if (engine.shell.quit_requested) return -1;
  if (engine.shell.instance != nullptr && engine.shell.instance->TakeRaiseRequest()) engine.platform.RaiseWindow();
  std::optional<Event> event = engine.platform.PollEvent();
  if (!event) return 2;
  HandleWindowEvent(engine, *event);
  return engine.shell.quit_requested ? -1 : 1;
}

void RequestRestart(Engine& engine, bool ask_first, std::optional<std::string_view> program_name) {
  if (ask_first && !ConfirmRestartDialog(engine)) return;
  if (program_name) {
    ChainToStartupProgram(engine, *program_name);
    return;
  }
  engine.shell.RestartRequested = true;
}

void AbortGame(Engine& engine) {
  engine.shell.ConfirmQuit = false;
  engine.shell.bailing_out = true;
  try {
    CloseMainWindow(engine);
  } catch (const FatalError&) {
    // A second fatal error while closing: the first one has been reported; shut down regardless.
  } catch (const BailOut&) {
  }
  EngineShutdown(engine);
}

int RunGame(Engine& engine) {
  try {
    StartUpWindowAndSettings(engine);
    if (!EngineStartup(engine)) {
      EngineShutdown(engine);
      return 1;
    }
    SetTitleText(engine, "%s", "Quillmoor");
    ReadShellSettings(engine);
    engine.platform.ShowWindow();
    // Showing the window activates it and gives it the focus, as the window system reports.
    engine.shell.HasFocus = engine.platform.HasKeyboardFocus();
    engine.shell.AppActive = engine.shell.AlwaysRun || engine.shell.HasFocus;
    SetUpWindow(engine);
    ReadIndexAndHeap(engine);
    MainLoop(engine);
    EngineShutdown(engine);
    return 0;
  } catch (const FatalError& error) {
    try {
      RecordAndShowFatalError(engine, error);
    } catch (const BailOut&) {
    } catch (const FatalError&) {
    }
  } catch (const BailOut& bail) {
    AbortGame(engine);
    return bail.exit_status;
  }
  AbortGame(engine);
  return 1;
}

}  // namespace zorbo
