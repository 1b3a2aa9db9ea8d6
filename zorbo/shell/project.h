// The game's project name, its switches and its data file names, found at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorbo {

struct Engine;

struct CommandLine {
  int32_t BootParameter = 0;
  bool UseGeneralProject = false;
  // The first argument that is not a switch and does not start with a digit, from its second
  // character on: a room name to look up once the index is read.
  std::optional<std::string> boot_room_name;
};

// Reads the game's switches: -B<number>, -d, -i<name> or -i <name>, then a room number or name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Gives the game program its Windows path (its folder is mapped to a drive when it lies in none)
// and finds the shared settings file in the Windows directory.
void LocateProgram(Engine& engine);

// Locates the program, parses the command line, finds the project name and forms every data file name. Ends the program
// through bail_out when -d is given and the settings name no project.
void FindProjectAndFiles(Engine& engine);

}  // namespace zorbo
