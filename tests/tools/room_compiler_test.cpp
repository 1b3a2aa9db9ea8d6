// Room compilation in rktool pack and the room pictures of rktool dump --png: a round trip through
// both programs, the blocks a description makes, description errors by file and line, and damaged
// game files refused by the picture extraction.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/game_writer.h"
#include "tools/indexed_png.h"
#include "tools/room_compiler.h"
#include "tools/room_image_writer.h"
#include "tools/room_pictures.h"
#include "tools/script_asm.h"

namespace {

using rktool::Bytes;
using rktool::IndexedImage;
using rktool::IndexedPicture;
using rktool::PaletteEntry;

// Copies the bytes one for one into a std::string, zero bytes included, so PNG or block data can
// go to TempDir::Write or be searched with find.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs rktool with an argument vector (no shell); its exit status.
int RunRktool(const std::vector<std::string>& arguments) {
  // Only the exit status is kept and the program's output is dropped. Tests that need the output
  // call RunProgram themselves.
  return test_support::RunProgram(test_support::BuiltProgram("rktool"), arguments).status;
}

// A picture of random indexes below colours, with a palette of that many distinct colours.
IndexedImage RandomImage(int32_t width, int32_t height, int colours, uint32_t seed) {
  // The generator is seeded, so each seed gives the same picture on every run. The tests pass a
  // different seed for each image they compare.
  std::mt19937 random(seed);
  // All pixels start at index 0 and the palette starts empty. colours must be at least 1, since
  // both branches below take a value modulo colours.
  IndexedImage image{{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height))}, {}, {}};
  // Runs of one colour between noise, so that every kind of strip codec gets its chance.
  for (size_t i = 0; i < image.picture.pixels.size(); ++i) {
    // Pixels fall into blocks of 37 by (i / 37). Every third block, starting with i = 0..36, is
    // random. The other blocks take (i / 97) % colours, which stays constant across each 97-pixel
    // span. With colours = 37, for example, i = 37..96 all hold 0 and i = 97..110 hold 1. Both
    // branches stay below colours.
    image.picture.pixels[i] = (i / 37) % 3 == 0 ? static_cast<uint8_t>(random() % colours) : static_cast<uint8_t>((i / 97) % colours);
  }
  // Entry i is (3i, 255 - i, 7i) truncated to bytes. The green value 255 - i differs for every i
  // up to 255, so even a 256-colour palette has no two equal entries.
  for (int i = 0; i < colours; ++i) image.palette.push_back({static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  return image;
}

// The mask is built only from 0s and 1s, in diagonal bands of 5-pixel columns by 9-pixel rows. For
// example, x 0..4 and y 0..8 give (0 + 0) % 3 == 0, so those pixels are 1. Moving to x 5..9 gives
// 1 % 3, so those pixels are 0.
IndexedImage MaskImage(int32_t width, int32_t height) {
  // The mask carries the palette rktool::ZPlanePalette returns, which lets EncodeIndexedImage
  // write it as an indexed PNG like the pictures.
  IndexedImage mask{{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height))}, rktool::ZPlanePalette(), {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) mask.picture.pixels[static_cast<size_t>(y * width + x)] = (x / 5 + y / 9) % 3 == 0 ? 1 : 0;
  }
  return mask;
}

// An RGB (not indexed) PNG through libpng's simplified writer.
std::string RgbPng(int width, int height) {
  png_image image;
  // libpng's simplified API requires a zeroed png_image with its version set before any call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Every channel of every pixel is 90, a flat grey. The tests only need the colour type to be
  // RGB.
  const std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 3), 90);
  png_alloc_size_t size = 0;
  // With a null buffer, this call only stores the needed byte count in size. The second call below
  // then writes into a buffer of that size.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
  // The write updates size to the bytes actually written, so the string is trimmed to that count.
  bytes.resize(size);
  return bytes;
}

// Each test gets a fresh TempDir. Files named in a description are resolved against that
// directory, and "park.room" is the name every error message begins with.
class RoomCompilerTest : public ::testing::Test {
 protected:
  void WritePng(const std::string& name, const IndexedImage& image) { dir_.Write(name, AsText(rktool::EncodeIndexedImage(image))); }

  rktool::CompiledRoom Compile(const std::string& description) { return rktool::CompileRoom(description, dir_.path(), "park.room"); }

  // Returns the RoomSourceError text, or "(no error)" if the compile succeeds. Any other exception
  // type escapes and fails the test.
  std::string CompileError(const std::string& description) {
    try {
      Compile(description);
    } catch (const rktool::RoomSourceError& error) {
      return error.what();
    }
    return "(no error)";
  }

  test_support::TempDir dir_;
};

// The children of a block's payload by ID, in order.
std::vector<std::pair<std::string, Bytes>> Children(const Bytes& block) {
  // The block's own header is skipped first. Each child is then a 4-byte ID and a big-endian
  // length that includes the header, so the payload is length minus header size. Trailing bytes
  // too few for a header end the loop.
  std::vector<std::pair<std::string, Bytes>> children;
  common::ByteReader reader(std::span<const uint8_t>(block).subspan(common::kBlockHeaderSize));
  while (reader.remaining() >= common::kBlockHeaderSize) {
    const auto id = reader.Bytes(4);
    const uint32_t length = reader.U32BE();
    const auto payload = reader.Bytes(length - common::kBlockHeaderSize);
    children.emplace_back(std::string(id.begin(), id.end()), Bytes(payload.begin(), payload.end()));
  }
  return children;
}

TEST_F(RoomCompilerTest, PackThenDumpPngGivesBackThePictureItsPaletteAndTheZPlanes) {
  // At 1288 pixels the picture is wider than the 640-pixel bitmap width, so it takes the default
  // strip storage.
  const IndexedImage picture = RandomImage(1288, 480, 37, 7);
  // This one is narrow and uses all 256 palette indexes.
  const IndexedImage narrow = RandomImage(24, 480, 256, 8);
  // This 640-pixel picture goes into the room that uses bitmap storage.
  const IndexedImage screen = RandomImage(640, 480, 200, 9);
  WritePng("art/field.png", picture);
  WritePng("art/field-front.png", MaskImage(1288, 480));
  WritePng("art/shed.png", narrow);
  WritePng("art/hall.png", screen);
  // Paths in a description are relative to the description's own directory, hence ../art. The
  // transparent index only becomes a TRNS block and does not change the pixels checked below.
  dir_.Write("rooms/field.room", "picture ../art/field.png\nzplane ../art/field-front.png\ntransparent 3\n");
  dir_.Write("rooms/shed.room", "picture ../art/shed.png\n");
  dir_.Write("rooms/hall.room", "picture ../art/hall.png\nstorage bitmap\n");
  // The three rooms cover a z-plane, no z-plane, and bitmap storage.
  dir_.Write("game.rkm", "game PARK\nroom 3 FIELD\n  compile rooms/field.room\nroom 7 SHED\n  compile rooms/shed.room\n"
                         "room 9 HALL\n  compile rooms/hall.room\n");
  const std::string out = (dir_.path() / "out").string();
  ASSERT_EQ(RunRktool({"pack", (dir_.path() / "game.rkm").string(), out}), 0);
  ASSERT_EQ(RunRktool({"dump", "--png", out + "/PARK.RK1", out + "/png"}), 0);

  // Pictures are named by room number padded to three digits, so room 3 becomes room-003.png.
  const IndexedImage field = rktool::ReadIndexedImage(out + "/png/room-003.png");
  EXPECT_EQ(field.picture.width, 1288);
  EXPECT_EQ(field.picture.pixels, picture.picture.pixels);
  EXPECT_EQ(field.palette, picture.palette);
  // Z-plane pictures are numbered from 1, and this one holds the same 0/1 pixels as the mask that
  // went in.
  EXPECT_EQ(rktool::ReadIndexedImage(out + "/png/room-003-zplane-1.png").picture.pixels, MaskImage(1288, 480).picture.pixels);
  const IndexedImage shed = rktool::ReadIndexedImage(out + "/png/room-007.png");
  EXPECT_EQ(shed.picture.pixels, narrow.picture.pixels);
  EXPECT_EQ(shed.palette, narrow.palette);
  // A room without a zplane line gets no z-plane picture at all.
  EXPECT_FALSE(std::filesystem::exists(out + "/png/room-007-zplane-1.png"));
  // Only the pixels of the bitmap-stored room are compared.
  EXPECT_EQ(rktool::ReadIndexedImage(out + "/png/room-009.png").picture.pixels, screen.picture.pixels);
}

TEST_F(RoomCompilerTest, DescriptionMakesTheRoomBlocksAndTheImage) {
  const IndexedImage picture = RandomImage(16, 200, 20, 3);
  const IndexedImage dusk = RandomImage(8, 8, 5, 4);
  WritePng("park.png", picture);
  WritePng("dusk.png", dusk);
  WritePng("front.png", MaskImage(16, 200));
  dir_.Write("in.rks", ".entry\n push-byte 1\n end-script\n");
  dir_.Write("out.rks", ".exit\n end-script\n");
  dir_.Write("wave.rks", ".local 201\n yield-frame\n");
  dir_.Write("hum.rks", ".local 230\n end-script\n");
  // The description begins with a '#' comment line and lists entry before exit. Two local scripts
  // are given under different numbers.
  const rktool::CompiledRoom room = Compile(
      "# the park\npicture park.png\npalette dusk.png\nzplane front.png\ntransparent 9\n"
      "entry in.rks\nexit out.rks\nlocal wave.rks\nlocal hum.rks\nview-height 200\n");

  const auto children = Children(room.data);
  std::vector<std::string> ids;
  for (const auto& child : children) ids.push_back(child.first);
  // The order is fixed by the compiler, not by the description. EXCD comes before ENCD even though
  // entry is listed first, and the two LSCR blocks keep their description order.
  EXPECT_EQ(ids, (std::vector<std::string>{"RMHD", "EXCD", "ENCD", "LSCR", "LSCR", "PALS", "TRNS"}));
  // Width 16 and height 200 are stored as little-endian 16-bit values. The third 16-bit field is 0
  // here and 2 in the room with two objects below.
  EXPECT_EQ(children[0].second, (Bytes{16, 0, 200, 0, 0, 0}));
  // The payload is rewrapped with MakeBlock so it can be compared against the assembler's whole
  // block. The ENCD is exactly the assembled entry script.
  EXPECT_EQ(rktool::MakeBlock("ENCD", children[2].second), rktool::AssembleScript(".entry\n push-byte 1\n end-script\n"));
  // An LSCR payload begins with the number from the script's .local line.
  EXPECT_EQ(children[3].second[0], 201);
  EXPECT_EQ(children[4].second[0], 230);
  // The TRNS payload is the single transparent index.
  EXPECT_EQ(children[6].second, Bytes{9});
  // PALS holds WRAP: OFFS with an entry per palette (offsets from OFFS's first byte), then
  // palette 0 (the picture's colours) and palette 1 (dusk's).
  const auto wrap = Children(rktool::MakeBlock("PALS", children[5].second));
  ASSERT_EQ(wrap.size(), 1u);
  ASSERT_EQ(wrap[0].first, "WRAP");
  const Bytes& group = wrap[0].second;
  ASSERT_EQ(std::string(group.begin(), group.begin() + 4), "OFFS");
  // Only the 8 bytes after the OFFS header are read: two little-endian 32-bit offsets, one per
  // palette, unlike the big-endian block lengths.
  common::ByteReader offs(std::span<const uint8_t>(group).subspan(common::kBlockHeaderSize, 8));
  for (const IndexedImage* source : {&picture, &dusk}) {
    const uint32_t at = offs.U32LE();
    // The offset plus a header must still lie inside WRAP, or the length read below would run off
    // the group.
    ASSERT_LT(at + common::kBlockHeaderSize, group.size());
    // This is the length of the palette block at that offset, header included, so its colours run
    // from at + header to at + length.
    const uint32_t length = common::ReadBlockLength(group.data() + at);
    Bytes colours;
    // Each palette entry is iterated byte by byte, so the expected block is the flat RGB triples
    // in palette order.
    for (const PaletteEntry& entry : source->palette) colours.insert(colours.end(), entry.begin(), entry.end());
    EXPECT_EQ(Bytes(group.begin() + at + common::kBlockHeaderSize, group.begin() + at + length), colours);
  }
  const std::vector<rktool::PlaneMask> masks = {MaskImage(16, 200).picture.pixels};
  // The compiled image matches what BuildRoomImage makes from the same pixels and the one mask, so
  // the compiler adds nothing else to it.
  EXPECT_EQ(room.image, rktool::BuildRoomImage(picture.picture, masks));

  const IndexedImage hall = RandomImage(640, 480, 9, 5);
  WritePng("hall.png", hall);
  // With bitmap storage and no z-planes, the image equals BuildRoomImage given no masks and the
  // third argument {true}.
  EXPECT_EQ(Compile("picture hall.png\nstorage bitmap\n").image, rktool::BuildRoomImage(hall.picture, {}, {true}));
}

TEST_F(RoomCompilerTest, ErrorsNameTheDescriptionAndLine) {
  WritePng("park.png", RandomImage(16, 480, 4, 1));
  WritePng("odd.png", RandomImage(12, 480, 4, 1));
  WritePng("short.png", RandomImage(16, 400, 4, 1));
  WritePng("small-mask.png", MaskImage(8, 480));
  WritePng("mask.png", MaskImage(16, 480));
  WritePng("wide.png", RandomImage(1280, 480, 4, 1));
  IndexedImage noisy = MaskImage(1280, 480);  // too busy for the 16-bit strip offsets of a ZP block
  // Squaring the index makes the 0/1 pattern change irregularly along each row, with few runs for
  // a strip codec to shorten.
  for (size_t i = 0; i < noisy.picture.pixels.size(); ++i) noisy.picture.pixels[i] = (i * i / 7) % 3 == 0 ? 1 : 0;
  WritePng("noisy.png", noisy);
  dir_.Write("photo.png", RgbPng(16, 480));
  // The file holds only eight bytes. Its case checks just the "park.room:3: " prefix, which counts
  // the comment and blank lines, and leaves the PNG reader's own wording unchecked.
  dir_.Write("broken.png", "\x89PNG\r\n\x1a\n");
  dir_.Write("out.rks", ".exit\n end-script\n");
  dir_.Write("bad.rks", ".entry\n push-byte 1\n fly-away\n");
  dir_.Write("wave.rks", ".local 201\n end-script\n");
  const struct {
    std::string description;
    std::string message;
  } cases[] = {
      {"picture photo.png\n", "park.room:1: " + (dir_.path() / "photo.png").string() + ": not an indexed PNG (its colour type is RGB)"},
      {"# art\n\npicture broken.png\n", "park.room:3: "},
      {"picture missing.png\n", "park.room:1: cannot read"},
      {"picture odd.png\n", "park.room:1: odd.png: the width 12 is not a multiple of 8"},
      {"picture short.png\n", "park.room:1: the picture is 400 pixels high, less than the view height 480"},
      {"picture short.png\nview-height 400\nzplane small-mask.png\n", "park.room:3: the z-plane is 8 x 480, the picture 16 x 400"},
      {"picture park.png\nzplane mask.png\nzplane mask.png\nzplane mask.png\nzplane mask.png\n", "park.room:5: a room has at most 3 z-planes"},
      {"picture wide.png\n\nzplane noisy.png\n", "park.room:3: ZP01 block too large for its 16-bit offsets"},
      {"picture park.png\nentry out.rks\n", "park.room:2: out.rks makes a EXCD block, not ENCD (use .entry)"},
      {"picture park.png\nentry bad.rks\n", "park.room:2: bad.rks:3: unknown instruction 'fly-away'"},
      {"picture park.png\nlocal wave.rks\nlocal wave.rks\n", "park.room:3: local script 201 a second time"},
      {"picture park.png\ntransparent 256\n", "park.room:2: 256 is outside 0 to 255"},
      {"picture park.png\npicture park.png\n", "park.room:2: a second 'picture'"},
      {"picture park.png\nsky blue\n", "park.room:2: unknown statement 'sky'"},
      {"picture park.png\nentry\n", "park.room:2: usage: entry VALUE"},
      {"picture park.png\nstorage bitmap\n", "park.room:1: a picture stored as a bitmap is 640 pixels wide, not 16"},
      {"picture park.png\nstorage tiles\n", "park.room:2: storage is 'strips' or 'bitmap', not 'tiles'"},
      {"transparent 3\n", "park.room:1: no 'picture' line"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompileError(c.description).substr(0, c.message.size()), c.message) << c.description;
}

TEST_F(RoomCompilerTest, ManifestNamesItsLineBeforeTheDescriptionsLine) {
  WritePng("odd.png", RandomImage(12, 480, 4, 1));
  dir_.Write("odd.room", "\npicture odd.png\n");
  const auto parse = [&](const std::string& text) {
    try {
      // RoomConverters is passed so the manifest accepts its 'compile' lines.
      rktool::ParseManifest(text, dir_.path(), "game.rkm", rktool::RoomConverters());
    } catch (const rktool::ManifestError& error) {
      return std::string(error.what());
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(parse("room 1 PARK\n\n  compile odd.room\n"), "game.rkm:3: odd.room:2: odd.png: the width 12 is not a multiple of 8");
  EXPECT_EQ(parse("room 1 PARK\n  compile odd.png\n"), "game.rkm:2: 'compile' takes a room description (.room)");
  EXPECT_EQ(parse("compile odd.room\n"), "game.rkm:1: 'compile' before the first 'room'");
}

// A room with a lamp of two states (state 2 partly see-through: index 7 is the room's
// transparent colour) and a key without pictures.
constexpr const char* kObjectRoom =
    "picture park.png\ntransparent 7\n"
    "object 10\n  name brass lamp\n  at 16 24\n  state 1 lamp-off.png\n  state 2 lamp-on.png\n  hotspot 4 30\n"
    "  direction 1\n  class 3 32\n  parent 9 2\n  verbs lamp.rks\n  polygon 16 24 47 24 47 39 16 39\n"
    "object 11\n  at 8 0\n  size 8 16\n  initial-state 4\n";

TEST_F(RoomCompilerTest, ObjectsPackThenDumpGiveBackTheirStateImages) {
  const IndexedImage off = RandomImage(32, 16, 20, 11);
  IndexedImage on = RandomImage(32, 16, 20, 12);
  // Every fifth pixel becomes 7, the room's transparent index. The round trip below must still
  // return them as 7.
  for (size_t i = 0; i < on.picture.pixels.size(); i += 5) on.picture.pixels[i] = 7;
  WritePng("park.png", RandomImage(640, 480, 30, 10));
  WritePng("lamp-off.png", off);
  WritePng("lamp-on.png", on);
  dir_.Write("lamp.rks", ".verbs\n.verb 1 look\n.verb 255 any\nlook: end-script\nany: end-script\n");
  dir_.Write("park.room", kObjectRoom);
  // The manifest line for object 11 sets only its owner. Everything else comes from the
  // description.
  dir_.Write("game.rkm", "game PARK\nroom 4 PARK\n  compile park.room\nobject 11 owner=2\n");
  const rktool::Manifest manifest = rktool::ReadManifest(dir_.path() / "game.rkm", rktool::RoomConverters());
  ASSERT_EQ(manifest.game.objects.size(), 2u);
  const rktool::ObjectSource& lamp = manifest.game.objects[0];
  // The lamp has no initial-state and starts in state 1, with owner 15 and room 4 from the
  // manifest. Class n sets bit n - 1: class 3 gives 1 << 2 and class 32 gives 1 << 31.
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(lamp.number), lamp.state, lamp.owner, lamp.room, lamp.classes}),
            (std::vector<uint32_t>{10, 1, 15, 4, (1u << 2) | (1u << 31)}));
  const rktool::ObjectSource& key = manifest.game.objects[1];
  // The key's state 4 comes from initial-state 4, and its owner 2 comes from the manifest's object
  // line.
  EXPECT_EQ((std::vector<uint32_t>{uint32_t(key.number), key.state, key.owner, key.room}), (std::vector<uint32_t>{11, 4, 2, 4}))
      << "the manifest's line changed only the owner";

  const std::string out = (dir_.path() / "out").string();
  ASSERT_EQ(RunRktool({"pack", (dir_.path() / "game.rkm").string(), out}), 0);
  ASSERT_EQ(RunRktool({"dump", "--png", out + "/PARK.RK0", out + "/png"}), 0);
  // State pictures are named by room, a five-digit object number and the state number.
  EXPECT_EQ(rktool::ReadIndexedImage(out + "/png/room-004-object-00010-state-1.png").picture.pixels, off.picture.pixels);
  EXPECT_EQ(rktool::ReadIndexedImage(out + "/png/room-004-object-00010-state-2.png").picture.pixels, on.picture.pixels);
  // The key has only a size and no state pictures, so no file is written for it.
  EXPECT_FALSE(std::filesystem::exists(out + "/png/room-004-object-00011-state-1.png"));
  const test_support::ProgramResult listing =
      test_support::RunProgram(test_support::BuiltProgram("rktool"), {"dump", out + "/PARK.RK1"});
  // The lamp's size 32 x 16 comes from its state pictures. Verb 255 is listed as "any".
  EXPECT_NE(listing.output.find("object 10 \"brass lamp\"  at 16,24  size 32 x 16  verbs 1 any  states 1 2"), std::string::npos)
      << listing.output;
  // An object without a name statement is listed with an empty name.
  EXPECT_NE(listing.output.find("object 11 \"\"  at 8,0  size 8 x 16  verbs none  states none"), std::string::npos);
}

TEST_F(RoomCompilerTest, ObjectStatementsMakeTheObjectBlocks) {
  WritePng("park.png", RandomImage(640, 480, 30, 10));
  WritePng("lamp-off.png", RandomImage(32, 16, 20, 11));
  WritePng("lamp-on.png", RandomImage(32, 16, 20, 12));
  dir_.Write("lamp.rks", ".verbs\n.verb 1 look\nlook: end-script\n");
  dir_.Write("in.rks", ".entry\n push-byte 5\n end-script\n");
  // The entry statement follows the objects unindented and is still taken as a room statement.
  const rktool::CompiledRoom room = Compile(std::string(kObjectRoom) + "entry in.rks\n");
  const auto children = Children(room.data);
  std::vector<std::string> ids;
  for (const auto& child : children) ids.push_back(child.first);
  // Both OBCD blocks come before both OBIM blocks. There is no EXCD or LSCR because the
  // description has no exit or local scripts.
  EXPECT_EQ(ids, (std::vector<std::string>{"RMHD", "ENCD", "PALS", "TRNS", "OBCD", "OBCD", "OBIM", "OBIM"}));
  // 640 is 0x0280 and 480 is 0x01E0, stored little-endian, followed by the object count 2.
  EXPECT_EQ(children[0].second, (Bytes{128, 2, 224, 1, 2, 0}));
  // The polygon becomes code: the object number 10 and the eight coordinates are pushed as words
  // in the order written, then polygon-command define-2 runs, then the entry script's own code.
  EXPECT_EQ(rktool::MakeBlock("ENCD", children[1].second),
            rktool::AssembleScript(".entry\n push-word 10\n push-word 16\n push-word 24\n push-word 47\n push-word 24\n"
                                   " push-word 47\n push-word 39\n push-word 16\n push-word 39\n polygon-command define-2\n"
                                   " push-byte 5\n end-script\n"))
      << "the polygons are defined before the room's own entry code";
  // CDHD: number, x, y, width, height, parent state, parent, four zero bytes, direction.
  const auto lamp_code = Children(rktool::MakeBlock("OBCD", children[4].second));
  ASSERT_EQ(lamp_code.size(), 3u);
  // "parent 9 2" is written parent first, but the bytes store state 2 before parent 9. The width
  // 32 and height 16 come from the state pictures, not a size statement.
  EXPECT_EQ(lamp_code[0].second, (Bytes{10, 0, 16, 0, 24, 0, 32, 0, 16, 0, 2, 9, 0, 0, 0, 0, 1}));
  // The VERB block is exactly what the assembler makes of lamp.rks.
  EXPECT_EQ(rktool::MakeBlock("VERB", lamp_code[1].second), rktool::AssembleScript(".verbs\n.verb 1 look\nlook: end-script\n"));
  // The name is stored with a terminating zero byte.
  EXPECT_EQ(lamp_code[2], (std::pair<std::string, Bytes>{"OBNA", Bytes{'b', 'r', 'a', 's', 's', ' ', 'l', 'a', 'm', 'p', 0}}));
  // IMHD: number, flags, width and height in pixels, a hotspot for each of states 1 and 2.
  const auto lamp_image = Children(rktool::MakeBlock("OBIM", children[6].second));
  ASSERT_EQ(lamp_image.size(), 3u);
  const Bytes& imhd = lamp_image[0].second;
  // The expected values sit at 0 (number 10), 12 and 14 (width 32, height 16), and from 18 on
  // (hotspot 4, 30 repeated). The one hotspot statement is copied to both states.
  ASSERT_EQ(imhd.size(), 26u);
  EXPECT_EQ((std::vector<int>{imhd[0], imhd[12], imhd[14], imhd[18], imhd[20], imhd[22], imhd[24]}),
            (std::vector<int>{10, 32, 16, 4, 30, 4, 30}));
  // Picture blocks are named by state number, IM01 for state 1 and IM02 for state 2.
  EXPECT_EQ(lamp_image[1].first, "IM01");
  EXPECT_EQ(lamp_image[2].first, "IM02");
  // The key's OBIM holds only its IMHD.
  EXPECT_EQ(Children(rktool::MakeBlock("OBIM", children[7].second)).size(), 1u) << "the key has no pictures";
}

TEST_F(RoomCompilerTest, ObjectErrorsNameTheirLine) {
  WritePng("park.png", RandomImage(64, 480, 4, 1));
  WritePng("small.png", RandomImage(8, 8, 4, 1));
  WritePng("big.png", RandomImage(16, 8, 4, 1));
  dir_.Write("out.rks", ".exit\n end-script\n");
  const struct {
    std::string description;
    std::string message;
  } cases[] = {
      {"picture park.png\nname lamp\n", "park.room:2: 'name' before the first 'object'"},
      {"picture park.png\nobject 5\n at 0 0\n size 8 8\nobject 5\n", "park.room:5: object 5 a second time"},
      {"picture park.png\nobject 5\n size 8 8\n", "park.room:2: object 5 has no 'at'"},
      {"picture park.png\nobject 5\n at 12 0\n", "park.room:3: 12 is not a multiple of 8"},
      {"picture park.png\nobject 5\n at 0 0\n", "park.room:2: object 5 has neither 'size' nor a picture"},
      {"picture park.png\nobject 5\n at 0 0\n state 1 small.png\n state 2 big.png\n",
       "park.room:5: the picture is 16 x 8, the object 8 x 8"},
      {"picture park.png\nobject 5\n at 56 0\n size 16 8\n", "park.room:4: object 5 reaches beyond the room's 64 x 480 pixels"},
      {"picture park.png\nobject 5\n at 0 0\n state 16 small.png\n", "park.room:4: 16 is outside 0 to 15"},
      {"picture park.png\nobject 5\n class 33\n", "park.room:3: 33 is outside 1 to 32"},
      {"picture park.png\nobject 5\n polygon 1 2 3\n", "park.room:3: usage: polygon X1 Y1 X2 Y2 X3 Y3 X4 Y4"},
      {"picture park.png\nobject 5\n verbs out.rks\n", "park.room:3: out.rks makes a EXCD block, not VERB (use .verbs)"},
      {"picture park.png\nobject 0\n", "park.room:2: 0 is outside 1 to 65534"},
  };
  // Unlike the room errors above, each message is compared in full. For example, "at 56 0" with
  // "size 16 8" reaches x = 72, past the 64-pixel width. Object errors about a missing 'at' or
  // size point at the object line itself.
  for (const auto& c : cases) EXPECT_EQ(CompileError(c.description), c.message) << c.description;
}

TEST_F(RoomCompilerTest, DamagedGameFilesAreRefusedByThePictureExtraction) {
  WritePng("park.png", RandomImage(16, 480, 4, 1));
  dir_.Write("park.room", "picture park.png\n");
  const rktool::CompiledRoom room = rktool::CompileRoomFile(dir_.path() / "park.room");
  // Builds a game with room 1 named PARK whose room data and room image go into separate
  // directories, so either one can be damaged alone.
  const auto game_with = [](const Bytes& data, const Bytes& image) {
    rktool::GameSource game;
    game.rooms.push_back({1, "PARK", {{rktool::Directory::Rooms, 1, data}, {rktool::Directory::RoomImages, 1, image}}});
    return rktool::BuildGameFiles(game);
  };
  const rktool::GameFiles good = game_with(room.data, room.image);
  // The undamaged files must yield the one picture, so each failure below comes from its damage
  // alone.
  ASSERT_EQ(rktool::ExtractRoomPictures(good.index, good.data).size(), 1u);

  Bytes bad_strip = room.image;  // the first SMAP offset points past the block
  const size_t smap = AsText(bad_strip).find("SMAP");
  // These are the two bytes right after SMAP's eight-byte header, where the first strip offset
  // starts.
  bad_strip[smap + 8] = 0xFF;
  bad_strip[smap + 9] = 0xFF;
  Bytes wide = room.data;  // RMHD claims a width of 7
  // RMHD+8 is the first payload byte, the low byte of the width (16 was stored as 16, 0), so the
  // width becomes 7.
  wide[AsText(wide).find("RMHD") + 8] = 7;
  Bytes truncated = good.data;
  truncated.resize(truncated.size() / 2);
  const struct {
    const char* name;
    rktool::GameFiles files;
  } cases[] = {
      {"strip offset", game_with(room.data, bad_strip)},
      {"width", game_with(wide, room.image)},
      {"truncated", {good.index, truncated, {}}},
      {"swapped", {good.data, good.index, {}}},
  };
  // Each case must throw RoomPictureError specifically; any other exception, or none, fails.
  for (const auto& c : cases) EXPECT_THROW(rktool::ExtractRoomPictures(c.files.index, c.files.data), rktool::RoomPictureError) << c.name;
  // The first 40 bytes of the game data file are not a PNG, and decoding them must throw PngError.
  EXPECT_THROW(rktool::DecodeIndexedImage(Bytes(good.data.begin(), good.data.begin() + 40)), rktool::PngError);
}

}  // namespace
