// The master object tables' areas of the state image.
#include "zorbo/store/index_saved.h"

#include "zorbo/engine.h"

namespace zorbo {

// Writes one master object area of the image: the state, owner and room lists as their raw bytes,
// and the class list as one little-endian 32-bit value per object. Any other area writes nothing
// here.
void WriteIndexArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  const IndexState& index = engine.store.index;
  switch (area) {
    case ImageArea::ObjectStates: out.Bytes(index.MasterObjectStateList); return;
    case ImageArea::ObjectOwners: out.Bytes(index.MasterObjectOwnerList); return;
    case ImageArea::ObjectRooms: out.Bytes(index.MasterObjectRoomList); return;
    case ImageArea::ObjectClasses:
      for (const uint32_t classes : index.MasterObjectClassList) out.U32LE(classes);
      return;
    default: return;
  }
}

// Reads an area back into the restored state's tables, which must already have their sizes, since
// each copy takes exactly that many bytes. The copy's success is the result.
bool ReadIndexArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  switch (area) {
    case ImageArea::ObjectStates: return in.CopyTo(state.object_states.data(), state.object_states.size());
    case ImageArea::ObjectOwners: return in.CopyTo(state.object_owners.data(), state.object_owners.size());
    case ImageArea::ObjectRooms: return in.CopyTo(state.object_rooms.data(), state.object_rooms.size());
    case ImageArea::ObjectClasses:
      for (uint32_t& classes : state.object_classes) classes = in.U32LE();
      return true;
    // Any other area consumes no bytes and counts as read.
    default: return true;
  }
}

}  // namespace zorbo
