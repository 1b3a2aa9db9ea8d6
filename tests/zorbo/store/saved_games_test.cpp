// Saved games on the demo game, played headless: a save and its restore give back the same frame
// and the same file; damaged and foreign files are refused with the game left as it was; a save
// that fails part-way keeps the previous one; and the file names.
#include "zorbo/store/saved_games.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/data_format.h"
#include "tests/support/engine_fixture.h"
#include "zorbo/display/wiz_images.h"
#include "zorbo/objects/object_blocks.h"
#include "zorbo/script/arrays.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/shell_state.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/state_image.h"
#include "zorbo/store/store.h"
#include "zorbo/script/messages.h"
#include "zorbo/text/charsets.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

test_support::EngineFixtureOptions DemoOptions(std::string settings = "") {
  test_support::EngineFixtureOptions options;
  options.game_folder = "GAMES\\TUMBLE";
  options.program = "TUMBLE";
  options.write_game = false;
  options.write_cursors = false;
  options.settings = std::move(settings);
  return options;
}

// The demo game as the build packs it, started and played frame by frame.
class DemoGame {
 public:
  explicit DemoGame(std::string settings = "") : fixture_(DemoOptions(std::move(settings))) {
    const fs::path demo = test_support::BinDir().parent_path() / "demo";
    // Every data file the build packs: the speech and music files too, or the tune the demo
    // starts leaves its failure in the variable that saves report to.
    for (const char* extension : zorbo::kDataFileExtensions) {
      const fs::path packed = demo / (std::string("TUMBLE") + extension);
      if (fs::exists(packed)) fs::copy_file(packed, fixture_.game_folder() / (std::string("TUMBLE") + extension));
    }
    EXPECT_TRUE(zorbo::EngineStartup(engine()));
    zorbo::ReadIndexFile(engine());
    EXPECT_TRUE(zorbo::CreateResourceHeap(engine()));
    zorbo::EngineRestart(engine());
  }

  zorbo::Engine& engine() { return fixture_.engine(); }
  zorbo::Picture Picture() { return fixture_.platform().LastPicture(); }
  fs::path GameFolder() const { return fixture_.game_folder(); }
  int32_t Outcome() { return engine().script.TarskVariables[zorbo::kSaveLoadResult]; }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) zorbo::EngineFrame(engine());
  }
  // A frame that carries out a request left as room-command 180 leaves it.
  void FrameWith(zorbo::SaveRequestKind kind, int32_t number, std::string name = "") {
    engine().saved_games.request = {kind, number, std::move(name)};
    zorbo::EngineFrame(engine());
  }

 private:
  test_support::EngineFixture fixture_;
};

TEST(SavedGames, RestoreGivesBackTheFrameAndTheSameSave) {
  DemoGame game;
  game.Frames(100);  // Tumbleroo hops across the meadow, the camera following him
  game.FrameWith(zorbo::SaveRequestKind::Save, 1);
  // The save stops the meadow's tune, which starts again at the end of that frame and leaves its
  // own result in the variable that saves report to, so only a failure would still show there.
  ASSERT_NE(game.Outcome(), zorbo::kSaveFailed);
  const auto play_on = [&game](int count) {
    std::vector<zorbo::Picture> pictures;
    for (int i = 0; i < count; ++i) {
      game.Frames(1);
      pictures.push_back(game.Picture());
    }
    return pictures;
  };
  const zorbo::Picture after_save = game.Picture();
  const std::vector<zorbo::Picture> played_after_save = play_on(20);
  const Bytes saved = ReadFile(game.GameFolder() / "TUMBLE.001");
  ASSERT_GT(saved.size(), zorbo::StateImageSize(game.engine()));

  game.Frames(200);  // into the burrow, with its flickering fire
  ASSERT_EQ(game.engine().room.number, 2);
  game.FrameWith(zorbo::SaveRequestKind::Restore, 1);
  ASSERT_NE(game.Outcome(), zorbo::kRestoreFailed);
  EXPECT_EQ(game.engine().room.number, 1);
  EXPECT_TRUE(game.Picture().pixels == after_save.pixels) << "the frame after the restore differs";
  EXPECT_EQ(game.Picture().palette, after_save.palette);
  // The game plays on from the restored state as it did from the saved one.
  const std::vector<zorbo::Picture> played_after_restore = play_on(20);
  for (size_t i = 0; i < played_after_save.size(); ++i) {
    EXPECT_TRUE(played_after_restore[i].pixels == played_after_save[i].pixels) << "frame " << i + 1 << " after";
  }

  // Restored and saved again at once, the state writes the same bytes.
  ASSERT_TRUE(zorbo::RestoreGame(game.engine(), 1, ""));
  ASSERT_TRUE(zorbo::SaveGame(game.engine(), 2, ""));
  EXPECT_TRUE(ReadFile(game.GameFolder() / "TUMBLE.002") == saved);
}

// Overwrites a 32-bit big-endian number.
void PutU32BE(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (24 - 8 * i));
}
void PutU32LE(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(value >> (8 * i));
}

// Where an area starts in the file.
size_t AreaOffset(const zorbo::Engine& engine, zorbo::ImageArea area) {
  size_t offset = 16;
  for (const zorbo::ImageAreaInfo& info : zorbo::kImageAreas) {
    if (info.area == area) return offset;
    offset += zorbo::ImageAreaSize(engine, info);
  }
  return offset;
}

// The glob blocks after VARS: offsets of each block's start.
std::vector<size_t> GlobBlocks(const Bytes& file) {
  std::vector<size_t> blocks;
  size_t at = 8 + common::ReadBlockLength(file.data() + 8);
  while (at + 8 <= file.size()) {
    blocks.push_back(at);
    at += common::ReadBlockLength(file.data() + at);
  }
  return blocks;
}

size_t FirstBlock(const Bytes& file, const char* id) {
  for (const size_t at : GlobBlocks(file)) {
    if (common::ReadBlockId(file.data() + at) == common::MakeBlockId(id)) return at;
  }
  return file.size();
}

// Nothing sounds after a save or a restore, and what the save notes of sounds: a locked sound at
// age 2, the speech sound never.
TEST(SavedGames, SoundsStopAtASaveAndARestore) {
  DemoGame game;
  zorbo::Engine& e = game.engine();
  game.Frames(100);
  ASSERT_NE(zorbo::IsSoundRunning(e, 4001), 0) << "the meadow's tune plays";
  zorbo::QueueSound(e, 2, 0, 0, 0);
  zorbo::GLOBLOCKED(e.store, zorbo::kTypeSound, 3);
  zorbo::GLOBLOCKED(e.store, zorbo::kTypeSound, 1);
  const auto silent = [&e](const char* when) {
    for (int32_t k = 0; k < zorbo::MAX_CHANNELS; ++k) {
      EXPECT_EQ(zorbo::IsSoundRunning(e, zorbo::kChannelQueryBase + k), 0) << when << ", channel " << k;
      EXPECT_EQ(e.sound.mixer.channels[static_cast<size_t>(k)].flags & zorbo::kChannelActive, 0) << when;
    }
    EXPECT_EQ(e.sound.SoundQuePointer, 0) << when;
  };
  ASSERT_TRUE(zorbo::SaveGame(e, 1, ""));
  silent("after the save");
  const Bytes saved = ReadFile(game.GameFolder() / "TUMBLE.001");
  std::vector<std::pair<int, int>> noted_sounds;  // number and stamp of each DBGL of a sound
  for (const size_t at : GlobBlocks(saved)) {
    if (common::ReadBlockId(saved.data() + at) != common::MakeBlockId("DBGL") || saved[at + 8] != zorbo::kTypeSound) continue;
    noted_sounds.emplace_back(saved[at + 10], saved[at + 12]);
  }
  EXPECT_EQ(noted_sounds, (std::vector<std::pair<int, int>>{{3, zorbo::kLockedBit | 2}}));

  zorbo::StartSound(e, 4001, 0, 3, 0);
  zorbo::ProcessSoundQue(e);
  zorbo::QueueSound(e, 2, 0, 0, 0);
  ASSERT_NE(zorbo::IsSoundRunning(e, 4001), 0);
  ASSERT_TRUE(zorbo::RestoreGame(e, 1, ""));
  silent("after the restore");
  EXPECT_EQ(e.store.types[zorbo::kTypeSound].TimeStamp[3], zorbo::kLockedBit | 2);
  game.Frames(1);
  EXPECT_NE(zorbo::IsSoundRunning(e, 4001), 0) << "the game starts its tune again";
}

// Frames until the narrator's line shows in the burrow, and a little longer.
void PlayToTheNarratorsLine(DemoGame& game) {
  for (int i = 0; i < 600 && game.engine().messages.state != zorbo::kPrinterWaiting; ++i) game.Frames(1);
  ASSERT_EQ(game.engine().messages.state, zorbo::kPrinterWaiting);
  game.Frames(10);
}

// What the printer and the text keep from frame to frame.
struct PrinterState {
  zorbo::MessageState printer;
  zorbo::TextState text;

  explicit PrinterState(const zorbo::Engine& e) : text(e.text) {
    printer = e.messages;
    printer.hooks = {};
  }
  bool operator==(const PrinterState& o) const {
    const auto settings = [](const zorbo::TextSettings& t) {
      return std::vector<int32_t>{t.x, t.y, t.centred, t.overhead, t.no_animation, t.margin, t.colour, t.charset};
    };
    for (size_t i = 0; i < printer.slots.size(); ++i) {
      if (settings(printer.slots[i].defaults) != settings(o.printer.slots[i].defaults) ||
          settings(printer.slots[i].working) != settings(o.printer.slots[i].working)) {
        return false;
      }
    }
    const zorbo::MessageState& a = printer;
    const zorbo::MessageState& b = o.printer;
    return a.state == b.state && a.text == b.text && a.read_position == b.read_position && a.timer == b.timer &&
           a.start_delay == b.start_delay && a.hold == b.hold && a.talking_actor == b.talking_actor && a.x == b.x &&
           a.y == b.y && a.covered == b.covered && a.drawn_x_start == b.drawn_x_start &&
           a.speech_started == b.speech_started && text.current_charset == o.text.current_charset &&
           text.colours == o.text.colours && text.CharsetColorArray == o.text.CharsetColorArray;
  }
};

// The printer's and the text's state come back whole from a save made while the narrator's line
// shows: its time, its text, where it is, the slots, the charset and every colour.
TEST(SavedGames, TheMessagePrinterAndTheCharsetComeBack) {
  DemoGame game;
  zorbo::Engine& e = game.engine();
  PlayToTheNarratorsLine(game);
  const Bytes saved = zorbo::BuildSaveFile(e);
  const PrinterState before(e);
  ASSERT_GT(before.printer.timer, 0);
  ASSERT_FALSE(before.printer.covered.Empty());

  zorbo::StopMessage(e);
  zorbo::StartMessage(e, "Another line@h", zorbo::kNoTalkingActor);
  e.messages.slots[zorbo::kPrintSlot].working.centred = 1;
  std::array<int32_t, 16> grey{};
  grey.fill(7);
  zorbo::SetCharsetColours(e, grey);
  e.text.current_charset = zorbo::kNoCharset;
  ASSERT_FALSE(PrinterState(e) == before);
  ASSERT_TRUE(zorbo::RestoreFromBytes(e, saved));
  EXPECT_TRUE(PrinterState(e) == before);
  EXPECT_TRUE(zorbo::BuildSaveFile(e) == saved);
}

// Through the frame: a save stops the sounds, and stopping the speech channel ends the time of the
// message shown (as at every stop of that channel), so the narrator's line goes at once; the game
// goes on from the restore as it went on from the save, frame by frame.
TEST(SavedGames, AfterAMessageTheGameGoesOnFromTheRestoreAsFromTheSave) {
  DemoGame game;
  zorbo::Engine& e = game.engine();
  PlayToTheNarratorsLine(game);
  game.FrameWith(zorbo::SaveRequestKind::Save, 1);
  ASSERT_EQ(game.Outcome(), zorbo::kSaved);
  const Bytes saved = ReadFile(game.GameFolder() / "TUMBLE.001");
  const auto play_on = [&game, &e](int count) {
    std::vector<std::pair<int32_t, zorbo::Picture>> frames;  // the printer's state and the picture
    for (int i = 0; i < count; ++i) {
      game.Frames(1);
      frames.emplace_back(e.messages.state, game.Picture());
    }
    return frames;
  };
  const auto after_save = play_on(60);
  game.FrameWith(zorbo::SaveRequestKind::Restore, 1);
  ASSERT_EQ(game.Outcome(), zorbo::kRestored);
  const auto after_restore = play_on(60);
  for (size_t i = 0; i < after_save.size(); ++i) {
    EXPECT_EQ(after_restore[i].first, after_save[i].first) << "frame " << i + 1 << " after";
    EXPECT_TRUE(after_restore[i].second.pixels == after_save[i].second.pixels) << "frame " << i + 1 << " after";
  }
  ASSERT_TRUE(zorbo::RestoreGame(e, 1, ""));
  ASSERT_TRUE(zorbo::SaveGame(e, 2, ""));
  EXPECT_TRUE(ReadFile(game.GameFolder() / "TUMBLE.002") == saved);
}

TEST(SavedGames, DamagedAndForeignFilesAreRefusedAndChangeNothing) {
  DemoGame game;
  game.Frames(60);
  // An array and a locked script, so that the save holds HBGL and DBGL blocks.
  zorbo::DimArray(game.engine(), 90, zorbo::kArrayInt32, 0, 1, 0, 9);
  zorbo::GLOBLOCKED(game.engine().store, zorbo::kTypeScript, 1);
  const Bytes good = zorbo::BuildSaveFile(game.engine());
  const zorbo::Engine& engine = game.engine();
  const size_t disk = FirstBlock(good, "DBGL");
  const size_t heap = FirstBlock(good, "HBGL");
  ASSERT_LT(disk, good.size());
  ASSERT_LT(heap, good.size());
  const size_t vars_end = 8 + common::ReadBlockLength(good.data() + 8);
  const size_t slots = AreaOffset(engine, zorbo::ImageArea::ScriptSlots);
  const size_t room = AreaOffset(engine, zorbo::ImageArea::RoomState);
  const size_t screens = AreaOffset(engine, zorbo::ImageArea::VirtualScreens);
  const auto area = [&engine](zorbo::ImageArea a) { return AreaOffset(engine, a); };

  using Damage = std::function<void(Bytes&)>;
  const auto cut = [](size_t size) { return Damage([size](Bytes& b) { b.resize(size); }); };
  const struct {
    const char* what;
    Damage damage;
  } cases[] = {
      {"an empty file", cut(0)},
      {"cut in the SAVE header", cut(6)},
      {"cut in the VARS header", cut(12)},
      {"cut inside the state image", cut(vars_end - 100)},
      {"cut after the state image", cut(vars_end)},
      {"cut inside a DBGL block", cut(disk + 10)},
      {"cut inside an HBGL block", cut(heap + 20)},
      {"cut with the SAVE length fixed up", [&](Bytes& b) { b.resize(heap + 20); PutU32BE(b, 4, static_cast<uint32_t>(b.size())); }},
      {"wrong SAVE ID", [](Bytes& b) { b[0] = 'X'; }},
      {"wrong VARS ID", [](Bytes& b) { b[11] = 'X'; }},
      {"an unknown glob block", [&](Bytes& b) { b[disk] = 'X'; }},
      {"SAVE length past the end", [](Bytes& b) { PutU32BE(b, 4, static_cast<uint32_t>(b.size() + 1)); }},
      {"VARS length of another game", [](Bytes& b) { PutU32BE(b, 12, common::ReadBlockLength(b.data() + 8) + 4); }},
      {"HBGL length past the end", [&](Bytes& b) { PutU32BE(b, heap + 4, 0x7FFFFFFF); }},
      {"DBGL of a hostile type", [&](Bytes& b) { b[disk + 8] = 99; }},
      {"DBGL of a program-made type", [&](Bytes& b) { b[disk + 8] = zorbo::kTypeArray; }},
      {"DBGL number 0", [&](Bytes& b) { b[disk + 10] = 0; b[disk + 11] = 0; }},
      {"DBGL number past the table", [&](Bytes& b) { b[disk + 10] = 0xFF; b[disk + 11] = 0xFF; }},
      {"DBGL of a glob neither locked nor used", [&](Bytes& b) { b[disk + 12] = 5; }},
      {"HBGL of a data-file type", [&](Bytes& b) { b[heap + 12] = zorbo::kTypeScript; }},
      {"HBGL of working memory", [&](Bytes& b) { b[heap + 12] = zorbo::kTypeTemp; }},
      {"HBGL size beyond its block", [&](Bytes& b) { PutU32LE(b, heap + 8, 0xFFFFFFF0); }},
      {"an array whose header claims more than its glob", [&](Bytes& b) { PutU32LE(b, heap + 32, 1000); }},
      {"glob blocks out of order", [&](Bytes& b) {
         const size_t length = common::ReadBlockLength(b.data() + disk);
         Bytes block(b.begin() + static_cast<ptrdiff_t>(disk), b.begin() + static_cast<ptrdiff_t>(disk + length));
         b.insert(b.end(), block.begin(), block.end());
         PutU32BE(b, 4, static_cast<uint32_t>(b.size()));
       }},
      {"a slot of an unknown kind", [&](Bytes& b) { PutU32LE(b, slots + 16, 2); PutU32LE(b, slots + 20, 9); }},
      {"a running global script that does not exist", [&](Bytes& b) {
         PutU32LE(b, slots + 16, 2);
         PutU32LE(b, slots + 20, 2);
         PutU32LE(b, slots + 8, 30000);
       }},
      {"a room the game does not have", [&](Bytes& b) { PutU32LE(b, room, 77); PutU32LE(b, room + 4, 77); }},
      {"a room width its room does not have", [&](Bytes& b) { PutU32LE(b, room + 12, 10); }},
      {"a room view that does not fit the window", [&](Bytes& b) { PutU32LE(b, screens, 400); }},
      {"an evaluation stack past its end",
       [&](Bytes& b) { PutU32LE(b, AreaOffset(engine, zorbo::ImageArea::EvalStackTop), 51); }},
      {"a camera mode that does not exist",
       [&](Bytes& b) { b[AreaOffset(engine, zorbo::ImageArea::Camera) + 4] = 9; }},
      {"a cursor the library does not have",
       [&](Bytes& b) { PutU32LE(b, AreaOffset(engine, zorbo::ImageArea::GameCursor), 165); }},
      {"a printer state that does not exist", [&](Bytes& b) { b[area(zorbo::ImageArea::MessageState1)] = 2; }},
      {"printer flags that do not exist", [&](Bytes& b) { b[area(zorbo::ImageArea::MessageState2)] = 4; }},
      {"a talking actor outside the table", [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::MessageState3), 30); }},
      {"a negative message time", [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::MessageState4), 0xFFFFFFFF); }},
      {"a negative start delay", [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::MessageState5), 0x80000000); }},
      {"a message text without its end", [&](Bytes& b) { b[area(zorbo::ImageArea::MessageBuffer) + 255] = 'x'; }},
      {"bytes after a message text's end", [&](Bytes& b) { b[area(zorbo::ImageArea::MessageBuffer) + 100] = 'x'; }},
      {"a read position past the text's end",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::MessageStackPosition), 256); }},
      {"a text slot centred 2", [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::TextSlots) + 8, 2); }},
      {"a text slot printing with a charset the game lacks",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::TextSlots) + 88 + 17 * 4, 5); }},
      {"a word of a text slot the layout leaves 0", [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::TextSlots) + 40, 1); }},
      {"a covered rectangle turned inside out",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::TextSlots) + 4 * 88 + 8, 5000); }},
      {"the last text slot record not zeros", [&](Bytes& b) { b[area(zorbo::ImageArea::TextSlots) + 5 * 88 + 87] = 1; }},
      {"a charset the charset instruction could not choose",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::MessagePrinterState), 11); }},
      {"an actor in a room the game lacks", [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::Actors) + 1660 + 1172, 9); }},
      {"an actor wearing a costume the game lacks",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::Actors) + 2 * 1660 + 1176, 40); }},
      {"an actor facing a fifth way", [&](Bytes& b) { b[area(zorbo::ImageArea::Actors) + 1660 + 1195] = 4; }},
      {"an actor visible 2", [&](Bytes& b) { b[area(zorbo::ImageArea::Actors) + 1660 + 1168] = 2; }},
      {"an actor's talk line naming no slot",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::Actors) + 1660 + 1096 + 4, 16); }},
      {"an actor's strip extent below the screen",
       [&](Bytes& b) { PutU32LE(b, area(zorbo::ImageArea::Actors) + 1660 + 384, 481); }},
      {"a reserved byte of an actor record", [&](Bytes& b) { b[area(zorbo::ImageArea::Actors) + 1660 + 1206] = 1; }},
      {"a spoken line without its end",
       [&](Bytes& b) { std::fill_n(b.begin() + static_cast<ptrdiff_t>(area(zorbo::ImageArea::SpokenLines) + 16), 128, 'x'); }},
      {"a selected actor outside the table", [&](Bytes& b) { b[area(zorbo::ImageArea::SelectedActor)] = 30; }},
  };
  for (const auto& c : cases) {
    Bytes damaged = good;
    c.damage(damaged);
    EXPECT_FALSE(zorbo::RestoreFromBytes(game.engine(), damaged)) << c.what;
    EXPECT_TRUE(zorbo::BuildSaveFile(game.engine()) == good) << c.what << ": the game changed";
  }
  EXPECT_TRUE(zorbo::RestoreFromBytes(game.engine(), good)) << "the undamaged file";

  // The same through the frame: the outcome is 204.
  Bytes damaged = good;
  damaged.resize(vars_end - 1);
  WriteFile(game.GameFolder() / "TUMBLE.003", damaged);
  game.FrameWith(zorbo::SaveRequestKind::Restore, 3);
  EXPECT_EQ(game.Outcome(), zorbo::kRestoreFailed);
  game.FrameWith(zorbo::SaveRequestKind::Restore, 4);  // no such file
  EXPECT_EQ(game.Outcome(), zorbo::kRestoreFailed);
}

// An image captured from the screen is saved with its bytes and is the program's own again after
// the restore; an images block that is not such an image is refused.
TEST(SavedGames, ACapturedImageIsSavedWhole) {
  DemoGame game;
  zorbo::Engine& e = game.engine();
  game.Frames(60);
  zorbo::CaptureWizImage(e, 1, 100, 50, 139, 69);  // in place of the map
  const auto captured = zorbo::GlobBytes(e, zorbo::kTypeImages, 1);
  const Bytes image(captured.begin(), captured.end());
  const Bytes saved = zorbo::BuildSaveFile(e);
  size_t glob = 0;
  for (const size_t at : GlobBlocks(saved)) {
    if (common::ReadBlockId(saved.data() + at) == common::MakeBlockId("HBGL") && saved[at + 12] == zorbo::kTypeImages) {
      glob = at + 16;
    }
  }
  ASSERT_NE(glob, 0u);

  zorbo::CaptureWizImage(e, 1, 0, 0, 9, 9);
  ASSERT_TRUE(zorbo::RestoreFromBytes(e, saved));
  const auto restored = zorbo::GlobBytes(e, zorbo::kTypeImages, 1);
  EXPECT_TRUE(Bytes(restored.begin(), restored.end()) == image);
  EXPECT_TRUE(zorbo::IsGlobProgramMade(e.store, zorbo::kTypeImages, 1));
  EXPECT_TRUE(zorbo::BuildSaveFile(e) == saved);

  const struct {
    const char* what;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"not an image", 0, 'X'},
      {"an image length other than its glob's", 7, 0},
      {"another compression", 16, 2},
      {"a width of 0", 20, 0},
      {"a height past the screen", 25, 2},
      {"a data length other than its rows'", 35, 0},
      {"a row past the data", 37, 0xFF},
  };
  for (const auto& c : cases) {
    Bytes damaged = saved;
    damaged[glob + c.at] = c.value;
    EXPECT_FALSE(zorbo::RestoreFromBytes(e, damaged)) << c.what;
    EXPECT_TRUE(zorbo::BuildSaveFile(e) == saved) << c.what << ": the game changed";
  }
}

// Files may grow no larger than limit bytes while it is held; a write past it fails as on a full
// disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
};

TEST(SavedGames, ASaveThatFailsPartWayKeepsThePreviousSave) {
  DemoGame game;
  game.Frames(30);
  game.FrameWith(zorbo::SaveRequestKind::Save, 5);
  ASSERT_EQ(game.Outcome(), zorbo::kSaved);
  const Bytes previous = ReadFile(game.GameFolder() / "TUMBLE.005");
  game.Frames(30);
  {
    const FileSizeLimit limit(previous.size() / 2);
    game.FrameWith(zorbo::SaveRequestKind::Save, 5);
  }
  EXPECT_EQ(game.Outcome(), zorbo::kSaveFailed);
  EXPECT_TRUE(ReadFile(game.GameFolder() / "TUMBLE.005") == previous);
  for (const auto& entry : fs::directory_iterator(game.GameFolder())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  // Number 0 is no save: nothing is written.
  game.FrameWith(zorbo::SaveRequestKind::Save, 0);
  EXPECT_EQ(game.Outcome(), zorbo::kSaveFailed);
  EXPECT_FALSE(fs::exists(game.GameFolder() / "TUMBLE.000"));
}

TEST(SavedGames, FileNamesInTheSaveFolderOrTheGamesFolder) {
  DemoGame game;
  const struct {
    int32_t number;
    const char* name;
    const char* expected;  // "" for none
  } cases[] = {
      {7, "", "C:\\GAMES\\TUMBLE\\TUMBLE.007"},
      {255, "", "C:\\GAMES\\TUMBLE\\TUMBLE.255"},
      {1, "park.sav", "C:\\GAMES\\TUMBLE\\park.sav"},
      {0, "", ""},
      {256, "", ""},
      {1, "..\\park.sav", ""},
      {1, "saves/park.sav", ""},
      {1, "C:park.sav", ""},
  };
  for (const auto& c : cases) {
    const auto path = zorbo::SaveFilePath(game.engine(), c.number, c.name);
    EXPECT_EQ(path.value_or(""), c.expected) << c.number << " " << c.name;
  }
  zorbo::WriteGameSetting(game.engine().settings, "SaveGamePath", "C:\\My Saves");
  EXPECT_EQ(zorbo::SaveFilePath(game.engine(), 7, "").value_or(""), "C:\\My Saves\\TUMBLE.007");
  fs::create_directories(game.GameFolder().parent_path().parent_path() / "My Saves");
  game.FrameWith(zorbo::SaveRequestKind::Save, 0, "first.sav");
  EXPECT_EQ(game.Outcome(), zorbo::kSaved);
  EXPECT_TRUE(fs::exists(game.GameFolder().parent_path().parent_path() / "My Saves" / "first.sav"));
}

}  // namespace
