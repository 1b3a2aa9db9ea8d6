// The picture as an 8-bit indexed PNG: written for screenshots and headless frame dumps, read
// back by tests that compare frames index for index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zorbo/platform/picture.h"

namespace zorbo {

// The PNG bytes of the picture: 640 x 480, 8 bits per pixel, a 256-entry palette.
// Returns an empty vector and sets error when libpng fails.
std::vector<uint8_t> EncodeIndexedPng(const Picture& picture, std::string& error);

// Writes the PNG to a temporary file renamed over the target. False with error on failure.
bool WriteIndexedPng(const std::filesystem::path& file, const Picture& picture, std::string& error);

// Reads an 8-bit (or narrower) indexed PNG of exactly 640 x 480. Palette entries the file does
// not have stay black. nullopt with error for anything else.
std::optional<Picture> DecodeIndexedPng(std::span<const uint8_t> bytes, std::string& error);
std::optional<Picture> ReadIndexedPng(const std::filesystem::path& file, std::string& error);

}  // namespace zorbo
