// The state image's layout and sizes.
#include "zorbo/store/state_image.h"

#include "zorbo/engine.h"

namespace zorbo {

namespace {

using A = ImageArea;
using O = AreaOwner;
using T = TableSize;

// Fixed rows keep TableSize::Fixed, so ImageAreaSize returns their byte count unchanged whatever
// game is running.
constexpr ImageAreaInfo Fixed(ImageArea area, uint32_t bytes, AreaOwner owner) { return {area, bytes, T::Fixed, owner}; }
// Table rows store 0 bytes. ImageAreaSize works out their size from the running game, for example
// RoomObjects as the room-object maximum times 56.
constexpr ImageAreaInfo Table(ImageArea area, TableSize table, AreaOwner owner) { return {area, 0, table, owner}; }

// ImageArea numbers start at 1, so row i, counted from 0, must hold area i + 1. This is constexpr
// so the static_assert below can evaluate it at compile time.
constexpr bool InOrder(const std::array<ImageAreaInfo, kImageAreaCount>& areas) {
  for (int i = 0; i < kImageAreaCount; ++i) {
    // For example, row 0 must be RoomState (1) and row 75 must be ColourTable (76). A moved,
    // dropped or duplicated row breaks this equality.
    if (static_cast<int>(areas[static_cast<size_t>(i)].area) != i + 1) return false;
  }
  return true;
}

}  // namespace

// The reserved areas stay zeros for good.
constexpr std::array<ImageAreaInfo, kImageAreaCount> kImageAreaTable = {{
    Fixed(A::RoomState, 44, O::Display),
    Table(A::RoomObjects, T::RoomObjects, O::Objects),
    Fixed(A::ScriptSlots, 3520, O::Script),
    Fixed(A::HitPolygons, 13600, O::Objects),
    Fixed(A::ClipLeft, 4, O::Actors),
    Fixed(A::ClipTop, 4, O::Actors),
    Fixed(A::ClipRight, 4, O::Actors),
    Fixed(A::ClipBottom, 4, O::Actors),
    Fixed(A::Actors, 49800, O::Actors),
    Table(A::ArrayOwners, T::ArrayOwners, O::Script),
    Fixed(A::LocalScripts, 228, O::Script),
    Table(A::ObjectStates, T::ObjectBytes, O::Store),
    Table(A::ObjectOwners, T::ObjectBytes, O::Store),
    Table(A::ObjectRooms, T::ObjectBytes, O::Store),
    Table(A::ObjectClasses, T::ObjectWords, O::Store),
    Table(A::Variables, T::Variables, O::Script),
    Table(A::BitVariables, T::BitVariables, O::Script),
    Fixed(A::NewNames, 40, O::Objects),
    Fixed(A::Locals, 5440, O::Script),
    Fixed(A::Reserved20, 508, O::Nobody),
    Fixed(A::EvalStack, 200, O::Script),
    Fixed(A::EvalStackTop, 4, O::Script),
    Table(A::Verbs, T::Verbs, O::Objects),
    Fixed(A::CharsetColours, 64, O::Text),
    Table(A::CharsetColorArray, T::CharsetColours, O::Text),
    Fixed(A::SpokenLines, 2304, O::Actors),
    Fixed(A::SchedulerIndex, 4, O::Script),
    Fixed(A::CurrentSlot, 1, O::Script),
    Fixed(A::CameraX, 4, O::Display),
    Fixed(A::PreviousCameraX, 4, O::Display),
    Fixed(A::FirstVisibleStrip, 4, O::Display),
    Fixed(A::LastVisibleStrip, 4, O::Display),
    Fixed(A::Reserved33, 4, O::Nobody),
    Fixed(A::Camera, 20, O::Display),
    Fixed(A::LastObjectDirection, 1, O::Objects),
    Fixed(A::SelectedActor, 1, O::Actors),
    Fixed(A::MessageState1, 1, O::Messages),
    Fixed(A::MessageState2, 1, O::Messages),
    Fixed(A::MessageState3, 4, O::Messages),
    Fixed(A::MessageState4, 4, O::Messages),
    Fixed(A::MessageState5, 4, O::Messages),
    Fixed(A::MessageBuffer, 256, O::Messages),
    Fixed(A::MessageStackPosition, 4, O::Messages),
    Fixed(A::SentenceTop, 1, O::Script),
    Fixed(A::Sentences, 96, O::Script),
    Fixed(A::CutsceneTop, 1, O::Script),
    Fixed(A::Cutscenes, 60, O::Script),
    Fixed(A::Nesting, 120, O::Script),
    Fixed(A::NestingDepth, 1, O::Script),
    Fixed(A::Reserved50, 4, O::Nobody),
    Fixed(A::ScriptEngineState, 4, O::Script),
    Fixed(A::CursorState, 4, O::Cursor),
    Fixed(A::GameCursor, 4, O::Cursor),
    Fixed(A::ActorsFrozen, 1, O::Actors),
    Fixed(A::Reserved55, 4, O::Nobody),
    Fixed(A::RoomEntered, 4, O::Display),
    Fixed(A::EnterEffect, 1, O::Display),
    Fixed(A::EnterEffectCopy, 1, O::Display),
    Fixed(A::LeaveEffect, 1, O::Display),
    Fixed(A::RedrawPending, 4, O::Display),
    Fixed(A::StripUsage, 1280, O::Display),
    Fixed(A::TransparentColour, 1, O::Display),
    Fixed(A::Palette, 768, O::Display),
    Fixed(A::VirtualScreens, 2688, O::Display),
    Fixed(A::TextSlots, 528, O::Messages),
    Fixed(A::PlayerPlaced, 4, O::Display),
    Fixed(A::ZPlaneOffsets, 16, O::Display),
    Fixed(A::ZPlaneCount, 4, O::Display),
    Fixed(A::RoomShown, 4, O::Display),
    Fixed(A::Reserved70, 1, O::Nobody),
    Fixed(A::Reserved71, 4, O::Nobody),
    Fixed(A::Reserved72, 4, O::Nobody),
    Fixed(A::Reserved73, 4, O::Nobody),
    Fixed(A::MessagePrinterState, 4, O::Text),
    Fixed(A::Reserved75, 240, O::Nobody),
    Fixed(A::ColourTable, 256, O::Nobody),
}};
// Any row that no longer describes the area of its own number stops the build, so the table's
// order cannot drift from the enum.
static_assert(InOrder(kImageAreaTable), "row n describes area n");
// Pins several enumerator numbers, including the last one against kImageAreaCount. An enumerator
// inserted or removed anywhere before these fails the build instead of silently renumbering later
// areas.
static_assert(static_cast<int>(A::Camera) == 34 && static_cast<int>(A::SentenceTop) == 44 &&
                  static_cast<int>(A::GameCursor) == 53 && static_cast<int>(A::RoomEntered) == 56 &&
                  static_cast<int>(A::VirtualScreens) == 64 && static_cast<int>(A::ColourTable) == kImageAreaCount,
              "the areas keep their numbers");

// The exported, non-constexpr copy that the header declares extern. The constexpr table stays
// file-local so the static_asserts above can inspect it.
const std::array<ImageAreaInfo, kImageAreaCount> kImageAreas = kImageAreaTable;

// Index-sized rows multiply a maximum from the index file by a fixed width per entry. For example,
// with kMaxVerbs at 100, Verbs takes 100 x 48 = 4800 bytes. Before the maxima are read they are
// zero, so those rows come to 0.
size_t ImageAreaSize(const Engine& engine, const ImageAreaInfo& info) {
  const auto& maxima = engine.store.index.maxima;
  const auto maximum = [&maxima](MaximaField field) { return static_cast<size_t>(maxima[static_cast<size_t>(field)]); };
  switch (info.table) {
    case T::Fixed: return info.bytes;
    case T::RoomObjects: return maximum(kMaxRoomObjects) * 56;
    // A negative array count is clamped to 0, so it cannot turn into a huge size_t.
    case T::ArrayOwners: return static_cast<size_t>(std::max(engine.store.types[kTypeArray].count, 0));
    case T::ObjectBytes: return maximum(kMaxObjects);
    case T::ObjectWords: return maximum(kMaxObjects) * 4;
    // Four bytes per script variable. BitVariables, on the next line, counts the vector's element
    // count as bytes.
    case T::Variables: return engine.script.TarskVariables.size() * 4;
    case T::BitVariables: return engine.script.BitVariables.size();
    case T::Verbs: return maximum(kMaxVerbs) * 48;
    case T::CharsetColours: return maximum(kMaxCharsets) * 64;
  }
  // Reached only for a TableSize value outside the listed cases, which then counts as an empty
  // area.
  return 0;
}

// Sums every row in layout order, so the total follows the same maxima and vectors as each area's
// writer.
size_t StateImageSize(const Engine& engine) {
  size_t total = 0;
  for (const ImageAreaInfo& info : kImageAreas) total += ImageAreaSize(engine, info);
  return total;
}

// Copies each subsystem's state out of the running engine, so reading areas changes only these
// copies. The z-plane fields start zeroed rather than copied. The engine is held by reference, so
// this object must not outlive it.
RestoredState::RestoredState(const Engine& running)
    : engine(running),
      script(running.script),
      room(running.room),
      camera(running.camera),
      palette(running.palette),
      screens(running.screens),
      object_states(running.store.index.MasterObjectStateList),
      object_owners(running.store.index.MasterObjectOwnerList),
      object_rooms(running.store.index.MasterObjectRoomList),
      object_classes(running.store.index.MasterObjectClassList),
      game_cursor(running.cursors.current),
      objects(running.objects),
      verbs(running.verbs),
      text(running.text),
      messages(running.messages),
      actors(running.actors) {}

}  // namespace zorbo
