// Handing the game over to the start-up program that launches games. It listens on a datagram
// socket named "ZorboStartup.sock" in the user's runtime folder (see RuntimeFolder) and receives
// the program name one character per command: 10100 with the first character, 10200 with each
// following one, then the last command again with the character 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace zorbo {

struct Engine;

inline constexpr int32_t kStartupFirstCharacter = 10100;
inline constexpr int32_t kStartupNextCharacter = 10200;

struct StartupCommand {
  int32_t command;  // the command number (wParam)
  int32_t value;    // the character (lParam)
  bool operator==(const StartupCommand&) const = default;
};

// The commands that carry a program name.
std::vector<StartupCommand> StartupCommands(std::string_view program_name);

// The socket of the start-up program in a runtime folder.
std::filesystem::path StartupProgramSocket(const std::filesystem::path& runtime_folder);

// Sends the program name to the start-up program and ends the game (exit status 0). Without a
// start-up program the player is told the game could not restart, and the game goes on.
void ChainToStartupProgram(Engine& engine, std::string_view program_name);

}  // namespace zorbo
