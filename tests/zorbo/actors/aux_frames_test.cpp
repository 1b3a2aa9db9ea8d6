// Auxiliary frames from hand-assembled AUXD blocks: the paint, copy and skip codes clipped at the
// view's edges, the changed and erase areas, the missing-picture warning and the unimplemented
// codec, damaged rows, and the two queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/store/store_fixture.h"
#include "tools/aux_frame_writer.h"
#include "tools/block_writer.h"
#include "zorbo/actors/aux_frames.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"

namespace {

using rktool::Bytes;
using test_support::FatalMessage;
using zorbo::AuxRect;

constexpr uint8_t kRoom = 7;        // what the front buffer shows before a frame is painted
constexpr uint8_t kBackground = 3;  // the clean background

void Le16(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Codes of one row.
uint8_t Skip(int pixels) { return static_cast<uint8_t>(pixels << 1 | 1); }
uint8_t Paint(int pixels) { return static_cast<uint8_t>((pixels - 1) << 2 | 2); }
uint8_t Copy(int pixels) { return static_cast<uint8_t>((pixels - 1) << 2); }

struct FrameSpec {
  int codec = 1;
  int x_offset = 0;
  int y_offset = 0;
  int width = 0;
  std::vector<Bytes> rows;
  bool picture = true;
  std::vector<AuxRect> updated;
  bool erase = false;
  AuxRect erase_area;
};

Bytes Rect(const AuxRect& r) {
  Bytes out;
  for (const int v : {r.x1, r.y1, r.x2, r.y2}) Le16(out, v);
  return out;
}

Bytes AuxdBlock(const FrameSpec& spec) {
  Bytes payload;
  if (spec.picture) {
    Bytes picture;
    for (const int v : {spec.codec, spec.x_offset, spec.y_offset, spec.width, static_cast<int>(spec.rows.size())}) {
      Le16(picture, v);
    }
    for (const Bytes& row : spec.rows) {
      Le16(picture, static_cast<int>(row.size()));
      rktool::Append(picture, row);
    }
    rktool::Append(payload, rktool::MakeBlock("AXFD", picture));
  }
  if (!spec.updated.empty()) {
    Bytes updated;
    Le16(updated, static_cast<int>(spec.updated.size()));
    for (const AuxRect& r : spec.updated) rktool::Append(updated, Rect(r));
    rktool::Append(payload, rktool::MakeBlock("AXUR", updated));
  }
  if (spec.erase) rktool::Append(payload, rktool::MakeBlock("AXER", Rect(spec.erase_area)));
  return rktool::MakeBlock("AUXD", payload);
}

class AuxFrames : public ::testing::Test {
 protected:
  AuxFrames() {
    zorbo::ResetVirtualScreens(engine().screens);
    zorbo::VirtualScreen& view = Screen();
    std::fill(view.front.begin(), view.front.end(), kRoom);
    std::fill(view.back.begin(), view.back.end(), kBackground);
    zorbo::MakeScreenClean(view);
  }
  zorbo::Engine& engine() { return store_.engine(); }
  zorbo::VirtualScreen& Screen() { return engine().screens.screens[zorbo::kMainScreen]; }
  uint8_t Pixel(int x, int y) { return Screen().front[static_cast<size_t>(Screen().x_start + y * 640 + x)]; }
  std::string Row(int y, int from, int to) {
    std::string out;
    for (int x = from; x <= to; ++x) out += static_cast<char>('0' + Pixel(x, y));
    return out;
  }
  std::optional<AuxRect> Draw(const FrameSpec& spec, int x, int y, int actor = 4) {
    const Bytes block = AuxdBlock(spec);
    return zorbo::DrawAuxFrame(engine(), zorbo::ReadAuxFrame(block, actor), x, y, actor);
  }
  const std::vector<std::string>& Warnings() { return store_.platform().messages; }

  store_test::StoreFixture store_;
};

TEST_F(AuxFrames, PaintsCopiesAndSkipsWithinTheFrame) {
  FrameSpec frame;
  frame.width = 8;
  frame.x_offset = 2;
  frame.y_offset = -1;
  frame.rows = {
      {Paint(3), 5, Skip(2), Copy(3)},  // 555, two left alone, three restored
      {},                               // an empty row paints nothing
      {Skip(1), Paint(20), 9},          // a run past the frame's width stops at it
  };
  Draw(frame, 100, 51);
  EXPECT_EQ(Row(50, 100, 112), "7755577333777");
  EXPECT_EQ(Row(51, 100, 112), "7777777777777");
  EXPECT_EQ(Row(52, 100, 112), "7779999999777");
}

TEST_F(AuxFrames, ClipsAtEveryEdgeOfTheView) {
  FrameSpec frame;
  frame.width = 10;
  const Bytes row = {Paint(4), 1, Paint(6), 2};  // 1111222222
  frame.rows = {row, row, row};

  // Starting 5 pixels left of the view: painted from its sixth column, the first five consumed.
  Draw(frame, -5, 10);
  EXPECT_EQ(Row(10, 0, 6), "2222277");
  // Rows above the view are skipped by their byte counts; the rest are painted.
  Draw(frame, 300, -2);
  EXPECT_EQ(Row(0, 299, 310), "711112222227");
  EXPECT_EQ(Row(1, 299, 310), "777777777777");
  // Painting stops at the right edge, and rows below the bottom are not read.
  Draw(frame, 634, 478);
  EXPECT_EQ(Row(478, 632, 639), "77111122");
  EXPECT_EQ(Row(479, 632, 639), "77111122");
}

TEST_F(AuxFrames, ACopyOnlyFrameErasesAnEarlierOne) {
  FrameSpec painted;
  painted.width = 6;
  painted.rows = {{Paint(6), 8}, {Paint(6), 8}};
  Draw(painted, 20, 30);
  EXPECT_EQ(Row(31, 19, 26), "78888887");
  FrameSpec copy = painted;
  copy.rows = {{Copy(6)}, {Copy(6)}};
  Draw(copy, 20, 30);
  EXPECT_EQ(Row(30, 19, 26), "73333337");
  EXPECT_EQ(Row(31, 19, 26), "73333337");
}

TEST_F(AuxFrames, MarksTheChangedAreasAndGivesTheEraseArea) {
  FrameSpec frame;
  frame.width = 1;
  frame.rows = {{Paint(1), 1}};
  frame.updated = {{-4, -10, 11, 2}};
  frame.erase = true;
  frame.erase_area = {-6, -12, 13, 4};
  const std::optional<AuxRect> erase = Draw(frame, 100, 200);
  EXPECT_EQ(erase, (AuxRect{94, 188, 113, 204}));
  const zorbo::VirtualScreen& view = Screen();
  EXPECT_EQ(view.dirty_top[12], 190);     // strips 96..111 / 8 = 12 and 13
  EXPECT_EQ(view.dirty_bottom[13], 203);  // the area's bottom row 202 included
  EXPECT_FALSE(zorbo::StripIsDirty(view, 11));
  EXPECT_FALSE(zorbo::StripIsDirty(view, 14));

  // An erase area without changed areas is not taken.
  frame.updated.clear();
  EXPECT_EQ(Draw(frame, 100, 200), std::nullopt);
}

TEST_F(AuxFrames, MissingPicturesUnknownCodecsAndDamagedRows) {
  FrameSpec no_picture;
  no_picture.picture = false;
  no_picture.updated = {{0, 0, 639, 479}};
  EXPECT_EQ(Draw(no_picture, 0, 0, 6), std::nullopt);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find("RKFlushAuxQueue():NO AXFD block actor 6 RECOMPILE IT!"), std::string::npos);
  EXPECT_FALSE(zorbo::StripIsDirty(Screen(), 0));  // nothing else was done

  FrameSpec frame;
  frame.width = 4;
  frame.rows = {{Paint(4), 9}};
  frame.codec = 16;
  EXPECT_EQ(FatalMessage([&] { Draw(frame, 0, 0, 5); }), "Unimplemented compression type actor 5!");
  frame.codec = 2;
  Draw(frame, 0, 0);
  EXPECT_EQ(Row(0, 0, 4), "77777");

  frame.codec = 1;
  frame.rows = {{Paint(4)}};  // the colour byte is missing
  EXPECT_EQ(FatalMessage([&] { Draw(frame, 0, 0, 5); }), "RKFlushAuxQueue():Damaged aux frame block actor 5");
  frame.rows = {{Paint(4), 9}, {Paint(4), 9}};
  Bytes cut = AuxdBlock(frame);
  cut[8 + 8 + 10] = 200;  // the first row claims more bytes than the frame holds
  EXPECT_EQ(FatalMessage([&] { zorbo::DrawAuxFrame(engine(), zorbo::ReadAuxFrame(cut, 3), 0, 0, 3); }),
            "RKFlushAuxQueue():Damaged aux frame block actor 3");
  Bytes short_update = rktool::MakeBlock("AUXD", rktool::MakeBlock("AXUR", Bytes{3, 0, 1, 0}));
  EXPECT_EQ(FatalMessage([&] { zorbo::ReadAuxFrame(short_update, 3); }),
            "RKFlushAuxQueue():Damaged aux frame block actor 3");
}

TEST_F(AuxFrames, TheKitsFramesPaintWhatTheyDescribe) {
  // Long runs of every kind (longer than one code holds), a row left alone at its end, a row that
  // is all restored.
  rktool::AuxFrameSpec spec;
  spec.x_offset = -150;
  spec.y_offset = -3;
  spec.width = 300;
  spec.height = 3;
  for (int x = 0; x < 300; ++x) spec.pixels.push_back(x < 70 ? 5 : x < 200 ? rktool::kAuxKeep : x < 280 ? 6 : rktool::kAuxRestore);
  for (int x = 0; x < 300; ++x) spec.pixels.push_back(x % 3 == 0 ? 9 : rktool::kAuxKeep);
  for (int x = 0; x < 300; ++x) spec.pixels.push_back(rktool::kAuxRestore);
  spec.changed = {{-150, -3, 149, -1}};
  spec.erase = rktool::AuxArea{-150, -3, 149, -1};
  const Bytes block = rktool::BuildAuxFrame(spec);
  const std::optional<AuxRect> erase =
      zorbo::DrawAuxFrame(engine(), zorbo::ReadAuxFrame(block, 1), 320, 100, 1);
  EXPECT_EQ(erase, (AuxRect{170, 97, 469, 99}));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 300; ++x) {
      const int16_t pixel = spec.pixels[static_cast<size_t>(y * 300 + x)];
      const int expected = pixel == rktool::kAuxKeep ? kRoom : pixel == rktool::kAuxRestore ? kBackground : pixel;
      ASSERT_EQ(Pixel(170 + x, 97 + y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(zorbo::StripIsDirty(Screen(), 170 / 8));
  EXPECT_TRUE(zorbo::StripIsDirty(Screen(), 469 / 8));
  EXPECT_FALSE(zorbo::StripIsDirty(Screen(), 470 / 8 + 1));
}

TEST_F(AuxFrames, QueuesHoldSixteenEntries) {
  for (int i = 0; i < 17; ++i) zorbo::RKQueueAnimAuxFrame(engine(), 2, i);
  EXPECT_EQ(engine().aux_frames.frame_count, 16);
  EXPECT_EQ(engine().aux_frames.frames[15].frame, 15);
  for (int i = 0; i < 17; ++i) zorbo::QueueAuxErase(engine(), 2, {0, 0, -1, -1});
  EXPECT_EQ(engine().aux_frames.erase_count, 16);
  ASSERT_EQ(Warnings().size(), 2u);
  EXPECT_NE(Warnings()[0].find("RKQueueAnimAuxFrame():Queue full."), std::string::npos);
  EXPECT_NE(Warnings()[1].find("RKQueueEraseAuxActor():Queue full."), std::string::npos);
}

TEST_F(AuxFrames, FlushingTheEraseQueueRestoresItsAreas) {
  FrameSpec painted;
  painted.width = 4;
  painted.rows = {{Paint(4), 8}, {Paint(4), 8}};
  Draw(painted, 636, 10);
  Draw(painted, 50, 10);
  zorbo::QueueAuxErase(engine(), 1, {0, 0, -1, -1});      // the default area restores nothing
  zorbo::QueueAuxErase(engine(), 1, {636, 10, 700, 10});  // clipped at the right edge
  zorbo::QueueAuxErase(engine(), 2, {51, 11, 52, 11});
  zorbo::FlushAuxEraseQueue(engine());
  EXPECT_EQ(engine().aux_frames.erase_count, 0);
  EXPECT_EQ(Row(10, 635, 639), "73333");
  EXPECT_EQ(Row(11, 635, 639), "78888");
  EXPECT_EQ(Row(10, 49, 54), "788887");
  EXPECT_EQ(Row(11, 49, 54), "783387");
  EXPECT_EQ(Pixel(0, 0), kRoom);
  EXPECT_TRUE(zorbo::StripIsDirty(Screen(), 79));
  EXPECT_TRUE(zorbo::StripIsDirty(Screen(), 6));
  EXPECT_FALSE(zorbo::StripIsDirty(Screen(), 0));
}

}  // namespace
