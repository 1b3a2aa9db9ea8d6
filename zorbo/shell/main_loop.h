// The spine of the interpreter: start-up, the main loop, the engine frame, restart and shutdown.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zorbo {

struct Engine;

// Brings up every service in order; false when one fails (it has shown its own message).
bool EngineStartup(Engine& engine);
// Tears the services down in the reverse sense; runs at most once.
void EngineShutdown(Engine& engine);
// Resets the whole game state and starts the boot script.
void EngineRestart(Engine& engine);
// One engine frame. While no room is loaded it goes on with further passes, pumping messages and
// keeping to the frame clock, until a room is loaded, the program is asked to quit or restart, or
// the frame limit is reached.
void EngineFrame(Engine& engine);

// Takes one message: 2 when none was waiting, -1 when the program is to quit, 1 after handling one.
int PumpMessages(Engine& engine);

// Asks for a restart (asking the player first when ask_first is set). With a program name the
// game is handed over to the start-up program instead.
void RequestRestart(Engine& engine, bool ask_first, std::optional<std::string_view> program_name = std::nullopt);

// The whole run after start-up: the window set up, the index read, the main loop. Returns the
// process exit status: 0 after a normal quit, 1 after an abort or a failed start-up.
int RunGame(Engine& engine);

// The orderly end after a fatal error or bail_out: the close of the main window without
// confirmation, then the shutdown.
void AbortGame(Engine& engine);

}  // namespace zorbo
