// Running the build's programs from tests: with an argument vector (no shell), collecting what
// they print on standard output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ProgramResult {
  int status = -1;  // the exit status; -1 when the program could not start or did not exit
  std::string output;
};

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// A program of the build that runs the test: <build>/bin beside the test program's folder
// (<build>/tests), else the configured programs folder.
std::filesystem::path BuiltProgram(std::string_view name);

}  // namespace test_support
