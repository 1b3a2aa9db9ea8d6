// Running the demo headless from tests: the build's folders, a run of zorbo with the fixed input
// file, and the comparison of two pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zorbo/platform/picture.h"

namespace demo_test {

// The test program lives in <build>/tests, the programs in <build>/bin, the game in <build>/demo.
std::filesystem::path BuildDir();
// The built game's files, as the build lists them (DEMO_GAME_FILES, separated by '|').
std::vector<std::filesystem::path> GameFiles();

// Plays the game program (GAMEDIR/NAME) headless on a fresh machine folder below work for the
// given frames with the demo's fixed input; the picture after the last frame, or nullopt (with
// the reason in error) when zorbo failed.
std::optional<zorbo::Picture> PlayFrames(const std::filesystem::path& game, int frames,
                                         const std::filesystem::path& work, std::string& error);

// Empty when the pictures are equal; else how many pixels differ and where the first one is.
std::string Difference(const zorbo::Picture& got, const zorbo::Picture& expected);

}  // namespace demo_test
