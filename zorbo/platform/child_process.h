// Running an outside program of the machine (the print spooler's commands): with an argument
// vector and never through a shell, its input given and its output collected, within a time limit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zorbo {

struct ChildResult {
  bool started = false;  // the program was found and run
  int status = -1;       // its exit status; -1 when it did not exit by itself in time
  std::string output;    // what it wrote to standard output
  std::string errors;    // and to standard error
};

// Runs arguments[0], looked up on PATH, with the arguments as its argument vector, in the C locale
// (so that its messages can be read), with input on its standard input. A program still running
// after timeout_ms is killed.
ChildResult RunChild(const std::vector<std::string>& arguments, std::span<const uint8_t> input, int timeout_ms);

}  // namespace zorbo
