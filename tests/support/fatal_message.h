// The message of the fatal error that a call in a test raises.
#pragma once

#include <exception>
#include <string>

namespace test_support {

// Runs the call and returns the message of the error it raised, or "" when it raised none.
template <typename Call>
std::string FatalMessage(Call call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

}  // namespace test_support
