// The engine: one object that owns the state of every subsystem. There are no mutable globals,
// so a test or a fuzzer makes a fresh engine per case.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/win_path.h"
#include "zorbo/actors/actor_state.h"
#include "zorbo/actors/aux_frame_state.h"
#include "zorbo/display/camera_state.h"
#include "zorbo/display/display_state.h"
#include "zorbo/display/print_state.h"
#include "zorbo/display/room_state.h"
#include "zorbo/display/screen_state.h"
#include "zorbo/objects/object_state.h"
#include "zorbo/objects/verb_state.h"
#include "zorbo/platform/platform.h"
#include "zorbo/script/message_state.h"
#include "zorbo/script/script_state.h"
#include "zorbo/shell/cursor_state.h"
#include "zorbo/shell/shell_state.h"
#include "zorbo/sound/sound_state.h"
#include "zorbo/store/saved_game_state.h"
#include "zorbo/store/store_state.h"
#include "zorbo/text/text_state.h"

namespace zorbo {

// What the engine is given when it is made: the game program and its arguments, the machine.
struct EngineConfig {
  std::filesystem::path program;          // host path of the game program (GAMEDIR/NAME)
  std::vector<std::string> arguments;     // the game's own arguments, after the program
  std::optional<std::filesystem::path> root;  // --root
  bool headless = false;
  uint64_t frame_limit = 0;               // --frames: stop after this many engine frames (0: no limit)
};

struct Engine {
  Engine(Platform& platform_in, EngineConfig config_in, common::WinRoot machine_in)
      : platform(platform_in), config(std::move(config_in)), machine(std::move(machine_in)) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Platform& platform;
  EngineConfig config;
  common::WinRoot machine;

  // Each subsystem's state. The fuzz targets' shared engine restores every one before each input:
  // a state added here is added to FUZZ_ENGINE_STATES (fuzz/engine_fixture.h) too.
  SettingsState settings;
  ErrorState errors;
  InputState input;
  ShellState shell;
  CursorState cursors;
  ScriptState script;
  StoreState store;
  VideoState video;
  PaletteState palette;
  ScreenState screens;
  RoomState room;
  CameraState camera;
  ObjectState objects;
  VerbState verbs;
  TextState text;
  MessageState messages;
  AuxFrameState aux_frames;
  SavedGameState saved_games;
  SoundState sound;
  PrintState print;
  ActorState actors;
};

}  // namespace zorbo
