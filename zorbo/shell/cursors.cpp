// Cursor selection. The cursor library is a resource-only Windows library; it is read whole and
// its cursor groups are taken out by id through our own PE resource reader. Cursors are loaded
// on first use and kept for the whole run.
#include "zorbo/shell/cursors.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/atomic_file.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"

namespace zorbo {
namespace {

// The language id passed to GroupCursor whenever a cursor group is taken from the library.
constexpr uint32_t kLanguageEnglishUs = 1033;
// A cursor library holds some tens of kilobytes; nothing near this is one.
constexpr uint64_t kMaxLibraryBytes = uint64_t{16} << 20;
// The help context shown with the disk problem raised when the library cannot be opened.
constexpr int32_t kHelpContextDisk = 1004;

// True only for an existing regular file that fopen can open for reading. The error_code overload
// turns filesystem errors into false instead of an exception.
bool CanOpen(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  std::FILE* opened = std::fopen(file.c_str(), "rb");
  if (opened == nullptr) return false;
  std::fclose(opened);
  return true;
}

// Maps an id to its cache slot: 101 gives 0 and 164 gives 63. It does no check of its own, so
// callers must keep the id within 101 to 164.
size_t CacheIndex(int32_t id) { return static_cast<size_t>(id - kFirstCursorId); }

// Empty when the group cannot be taken from the library. Whatever reason GroupCursor gives goes
// into error for the caller's message.
std::optional<CursorShape> LoadCursorShape(const common::PeResources& library, int32_t id, std::string* error) {
  const std::optional<common::CursorImage> image =
      library.GroupCursor(static_cast<uint32_t>(id), error, kLanguageEnglishUs);
  if (!image) return std::nullopt;
  return ToCursorShape(*image);
}

// Reads the library and its busy cursor. A library without its busy cursor is as damaged as
// one that cannot be read: the game goes on without game cursors.
void LoadLibrary(Engine& engine, const std::filesystem::path& file, const std::string& windows_path) {
  CursorState& cursors = engine.cursors;
  // The text used when ReadWholeFile fails, since that call gives no reason. Parse or
  // LoadCursorShape may replace it with their own.
  std::string error = "it cannot be read";
  if (std::optional<std::vector<uint8_t>> bytes = common::ReadWholeFile(file, kMaxLibraryBytes)) {
    // The bytes are moved into the state before parsing because the parsed resources point into
    // them. Parsing a local vector that is later moved or dropped would leave those pointers aimed
    // at freed memory.
    cursors.library_bytes = std::move(*bytes);
    if (std::optional<common::PeResources> library = common::PeResources::Parse(cursors.library_bytes, &error)) {
      if (std::optional<CursorShape> busy = LoadCursorShape(*library, kBusyCursorId, &error)) {
        // The library is stored only once the busy cursor has loaded. So whenever library is set,
        // the busy cursor's slot is filled, which ShowCursorNow relies on.
        cursors.library = std::move(library);
        cursors.cache[CacheIndex(kBusyCursorId)] = std::move(busy);
        return;
      }
    }
  }
  // On every failure path the library stays empty and the bytes are dropped, so later calls fall
  // back to the system's cursors.
  cursors.library_bytes.clear();
  DebugPrintf("The cursor library '%s' cannot be used (%s); the game goes on without its cursors.\n",
              windows_path.c_str(), error.c_str());
}

void ShowGameCursor(Engine& engine, int32_t id) {
  // Without the keyboard focus the arrow is shown, as in ShowWindowCursor. The caller must already
  // have filled the cache slot of id.
  if (!engine.platform.HasKeyboardFocus()) {
    engine.platform.SetSystemCursor(SystemCursor::Arrow);
    return;
  }
  engine.platform.SetCursor(*engine.cursors.cache[CacheIndex(id)]);
}

}  // namespace

// Pixels are stored row by row, top row first, one entry per pixel, so index y * width + x finds a
// pixel.
CursorShape ToCursorShape(const common::CursorImage& image) {
  CursorShape shape;
  shape.width = image.width;
  shape.height = image.height;
  shape.hot_x = image.hotspot_x;
  shape.hot_y = image.hotspot_y;
  shape.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Monochrome masks map as follows: AND 1 with XOR 1 is inverted, AND 1 with XOR 0 is
      // transparent, AND 0 with XOR 1 is white, and AND 0 with XOR 0 is black.
      if (image.bits_per_pixel == 1) {
        const bool and_bit = image.AndBit(x, y);
        const bool xor_bit = image.XorBit(x, y);
        shape.pixels.push_back(and_bit ? (xor_bit ? CursorPixel::Inverted : CursorPixel::Transparent)
                                       : (xor_bit ? CursorPixel::White : CursorPixel::Black));
        continue;
      }
      // A colour cursor is shown in black and white: half-transparent pixels and darker count
      // as clear, the bright half of the rest as white.
      const uint32_t argb = image.colour[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
      // Red, green and blue are weighted 299, 587 and 114 per thousand. For 0xFF808080: (128*299 +
      // 128*587 + 128*114) / 1000 = 128, which is at least 0x80, so the pixel is white. An alpha
      // of 0x7F or less makes it transparent whatever its colour.
      const uint32_t luminance = (((argb >> 16) & 0xFF) * 299 + ((argb >> 8) & 0xFF) * 587 + (argb & 0xFF) * 114) / 1000;
      shape.pixels.push_back((argb >> 24) < 0x80 ? CursorPixel::Transparent
                             : luminance >= 0x80 ? CursorPixel::White
                                                 : CursorPixel::Black);
    }
  }
  return shape;
}

void InitCursors(Engine& engine) {
  CursorState& cursors = engine.cursors;
  // Everything is cleared first so that a repeated start-up begins empty. warned_not_loaded is
  // left as it was.
  cursors.library.reset();
  cursors.library_bytes.clear();
  cursors.cache.fill(std::nullopt);
  cursors.current = 0;
  const std::string& path = engine.settings.FileName(DataFile::Cursors);
  const common::ResolvedPath resolved = engine.machine.Resolve(path);
  // A path that does not resolve, or a file that cannot be opened, ends the program through
  // bail_out. A readable file that is no usable library only costs the game its cursors, in
  // LoadLibrary.
  if (!resolved.ok() || !CanOpen(resolved.host)) {
    ShowProblem(engine, ProblemKind::Disk, kMsgCannotOpenFile, path, kHelpContextDisk, false);
    bail_out(engine);
  }
  LoadLibrary(engine, resolved.host, path);
}

void ReleaseCursors(Engine& engine) {
  CursorState& cursors = engine.cursors;
  // With no library loaded there is nothing to release, and the wait cursor is not shown.
  if (!cursors.library) return;
  engine.platform.SetSystemCursor(SystemCursor::Wait);
  cursors.cache.fill(std::nullopt);
  cursors.current = 0;
  cursors.library.reset();
  cursors.library_bytes.clear();
}

void PC_SetCursorToID(Engine& engine, int32_t id) {
  // An id outside 101 to 164 throws FatalError here, before CacheIndex can index out of the cache.
  CheckRange("Invalid cursor resource ID %d", id, kFirstCursorId, kLastCursorId);
  CursorState& cursors = engine.cursors;
  // Without a library the selection is dropped and current keeps its old value. The problem is
  // reported once per run of the warned flag.
  if (!cursors.library) {
    if (!cursors.warned_not_loaded) {
      cursors.warned_not_loaded = true;
      ReportProblem(engine, "PC_SetCursorToID():Cursors DLL not loaded!");
    }
    return;
  }
  std::optional<CursorShape>& cached = cursors.cache[CacheIndex(id)];
  if (!cached) {
    std::string error;
    cached = LoadCursorShape(*cursors.library, id, &error);
    // ReportError throws, so a cursor that fails to load never becomes current and the empty slot
    // is never drawn.
    if (!cached) ReportError("PC_SetCursorToID():LoadCursor failed");
  }
  cursors.current = id;
  // While the cursor state is 0 or below, the id is only remembered, and ShowCursorNow shows it
  // later.
  if (engine.script.TarskVariables[kCursorState] > 0) ShowGameCursor(engine, id);
}

void UpdateCursor(Engine& engine, bool shown) {
  engine.cursors.shown = shown;
  ShowWindowCursor(engine);
}

void ShowCursorNow(Engine& engine) {
  const CursorState& cursors = engine.cursors;
  Platform& platform = engine.platform;
  if (cursors.shown) {
    // Relies on current naming a filled slot, since SetCursor dereferences the cache entry without
    // a check.
    if (cursors.library && cursors.current != 0) {
      platform.SetCursor(*cursors.cache[CacheIndex(cursors.current)]);
    } else {
      platform.SetSystemCursor(SystemCursor::Arrow);
    }
  } else if (cursors.library) {
    // The busy cursor's slot is filled whenever library is set, because LoadLibrary stores both
    // together.
    platform.SetCursor(*cursors.cache[CacheIndex(kBusyCursorId)]);
  } else {
    platform.SetSystemCursor(SystemCursor::Wait);
  }
}

void ShowWindowCursor(Engine& engine) {
  if (engine.platform.HasKeyboardFocus()) {
    ShowCursorNow(engine);
  } else {
    engine.platform.SetSystemCursor(SystemCursor::Arrow);
  }
}

}  // namespace zorbo
