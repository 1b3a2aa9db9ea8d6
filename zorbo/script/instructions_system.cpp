// Instructions that reach the program's services: the heap, timers, files, settings, and the
// system commands (restart and quit).
//
// File names from scripts are plain names (no folder, drive or separator) inside the game's
// folder or the save folder ("SaveGamePath"): reads look in the save folder first, writes go there
// when it is set. Scripts use only the file numbers they opened. Settings keys and values that
// scripts write may not hold line breaks, "[", "]" or "=", which would rewrite other keys.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "common/ini_profile.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/aux_frames.h"
#include "zorbo/engine.h"
#include "zorbo/objects/inventory.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/cursors.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/game_dialogs.h"
#include "zorbo/shell/game_folders.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/text/charsets.h"

namespace zorbo {
namespace {

// Where a script's file of that name is written: the save folder when set, else the game's.
std::optional<std::string> WritePath(const Engine& engine, std::string_view name) {
  // Names that are not plain give no path, so the delete, rename and create-folder instructions
  // that go through HostPath do nothing for them.
  if (!IsPlainFileName(name)) return std::nullopt;
  const std::string save = SaveFolder(engine.settings);
  return (save.empty() ? GameFolder(engine.settings) : save) + std::string(name);
}

// Turns the program's path into a host file-system path through the machine's resolver; an absent
// input or a failed resolve gives no path, and callers then skip the file operation.
std::optional<std::filesystem::path> HostPath(const Engine& engine, const std::optional<std::string>& windows_path) {
  if (!windows_path) return std::nullopt;
  const common::ResolvedPath resolved = engine.machine.Resolve(*windows_path);
  if (!resolved.ok()) return std::nullopt;
  return resolved.host;
}

// Mode 1 opens for reading, first in the save folder when one is set and then in the game's
// folder; mode 2 opens for writing at WritePath; any other mode gives -1. A handle is marked as
// the script's only when it lies strictly between 0 and the size of the ownership table, so
// ScriptFile accepts only those handles later.
int32_t OpenScriptFile(Engine& engine, std::string_view name, int32_t mode) {
  if (!IsPlainFileName(name)) return -1;
  int32_t file = -1;
  if (mode == 1) {
    const std::string save = SaveFolder(engine.settings);
    if (!save.empty()) file = OpenWindowsFile(engine, save + std::string(name), "rb");
    if (file < 0) file = OpenWindowsFile(engine, GameFolder(engine.settings) + std::string(name), "rb");
  } else if (mode == 2) {
    // WritePath cannot be empty here, because the plain-name check at the top has already returned
    // -1 for any other name.
    file = OpenWindowsFile(engine, *WritePath(engine, name), "wb");
  }
  if (file > 0 && file < static_cast<int32_t>(engine.script.script_files.size())) {
    engine.script.script_files[static_cast<size_t>(file)] = true;
  }
  return file;
}

// Handles of 0 or below, beyond the ownership table, or not opened by OpenScriptFile (or already
// closed) are reported as invalid.
int32_t ScriptFile(Engine& engine, int32_t file) {
  const auto& owned = engine.script.script_files;
  if (file <= 0 || file >= static_cast<int32_t>(owned.size()) || !owned[static_cast<size_t>(file)]) {
    ReportError("Invalid file handle %d", file);
  }
  return file;
}

uint32_t ReadLittleEndian(Engine& engine, int32_t file, size_t bytes) {
  // The buffer starts zeroed, so a 1- or 2-byte read leaves the high bytes 0: the bytes 34 12 read
  // with a count of 2 give 0x1234.
  std::array<uint8_t, 4> buffer{};
  FileRead(engine.store, file, buffer.data(), bytes);
  // The top byte is widened to unsigned before the 24-bit shift, because a byte of 0x80 or more
  // shifted as a plain int would reach the sign bit.
  return buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (static_cast<uint32_t>(buffer[3]) << 24);
}

// Splits the value least significant byte first and writes only the first bytes of it: 0x12345678
// written with a count of 2 gives the bytes 78 56.
void WriteLittleEndian(Engine& engine, int32_t file, uint32_t value, size_t bytes) {
  const std::array<uint8_t, 4> buffer = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  FileWrite(engine.store, file, buffer.data(), bytes);
}

// Rejects any text that contains a carriage return, a line feed, '[', ']' or '='.
bool SafeSettingText(std::string_view text) { return text.find_first_of("\r\n[]=") == std::string_view::npos; }

// An empty key is refused as well. A refusal reports a problem naming the key and returns false,
// so the caller skips the write.
bool CheckSettingWrite(Engine& engine, std::string_view key, std::string_view value) {
  if (!key.empty() && SafeSettingText(key) && SafeSettingText(value)) return true;
  ReportProblem(engine, "Setting '%s' not written: keys and values may not contain line breaks, '[', ']' or '='",
                std::string(key).c_str());
  return false;
}

enum class ResourceAction { Load, Nuke, Lock, Unlock, Queue };

// Load gets the glob's address only for the loading it causes, and the address itself is dropped.
void ActOnGlob(Engine& engine, ResourceAction action, int32_t type, int32_t number) {
  switch (action) {
    case ResourceAction::Load: GetGlobAddr(engine, type, number); return;
    case ResourceAction::Nuke: FreeGlob(engine, type, number); return;
    case ResourceAction::Lock: GLOBLOCKED(engine.store, type, number); return;
    case ResourceAction::Unlock: GLOBUNLOCKED(engine.store, type, number); return;
    case ResourceAction::Queue: {
      // Sounds are queued under their own error context.
      std::optional<ContextScope> context;
      // The optional scope lives until the case returns, so it covers the queue call only when the
      // type is a sound.
      if (type == kTypeSound) context.emplace(engine.errors, 8);
      QL_QueueGlobForLoad(engine, type, number, 0);
      return;
    }
  }
}

// A room is its room glob and its room image; scripts lock, unlock and queue only global ones.
void ActOnResource(Engine& engine, ResourceAction action, int32_t type, int32_t number) {
  // For a room, the room image is handled first and then the room glob. For a script numbered 200
  // or more, lock, unlock and queue return before touching anything, while load and nuke still
  // apply.
  if (type == kTypeRoom) {
    ActOnGlob(engine, action, kTypeRoomImage, number);
  } else if (type == kTypeScript && number >= 200 && action != ResourceAction::Load && action != ResourceAction::Nuke) {
    return;
  }
  ActOnGlob(engine, action, type, number);
}

}  // namespace

namespace op {

// Sub 11 pushes the total free heap and sub 12 the largest free block; any other sub pushes
// nothing.
void HeapInfo(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  if (sub == 11) Push(engine, static_cast<int32_t>(HeapTotalFree(engine.store.heap)));
  if (sub == 12) Push(engine, static_cast<int32_t>(HeapLargestFree(engine.store.heap)));
}

// The timer number is popped whatever the sub is, and a sub other than 10 pushes 0, so the stack
// keeps the same depth.
void GetTimer(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const int32_t timer = zorbo::Pop(engine);
  Push(engine, sub == 10 ? ReadTimer(engine, timer) : 0);
}

// Only sub 158 is expected; any other is reported.
void SetTimer(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const int32_t timer = zorbo::Pop(engine);
  if (sub != 158) ReportError("TIMER command %d?\n", sub);
  StartTimer(engine, timer);
}

// The cursor state and the input count are both script variables. The show, hide, increment and
// decrement subs act on the cursor state, the other numbered subs on the input count.
void CursorCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  int32_t& cursor = vars[kCursorState];
  int32_t& input = vars[kInputEnableCount];
  switch (sub) {
    case 144: cursor = 1; break;
    case 145: cursor = 0; break;
    case 146: input = 1; break;
    case 147: input = 0; break;
    case 148:
      // The counting is done in unsigned arithmetic, so going past the int32 range wraps instead
      // of overflowing a signed value.
      cursor = static_cast<int32_t>(static_cast<uint32_t>(cursor) + 1);
      if (cursor > 1) {
        // Taking the slot number modulo kSlotCount keeps the index inside the slot table.
        const ScriptSlot& slot = engine.script.slots[engine.script.regs.current_slot % kSlotCount];
        ReportProblem(engine, "Cursor state greater than 1 in script %d", slot.number);
      }
      break;
    case 149: cursor = static_cast<int32_t>(static_cast<uint32_t>(cursor) - 1); break;
    case 150: input = static_cast<int32_t>(static_cast<uint32_t>(input) + 1); break;
    case 151: input = static_cast<int32_t>(static_cast<uint32_t>(input) - 1); break;
    case 153: PC_SetCursorToID(engine, zorbo::Pop(engine)); break;
    case 156: SelectCharset(engine, zorbo::Pop(engine)); break;
    case 157: {
      std::array<int32_t, kCharsetColourCount> colours{};
      PopList(engine, colours);
      SetCharsetColours(engine, colours);
      break;
    }
    default: break;
  }
  // Only changes to the cursor state re-highlight the verb under the mouse; input-count changes
  // and the other subs do not.
  if (sub == 144 || sub == 145 || sub == 148 || sub == 149) HighlightVerbUnderMouse(engine);
}

void OpenFile(Engine& engine) {
  // The mode is on top of the stack, so scripts push the name first. The pushed result is the
  // handle, or -1 for a rejected name or an unknown mode.
  const int32_t mode = zorbo::Pop(engine);
  const std::string name = PopString(engine, 257);
  Push(engine, OpenScriptFile(engine, name, mode));
}

void CloseFile(Engine& engine) {
  const int32_t file = ScriptFile(engine, zorbo::Pop(engine));
  FileClose(engine.store, file);
  // Clearing the mark makes any later use of this handle report an error until a script opens a
  // file that gets it again.
  engine.script.script_files[static_cast<size_t>(file)] = false;
}

void ReadFile(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  switch (sub) {
    case 4:
    case 5:
    case 6: {
      const int32_t file = ScriptFile(engine, zorbo::Pop(engine));
      // Subs 4, 5 and 6 read 1, 2 and 4 bytes. A 4-byte value with its top bit set is pushed as a
      // negative int32.
      const size_t bytes = sub == 4 ? 1 : sub == 5 ? 2 : 4;
      const uint32_t value = ReadLittleEndian(engine, file, bytes);
      Push(engine, sub == 5 ? static_cast<int32_t>(value & 0xFFFF) : static_cast<int32_t>(value));
      return;
    }
    case 8: {
      // This byte follows sub 8 in the instruction stream and is skipped; the size is on top of
      // the stack, then the file.
      FetchByte(engine);
      const int32_t size = zorbo::Pop(engine);
      const int32_t file = ScriptFile(engine, zorbo::Pop(engine));
      if (size == -1) ReportError("You must specify a size to read (will be fixed later)");
      engine.script.TarskVariables[kWorkArray] = 0;
      // Dimensioning from 0 to size - 1 gives exactly size bytes, and the file data is read just
      // past the array header. The work-array variable is reset to 0 first, and the array number
      // DimArray returns is what gets pushed.
      const int32_t array = DimArray(engine, kWorkArray, kArrayByte, 0, 0, 0, size - 1);
      uint8_t* data = engine.store.types[kTypeArray].AddrTable[array] + kArrayHeaderSize;
      FileRead(engine.store, file, data, static_cast<size_t>(size));
      Push(engine, array);
      return;
    }
    default:
      ReportError("Illegal read type");
  }
}

void WriteFile(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  // The value is on top of the stack and the file under it. For sub 8 the value is an array
  // number.
  const int32_t value = zorbo::Pop(engine);
  const int32_t file = ScriptFile(engine, zorbo::Pop(engine));
  switch (sub) {
    case 4: WriteLittleEndian(engine, file, static_cast<uint32_t>(value), 1); return;
    case 5: WriteLittleEndian(engine, file, static_cast<uint32_t>(value), 2); return;
    case 6: WriteLittleEndian(engine, file, static_cast<uint32_t>(value), 4); return;
    case 8: {
      FetchByte(engine);
      ReadArrayHeader(engine, value);  // checks that the array exists
      // The whole body of the array is written: its heap size less the header.
      const int64_t bytes = GetGlobHeapSize(engine, kTypeArray, value) - kArrayHeaderSize;
      const uint8_t* data = engine.store.types[kTypeArray].AddrTable[value] + kArrayHeaderSize;
      FileWrite(engine.store, file, data, static_cast<size_t>(bytes));
      return;
    }
    default:
      ReportError("Illegal write type");
  }
}

void SeekFile(Engine& engine) {
  const int32_t mode = zorbo::Pop(engine);
  const int32_t offset = zorbo::Pop(engine);
  const int32_t file = ScriptFile(engine, zorbo::Pop(engine));
  // Modes 1, 2 and 3 seek from the start, the current position and the end. For example, mode 3
  // with offset -4 moves to four bytes before the end. Other modes are ignored, but only after the
  // handle has been checked.
  if (mode < 1 || mode > 3) return;
  FileSeek(engine.store, file, offset, mode == 1 ? SEEK_SET : mode == 2 ? SEEK_CUR : SEEK_END);
}

void TellFile(Engine& engine) {
  const int32_t file = ScriptFile(engine, zorbo::Pop(engine));
  Push(engine, static_cast<int32_t>(FileTell(engine.store, file)));
}

void DeleteFile(Engine& engine) {
  const std::string name = PopString(engine, 257);
  // Only the write location is removed (the save folder when set), even though reads also look in
  // the game's folder. Failures go into the error code and are ignored.
  if (const auto host = HostPath(engine, WritePath(engine, name))) {
    std::error_code error;
    std::filesystem::remove(*host, error);
  }
}

void RenameFile(Engine& engine) {
  // The new name is on top of the stack. Both names must resolve, or nothing is renamed; a failed
  // rename is ignored.
  const std::string new_name = PopString(engine, 101);
  const std::string old_name = PopString(engine, 101);
  const auto from = HostPath(engine, WritePath(engine, old_name));
  const auto to = HostPath(engine, WritePath(engine, new_name));
  if (!from || !to) return;
  std::error_code error;
  std::filesystem::rename(*from, *to, error);
}

void CreateDirectory(Engine& engine) {
  const std::string name = PopString(engine, 257);
  if (const auto host = HostPath(engine, WritePath(engine, name))) {
    std::error_code error;
    // Any folder that cannot be made is ignored through the error code.
    std::filesystem::create_directories(*host, error);
  }
}

void ReadIni(Engine& engine) {
  const std::string key = PopString(engine, 129);
  const uint8_t sub = FetchByte(engine);
  // Sub 6 pushes the setting as a number, 0 when absent. Sub 7 pushes a new string array with its
  // text, empty when absent.
  if (sub == 6) {
    Push(engine, ReadGameSettingInt(engine.settings, key, 0));
  } else if (sub == 7) {
    const std::string text = ReadGameSetting(engine.settings, key, "");
    engine.script.TarskVariables[kWorkArray] = 0;
    Push(engine, MakeStringArray(engine, kWorkArray, text));
  } else {
    ReportError("read-ini option not implemented");
  }
}

void WriteIni(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  if (sub == 6) {
    const int32_t value = zorbo::Pop(engine);
    const std::string key = PopString(engine, 129);
    // The key is checked here with an empty value, since the number cannot hold the refused
    // characters.
    if (CheckSettingWrite(engine, key, "")) WriteGameSettingInt(engine.settings, key, value);
  } else if (sub == 7) {
    const std::string value = PopString(engine, 1025);
    const std::string key = PopString(engine, 129);
    if (!CheckSettingWrite(engine, key, value)) return;
    // An empty string is passed on as no value rather than as empty text.
    common::WriteProfileString(engine.settings.ini_path, engine.settings.ProjectName, key,
                               value.empty() ? std::nullopt : std::optional<std::string_view>(value));
  }
}

// Sub 158 only raises a restart flag for the shell. Sub 160 quits, and when ConfirmQuit is set it
// quits only if the player confirms.
void SystemCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  switch (sub) {
    case 158:
      engine.shell.RestartRequested = true;
      return;
    case 160:
      if (!engine.shell.ConfirmQuit || ConfirmQuitDialog(engine)) bail_out(engine);
      return;
    case 244:
      bail_out(engine);
    case 251:
    case 252:
      // Starting programs and handing over to the start-up program come with their own issue.
      PopString(engine, 1025);
      ReportError("system-command %d is not available in this version", sub);
    default:
      return;
  }
}

// The first value of the list chooses; the others are the chosen operation's arguments.
void Kludge(Engine& engine) {
  std::array<int32_t, 29> list{};
  // PopList reports how many values it took into the 29-entry list; with none there is nothing to
  // choose, and the instruction returns.
  const int32_t count = PopList(engine, list);
  if (count == 0) return;
  switch (list[0]) {
    case 10: ReportProblem(engine, "Preload KLUDGE not working.  Use command."); return;
    case 21: engine.objects.drawing_off = true; return;
    case 22: engine.objects.drawing_off = false; return;
    case 20: RKQueueEraseAuxActor(engine, list[1]); return;
    case 26: ActorAt(engine, list[1]).aux_erase = {0, -1, 0, -2}; return;
    case 24: SetActorDrawingFrozen(engine, true); return;
    case 25: SetActorDrawingFrozen(engine, false); return;
    case 1:   // unpacking into the screen and resetting the text slots are not built yet
    case 23: ReportError("kludge %d is not available in this version", list[0]);
    default: return;
  }
}

void ResourceCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const int32_t number = zorbo::Pop(engine);
  constexpr std::array<int32_t, 4> kTypes = {kTypeScript, kTypeSound, kTypeCostume, kTypeRoom};
  // Subs 100 to 115 encode both the action and the type: (sub - 100) / 4 picks the action and (sub
  // - 100) % 4 picks the type. For example, 106 gives 1 (nuke) and 2 (costume).
  if (sub >= 100 && sub <= 115) {
    constexpr std::array<ResourceAction, 4> kActions = {ResourceAction::Load, ResourceAction::Nuke,
                                                        ResourceAction::Lock, ResourceAction::Unlock};
    ActOnResource(engine, kActions[static_cast<size_t>((sub - 100) / 4)], kTypes[static_cast<size_t>((sub - 100) % 4)],
                  number);
    return;
  }
  // Subs 120 to 123 queue a script, sound, costume or room, in the order of kTypes.
  if (sub >= 120 && sub <= 123) {
    ActOnResource(engine, ResourceAction::Queue, kTypes[static_cast<size_t>(sub - 120)], number);
    return;
  }
  switch (sub) {
    case 116: FreeUnusedGlobs(engine); return;
    // Image subs call ActOnGlob directly, so the room and script rules of ActOnResource do not
    // apply to them.
    case 159: ActOnGlob(engine, ResourceAction::Unlock, kTypeImages, number); return;
    case 192: ActOnGlob(engine, ResourceAction::Nuke, kTypeImages, number); return;
    case 201: ActOnGlob(engine, ResourceAction::Load, kTypeImages, number); return;
    case 202: ActOnGlob(engine, ResourceAction::Lock, kTypeImages, number); return;
    case 203: ActOnGlob(engine, ResourceAction::Queue, kTypeImages, number); return;
    case 117: LoadCharset(engine, number); return;
    case 118: DiscardCharset(engine, number); return;
    case 119: LoadFlobject(engine, number, -1); return;
    case 233: SetKeepFlag(engine, number, true); return;
    case 235: SetKeepFlag(engine, number, false); return;
    default:
      return;
  }
}

void GetResourceState(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  int32_t type = 0;
  switch (sub) {
    case 18: type = kTypeImages; break;
    case 226: type = kTypeRoom; break;
    case 227: type = kTypeCostume; break;
    case 228: type = kTypeSound; break;
    case 229: type = kTypeScript; break;
    // After an illegal sub the type stays 0.
    default: ReportError("Illegal subopcode %d,%d", engine.script.regs.opcode, sub);
  }
  const int32_t number = zorbo::Pop(engine);
  // A queued resource answers with its load percentage. Otherwise the answer is 100 when it is in
  // memory and -1 when it is not.
  if (QL_IsQueued(engine.store, type, number)) {
    Push(engine, QL_LoadPercentage(engine, type, number));
  } else {
    Push(engine, GetRawGlobAddr(engine, type, number) != nullptr ? 100 : -1);
  }
}

// The player types a line; the script gets it as a new string array (empty when cancelled).
void InputDialog(Engine& engine) {
  const std::string prompt = PopString(engine, 256);
  std::string text;
  // A cancelled dialog gives an empty string array, so scripts cannot tell it apart from an empty
  // line.
  if (!zorbo::InputDialog(engine, "Input Dialog", prompt, text)) text.clear();
  engine.script.TarskVariables[kWorkArray] = 0;
  Push(engine, MakeStringArray(engine, kWorkArray, text));
}

void SetDialogText(Engine& engine) {
  // The text is popped before the sub byte is fetched. It is cut to the dialog text length.
  const std::string text = PopString(engine, kDialogTextLength + 1);
  const uint8_t sub = FetchByte(engine);
  std::array<std::string, 3>& texts = engine.shell.dialog_texts;
  switch (sub) {
    case 240: texts[static_cast<size_t>(DialogText::PauseMessage)] = text; return;
    case 241: texts[static_cast<size_t>(DialogText::PauseTitle)] = text; return;
    case 242: texts[static_cast<size_t>(DialogText::Third)] = text; return;
    // The text goes in as a "%s" argument, so any '%' in it is printed and not read as a format.
    case 243: SetTitleText(engine, "%s", text.c_str()); return;
    default: return;
  }
}

}  // namespace op
}  // namespace zorbo
