// Indexed PNG files: the picture as written for screenshots and headless frame dumps and read back
// by tests that compare frames index for index, and indexed images of any size for the authoring
// kit's art.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zorbo/platform/picture.h"

namespace zorbo {

// An indexed image of any size, with the palette as the file stores it (1 to 256 colours).
struct IndexedPng {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // row by row, one index per pixel
  std::vector<Rgb> palette;
};

// The PNG bytes of the image: 8 bits per pixel and its palette. Returns an empty vector and sets
// error for an inconsistent image (pixel count, an empty or oversized palette) or when libpng fails.
std::vector<uint8_t> EncodeIndexedPng(const IndexedPng& image, std::string& error);

// Reads an indexed PNG of bit depth 1 to 8, at most max_width x max_height. nullopt with error
// (saying why: damaged, "not an indexed PNG (its colour type is ...)", interlaced, too large).
std::optional<IndexedPng> DecodeIndexedPng(std::span<const uint8_t> bytes, int32_t max_width, int32_t max_height,
                                           std::string& error);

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
