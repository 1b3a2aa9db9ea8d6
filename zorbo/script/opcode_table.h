// The instruction set's one table: for each of the 256 opcode values its handler, its mnemonic
// and the inline operands that follow it, and the sub-instruction tables. The interpreter builds
// its dispatch table from it and the assembler and disassembler its encoding, so the three can
// never disagree. This header depends on nothing else of ours, so the authoring kit includes it.
//
// Operand letters, in the order the handler reads them:
//   b  byte (unsigned)          w  word (signed 16 bits)      d  dword (32 bits)
//   v  variable reference word  s  string ended by a 0 byte   j  jump offset (signed 16 bits)
//   u  sub-instruction byte; the letters after it follow for every sub, then the sub's own
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

namespace zorbo {

struct SubOpcode {
  uint8_t value;
  std::string_view mnemonic;
  std::string_view operands;  // inline operands of this sub, after the opcode's common ones
};

inline constexpr std::span<const SubOpcode> kNoSubs{};

inline constexpr SubOpcode kHeapInfoSubs[] = {
    {11, "free-bytes", ""},    // total free heap bytes
    {12, "largest-block", ""}, // largest free block
};
inline constexpr SubOpcode kGetTimerSubs[] = {
    {10, "elapsed", ""},  // milliseconds since the timer started
};
inline constexpr SubOpcode kSetTimerSubs[] = {
    {158, "start", ""},  // the timer starts now
};
inline constexpr SubOpcode kDrawObjectSubs[] = {
    {62, "at-state", ""},  // (object, x, y, state)
    {63, "state", ""},     // (object, state)
    {65, "at", ""},        // (object, x, y)
};
inline constexpr SubOpcode kArraySizeSubs[] = {
    {1, "columns", ""},    // number of columns
    {2, "rows", ""},       // number of rows
    {3, "columns-3", ""},  // number of columns, the other spelling
};
inline constexpr SubOpcode kCursorSubs[] = {
    {144, "cursor-on", ""},       // cursor state 1
    {145, "cursor-off", ""},      // cursor state 0
    {146, "input-on", ""},        // user input 1
    {147, "input-off", ""},       // user input 0
    {148, "cursor-inc", ""},      // cursor state + 1
    {149, "cursor-dec", ""},      // cursor state - 1
    {150, "input-inc", ""},       // user input + 1
    {151, "input-dec", ""},       // user input - 1
    {153, "cursor-image", ""},    // (cursor)
    {156, "charset", ""},         // (charset)
    {157, "charset-colors", ""},  // (list of 16 colours)
};
inline constexpr SubOpcode kStartSoundSubs[] = {
    {9, "flag-4", ""},     // flags OR 4
    {164, "flag-2", ""},   // flags OR 2
    {224, "rate", ""},     // (rate), kept but unused
    {230, "channel", ""},  // (channel)
    {231, "offset", ""},   // (offset)
    {232, "sound", ""},    // (sound): begins a request
    {245, "flag-1", ""},   // flags OR 1
    {255, "start", ""},    // starts the request
};
inline constexpr SubOpcode kResourceSubs[] = {
    {100, "load-script", ""},     {101, "load-sound", ""},      // load
    {102, "load-costume", ""},    {103, "load-room", ""},       // load
    {104, "nuke-script", ""},     {105, "nuke-sound", ""},      // free
    {106, "nuke-costume", ""},    {107, "nuke-room", ""},       // free
    {108, "lock-script", ""},     {109, "lock-sound", ""},      // lock
    {110, "lock-costume", ""},    {111, "lock-room", ""},       // lock
    {112, "unlock-script", ""},   {113, "unlock-sound", ""},    // unlock
    {114, "unlock-costume", ""},  {115, "unlock-room", ""},     // unlock
    {116, "clear-heap", ""},      {117, "load-charset", ""},    // FreeUnusedGlobs; charset
    {118, "nuke-charset", ""},    {119, "load-flobject", ""},   // charset; flobject
    {120, "queue-script", ""},    {121, "queue-sound", ""},     // read-ahead
    {122, "queue-costume", ""},   {123, "queue-room", ""},      // read-ahead
    {159, "unlock-image", ""},    {192, "nuke-image", ""},      // images
    {201, "load-image", ""},      {202, "lock-image", ""},      // images
    {203, "queue-image", ""},     {233, "keep-object", ""},     // images; object kept across rooms
    {235, "drop-object", ""},                                   // object no longer kept
};
inline constexpr SubOpcode kRoomSubs[] = {
    {172, "camera-limits", ""},     // (min, max)
    {174, "screen", ""},            // (top, bottom)
    {175, "palette-entry", ""},     // (red, green, blue, index)
    {179, "palette-scale", ""},     // (scale, first, last)
    {180, "save-load", ""},         // (operation, slot)
    {181, "fade", ""},              // (type)
    {182, "palette-rgb-scale", ""}, // (red, green, blue, first, last)
    {186, "ignore-186", ""},        // (a, b, c, d)
    {187, "ignore-187", ""},        // (index, value)
    {213, "palette", ""},           // (palette)
    {220, "copy-color", ""},        // (source, target)
    {221, "save-load-named", ""},   // (operation, string)
    {234, "swap-objects", ""},      // (object A, object B)
    {236, "room-palette", ""},      // (palette, room)
};
inline constexpr SubOpcode kActorSubs[] = {
    {64, "clip", ""},                {76, "costume", ""},           // clip rectangle; costume
    {77, "walk-speed", ""},          {78, "sounds", ""},            // (x, y); (list)
    {79, "walk-animation", ""},      {80, "talk-animations", ""},   // animations
    {81, "stand-animation", ""},     {82, "ignore-82", ""},         // animation; (a, b, c)
    {83, "init", ""},                {84, "elevation", ""},         // init mode 0; (value)
    {85, "default-animations", ""},  {86, "palette", ""},           // 1..5; (colour, new colour)
    {87, "talk-color", ""},          {88, "name", ""},              // (colour); (string)
    {89, "init-animation", ""},      {91, "width", ""},             // (animation); (width)
    {92, "scale", ""},               {93, "no-plane", ""},          // (scale); plane 0
    {94, "plane", ""},               {95, "ignore-boxes", ""},      // (plane); boxes ignored
    {96, "follow-boxes", ""},        {97, "animation-speed", ""},   // boxes used; (speed)
    {98, "mode", ""},                {99, "talk-position", ""},     // (value); (x, y)
    {156, "talk-charset", ""},       {197, "select", ""},           // (charset); (actor)
    {198, "variable", ""},           {215, "ignore-turns-on", ""},  // (index, value); turns
    {216, "ignore-turns-off", ""},   {217, "init-2", ""},           // turns; init mode 2
    {218, "draw-to-background", ""}, {219, "no-background", ""},    // background drawing
    {225, "talk-line", ""},                                         // (index, string)
};
inline constexpr SubOpcode kVerbSubs[] = {
    {124, "image", ""},     {125, "name", ""},          // (object); (string)
    {126, "byte-33", ""},   {127, "byte-34", ""},       // (value)
    {128, "at", ""},        {129, "on", ""},            // (x, y); state 1
    {130, "off", ""},       {131, "delete", ""},        // state 0; (verb)
    {132, "new", ""},       {133, "byte-35", ""},       // new verb; (value)
    {134, "dim", ""},       {135, "key", ""},           // state 2; (key)
    {136, "center", ""},    {139, "object-image", ""},  // centred; (object, room)
    {140, "byte-36", ""},   {196, "select", ""},        // (value); (verb)
    {255, "draw", ""},                                  // draw the current verb
};
inline constexpr SubOpcode kArrayCommandSubs[] = {
    {7, "string", "v"},    // (string) into the array variable
    {194, "format", "v"},  // (value, list, template string) formatted into the array variable
    {206, "copy", ""},     // not available
    {207, "cat", ""},      // not available
    {208, "list", "v"},    // (start, count values) into the array variable
    {212, "row", "v"},     // (row, list) into a row of the array variable
};
inline constexpr SubOpcode kStashVerbSubs[] = {
    {141, "save", ""},     // active instances get the save id
    {142, "restore", ""},  // saved instances become active
    {143, "delete", ""},   // saved instances are deleted
};
inline constexpr SubOpcode kWaitSubs[] = {
    {168, "actor", "j"},   // (actor): jump and yield while it walks
    {169, "message", ""},  // while a message is printed
    {170, "camera", ""},   // while the camera moves
    {171, "sentences", ""},// while sentences are pending
};
inline constexpr SubOpcode kSystemSubs[] = {
    {158, "restart", ""},  // restart at once
    {160, "quit", ""},     // quit after confirmation
    {244, "abort", ""},    // quit without asking
    {251, "run", ""},      // (string): start a program
    {252, "chain", ""},    // (string): hand over to the start-up program
};
inline constexpr SubOpcode kPrintSubs[] = {
    {65, "at", ""},             // (x, y)
    {66, "color", ""},          // (colour)
    {67, "clip", ""},           // (margin)
    {69, "center", ""},         // centred
    {71, "left", ""},           // not centred
    {72, "overhead", ""},       // overhead
    {73, "ignore-73", ""},      // (a, b)
    {74, "no-animation", ""},   // talking actor not animated
    {75, "text", "s"},          // the text, printed
    {194, "format", "s"},       // (value, list) into the template, printed
    {249, "colors", ""},        // (1, colour) or (list of 16)
    {254, "begin", ""},         // working block from the defaults
    {255, "end", ""},           // defaults from the working block
};
inline constexpr SubOpcode kDimSubs[] = {
    {2, "bit", ""},       // stored as bytes
    {3, "nibble", ""},    // stored as bytes
    {4, "byte", ""},      // 8 bits
    {5, "int16", ""},     // 16 bits
    {6, "int32", ""},     // 32 bits
    {7, "char", ""},      // characters
    {204, "free", ""},    // frees the array
};
inline constexpr SubOpcode kDim2dSubs[] = {
    {2, "bit", ""},     {3, "nibble", ""},  // stored as bytes
    {4, "byte", ""},    {5, "int16", ""},   // 8 and 16 bits
    {6, "int32", ""},   {7, "char", ""},    // 32 bits, characters
};
inline constexpr SubOpcode kFileReadSubs[] = {
    {4, "byte", ""},    // one byte
    {5, "word", ""},    // 16 bits, low byte first
    {6, "dword", ""},   // 32 bits, low byte first
    {8, "array", "b"},  // (size): a new byte array; the byte is ignored
};
inline constexpr SubOpcode kFileWriteSubs[] = {
    {4, "byte", ""},    // low byte
    {5, "word", ""},    // low 16 bits
    {6, "dword", ""},   // 32 bits
    {8, "array", "b"},  // the array's contents; the byte is ignored
};
inline constexpr SubOpcode kSoundCommandSubs[] = {
    {224, "frequency", ""},  // (value)
};
inline constexpr SubOpcode kReadPixelSubs[] = {
    {218, "screen", ""},      // from the screen
    {219, "background", ""},  // from the background
};
inline constexpr SubOpcode kRedimSubs[] = {
    {4, "byte", ""},   // 8 bits
    {5, "int16", ""},  // 16 bits
    {6, "int32", ""},  // 32 bits
};
inline constexpr SubOpcode kResourceStateSubs[] = {
    {18, "image", ""},    {226, "room", ""},   // images; rooms
    {227, "costume", ""}, {228, "sound", ""},  // costumes; sounds
    {229, "script", ""},                       // scripts
};
inline constexpr SubOpcode kIniSubs[] = {
    {6, "int", ""},     // integer value
    {7, "string", ""},  // text value
};
inline constexpr SubOpcode kResourceSizeSubs[] = {
    {13, "sound", ""},    {14, "room", ""},     // sound data; room and room image
    {15, "image", ""},    {16, "costume", ""},  // image; costume
    {17, "script", ""},                         // script
};
inline constexpr SubOpcode kDialogTextSubs[] = {
    {240, "pause-message", ""},  // the pause dialog's text
    {241, "pause-title", ""},    // its title
    {242, "third", ""},          // the third dialog text
    {243, "window-title", ""},   // the main window's title
};
inline constexpr SubOpcode kPolygonSubs[] = {
    {246, "define", ""},    // (id, four corners)
    {247, "delete", ""},    // (first, last)
    {248, "define-2", ""},  // (id, four corners), second flag
};

// The rows: OPCODE(value, handler, mnemonic, operands, subs). Handler Illegal marks the values
// that are unassigned (empty mnemonic) and those whose subsystem does not exist yet.
#define ZORBO_OPCODES(OPCODE) \
  OPCODE(0x00, PushByte,            "push-byte",             "b",  kNoSubs)             /* constants                      */ \
  OPCODE(0x01, PushWord,            "push-word",             "w",  kNoSubs)             /* constants                      */ \
  OPCODE(0x02, PushDword,           "push-dword",            "d",  kNoSubs)             /* constants                      */ \
  OPCODE(0x03, PushVar,             "push-var",              "v",  kNoSubs)             /* variables                      */ \
  OPCODE(0x04, PushString,          "push-string",           "s",  kNoSubs)             /* constants                      */ \
  OPCODE(0x05, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x06, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x07, PushArray,           "push-array",            "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0x08, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x09, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x0A, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x0B, PushArray2d,         "push-array-2d",         "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0x0C, Dup,                 "dup",                   "",   kNoSubs)             /* stack                          */ \
  OPCODE(0x0D, Not,                 "not",                   "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x0E, Eq,                  "eq",                    "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x0F, Ne,                  "ne",                    "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x10, Gt,                  "gt",                    "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x11, Lt,                  "lt",                    "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x12, Le,                  "le",                    "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x13, Ge,                  "ge",                    "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x14, Add,                 "add",                   "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x15, Sub,                 "sub",                   "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x16, Mul,                 "mul",                   "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x17, Div,                 "div",                   "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x18, LogicalAnd,          "logical-and",           "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x19, LogicalOr,           "logical-or",            "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0x1A, Discard,             "pop",                   "",   kNoSubs)             /* stack                          */ \
  OPCODE(0x1B, InList,              "in-list",               "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x1C, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x1D, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x1E, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x1F, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x20, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x21, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x22, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x23, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x24, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x25, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x26, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x27, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x28, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x29, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x2A, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x2B, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x2C, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x2D, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x2E, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x2F, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x30, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x31, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x32, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x33, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x34, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x35, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x36, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x37, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x38, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x39, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x3A, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x3B, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x3C, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x3D, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x3E, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x3F, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x40, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x41, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x42, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x43, WriteVar,            "write-var",             "v",  kNoSubs)             /* variables                      */ \
  OPCODE(0x44, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x45, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x46, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x47, WriteArray,          "write-array",           "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0x48, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x49, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x4A, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x4B, WriteArray2d,        "write-array-2d",        "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0x4C, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x4D, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x4E, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x4F, IncVar,              "inc-var",               "v",  kNoSubs)             /* variables                      */ \
  OPCODE(0x50, CutsceneReset,       "cutscene-reset",        "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x51, HeapInfo,            "heap-info",             "u",  kHeapInfoSubs)       /* system                         */ \
  OPCODE(0x52, ObjectOfClass,       "object-of-class",       "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x53, IncArray,            "inc-array",             "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0x54, ObjectX,             "object-x",              "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x55, ObjectY,             "object-y",              "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x56, CaptureImage,        "capture-image",         "",   kNoSubs)             /* wiz images                     */ \
  OPCODE(0x57, DecVar,              "dec-var",               "v",  kNoSubs)             /* variables                      */ \
  OPCODE(0x58, GetTimer,            "get-timer",             "u",  kGetTimerSubs)       /* comparisons and lists          */ \
  OPCODE(0x59, SetTimer,            "set-timer",             "u",  kSetTimerSubs)       /* timers and clock               */ \
  OPCODE(0x5A, SoundPosition,       "sound-position",        "",   kNoSubs)             /* sounds                         */ \
  OPCODE(0x5B, DecArray,            "dec-array",             "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0x5C, JumpIf,              "jump-if",               "j",  kNoSubs)             /* jumps                          */ \
  OPCODE(0x5D, JumpUnless,          "jump-unless",           "j",  kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x5E, StartScriptOp,       "start-script",          "b",  kNoSubs)             /* script control                 */ \
  OPCODE(0x5F, StartScriptPlain,    "start-script-plain",    "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x60, StartObjectOp,       "start-object",          "b",  kNoSubs)             /* script control                 */ \
  OPCODE(0x61, DrawObjectOp,        "draw-object",           "u",  kDrawObjectSubs)     /* objects                        */ \
  OPCODE(0x62, DrawImageAtOrigin,   "draw-image-at-origin",  "",   kNoSubs)             /* wiz images                     */ \
  OPCODE(0x63, ArraySize,           "array-size",            "uv", kArraySizeSubs)      /* arrays                         */ \
  OPCODE(0x64, FreeArrays,          "free-arrays",           "",   kNoSubs)             /* arrays                         */ \
  OPCODE(0x65, EndScript,           "end-script",            "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x66, EndScript,           "end-script-2",          "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x67, CutsceneEnd,         "cutscene-end",          "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x68, CutsceneBegin,       "cutscene-begin",        "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x69, StopAllSoundsOp,     "stop-all-sounds",       "",   kNoSubs)             /* sounds                         */ \
  OPCODE(0x6A, FreezeScriptsOp,     "freeze-scripts",        "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x6B, CursorCommand,       "cursor-command",        "u",  kCursorSubs)         /* cursor and user input          */ \
  OPCODE(0x6C, YieldFrame,          "yield-frame",           "",   kNoSubs)             /* delays and waits               */ \
  OPCODE(0x6D, HasClass,            "has-class",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x6E, SetClass,            "set-class",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x6F, GetState,            "get-state",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x70, SetState,            "set-state",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x71, SetOwner,            "set-owner",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x72, GetOwner,            "get-owner",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x73, Jump,                "jump",                  "j",  kNoSubs)             /* jumps                          */ \
  OPCODE(0x74, StartSoundOp,        "start-sound",           "u",  kStartSoundSubs)     /* sounds                         */ \
  OPCODE(0x75, StopSoundOp,         "stop-sound",            "",   kNoSubs)             /* sounds                         */ \
  OPCODE(0x76, StartSoundSimple,    "start-sound-simple",    "",   kNoSubs)             /* sounds                         */ \
  OPCODE(0x77, EndObjectCode,       "end-object-code",       "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x78, CameraPan,           "camera-pan",            "",   kNoSubs)             /* rooms and camera               */ \
  OPCODE(0x79, CameraFollow,        "camera-follow",         "",   kNoSubs)             /* rooms and camera               */ \
  OPCODE(0x7A, CameraPlace,         "camera-place",          "",   kNoSubs)             /* rooms and camera               */ \
  OPCODE(0x7B, EnterRoomOp,         "enter-room",            "",   kNoSubs)             /* rooms and camera               */ \
  OPCODE(0x7C, StopScriptOp,        "stop-script",           "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x7D, WalkToObject,        "walk-to-object",        "",   kNoSubs)             /* walking                        */ \
  OPCODE(0x7E, WalkToPoint,         "walk-to-point",         "",   kNoSubs)             /* walking                        */ \
  OPCODE(0x7F, PlaceActor,          "place-actor",           "",   kNoSubs)             /* actors                         */ \
  OPCODE(0x80, PlaceActorAtObjectOp,"place-actor-at-object", "",   kNoSubs)             /* actors                         */ \
  OPCODE(0x81, TurnActorTo,         "turn-actor-to",         "",   kNoSubs)             /* walking                        */ \
  OPCODE(0x82, StartActorAnimation, "start-actor-animation", "",   kNoSubs)             /* actors                         */ \
  OPCODE(0x83, QueueSentence,       "queue-sentence",        "",   kNoSubs)             /* sentences                      */ \
  OPCODE(0x84, TakeObject,          "take-object",           "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x85, EnterRoomWithActor,  "enter-room-with-actor", "",   kNoSubs)             /* rooms and camera               */ \
  OPCODE(0x86, ClosestActor,        "closest-actor",         "",   kNoSubs)             /* system                         */ \
  OPCODE(0x87, Random,              "random",                "",   kNoSubs)             /* random numbers                 */ \
  OPCODE(0x88, RandomRange,         "random-range",          "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0x89, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0x8A, ActorWalkState,      "actor-walk-state",      "",   kNoSubs)             /* actors                         */ \
  OPCODE(0x8B, ScriptRunning,       "script-running",        "",   kNoSubs)             /* script control                 */ \
  OPCODE(0x8C, RoomOf,              "room-of",               "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x8D, XOf,                 "x-of",                  "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x8E, YOf,                 "y-of",                  "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x8F, FacingOf,            "facing-of",             "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x90, ActorWalkBox,        "actor-walk-box",        "",   kNoSubs)             /* actors                         */ \
  OPCODE(0x91, ActorCostume,        "actor-costume",         "",   kNoSubs)             /* actors                         */ \
  OPCODE(0x92, InventoryItemOp,     "inventory-item",        "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x93, InventoryCountOp,    "inventory-count",       "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x94, VerbAtPointOp,       "verb-at-point",         "",   kNoSubs)             /* verbs                          */ \
  OPCODE(0x95, OverrideBegin,       "override-begin",        "",   kNoSubs)             /* cutscenes and overrides        */ \
  OPCODE(0x96, OverrideEnd,         "override-end",          "",   kNoSubs)             /* cutscenes and overrides        */ \
  OPCODE(0x97, NewNameOf,           "new-name-of",           "",   kNoSubs)             /* objects                        */ \
  OPCODE(0x98, SoundRunning,        "sound-running",         "",   kNoSubs)             /* sounds                         */ \
  OPCODE(0x99, BoxFlags,            "box-flags",             "",   kNoSubs)             /* walk boxes                     */ \
  OPCODE(0x9A, SetBoxPath,          "set-box-path",          "",   kNoSubs)             /* system                         */ \
  OPCODE(0x9B, ResourceCommand,     "resource-command",      "u",  kResourceSubs)       /* resources                      */ \
  OPCODE(0x9C, RoomCommand,         "room-command",          "u",  kRoomSubs)           /* rooms and camera               */ \
  OPCODE(0x9D, ActorCommand,        "actor-command",         "u",  kActorSubs)          /* actors                         */ \
  OPCODE(0x9E, VerbCommand,         "verb-command",          "u",  kVerbSubs)           /* verbs                          */ \
  OPCODE(0x9F, ActorAtPointOp,      "actor-at-point",        "",   kNoSubs)             /* actors                         */ \
  OPCODE(0xA0, ObjectUnderPoint,    "object-under-point",    "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xA1, IgnoreList,          "ignore-list",           "",   kNoSubs)             /* stack                          */ \
  OPCODE(0xA2, ActorElevation,      "actor-elevation",       "",   kNoSubs)             /* actors                         */ \
  OPCODE(0xA3, VerbCodeOffset,      "verb-code-offset",      "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xA4, ArrayCommand,        "array-command",         "u",  kArrayCommandSubs)   /* arrays                         */ \
  OPCODE(0xA5, StashVerbs,          "stash-verbs",           "u",  kStashVerbSubs)      /* verbs                          */ \
  OPCODE(0xA6, FillRectangle,       "fill-rectangle",        "",   kNoSubs)             /* text and drawing               */ \
  OPCODE(0xA7, Discard,             "pop-2",                 "",   kNoSubs)             /* stack                          */ \
  OPCODE(0xA8, ActorWidth,          "actor-width",           "",   kNoSubs)             /* actors                         */ \
  OPCODE(0xA9, Wait,                "wait",                  "u",  kWaitSubs)           /* delays and waits               */ \
  OPCODE(0xAA, ActorScale,          "actor-scale",           "",   kNoSubs)             /* actors                         */ \
  OPCODE(0xAB, ActorFrameCounter,   "actor-frame-counter",   "",   kNoSubs)             /* actors                         */ \
  OPCODE(0xAC, SoundKludge,         "sound-kludge",          "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xAD, InList2,             "in-list-2",             "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xAE, SystemCommand,       "system-command",        "u",  kSystemSubs)         /* system                         */ \
  OPCODE(0xAF, ActorInBox,          "actor-in-box",          "",   kNoSubs)             /* walk boxes                     */ \
  OPCODE(0xB0, Delay,               "delay",                 "",   kNoSubs)             /* delays and waits               */ \
  OPCODE(0xB1, DelaySeconds,        "delay-seconds",         "",   kNoSubs)             /* delays and waits               */ \
  OPCODE(0xB2, DelayMinutes,        "delay-minutes",         "",   kNoSubs)             /* delays and waits               */ \
  OPCODE(0xB3, ClearSentences,      "clear-sentences",       "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xB4, PrintInMessage,      "print-in-message",      "u",  kPrintSubs)          /* messages and text              */ \
  OPCODE(0xB5, PrintAt,             "print-at",              "u",  kPrintSubs)          /* messages and text              */ \
  OPCODE(0xB6, PrintDebugLine,      "print-debug-line",      "u",  kPrintSubs)          /* messages and text              */ \
  OPCODE(0xB7, PrintSystemLine,     "print-system-line",     "u",  kPrintSubs)          /* messages and text              */ \
  OPCODE(0xB8, PrintForActor,       "print-for-actor",       "u",  kPrintSubs)          /* messages and text              */ \
  OPCODE(0xB9, PrintForPlayer,      "print-for-player",      "u",  kPrintSubs)          /* messages and text              */ \
  OPCODE(0xBA, SpeakActor,          "speak-actor",           "s",  kNoSubs)             /* messages and text              */ \
  OPCODE(0xBB, SpeakPlayer,         "speak-player",          "s",  kNoSubs)             /* messages and text              */ \
  OPCODE(0xBC, Dim,                 "dim",                   "uv", kDimSubs)            /* arrays                         */ \
  OPCODE(0xBD, EndScript,           "end-script-3",          "",   kNoSubs)             /* script control                 */ \
  OPCODE(0xBE, StartObjectRecursive,"start-object-recursive","",   kNoSubs)             /* script control                 */ \
  OPCODE(0xBF, StartScriptRecursive,"start-script-recursive","",   kNoSubs)             /* script control                 */ \
  OPCODE(0xC0, Dim2d,               "dim-2d",                "uv", kDim2dSubs)          /* arrays                         */ \
  OPCODE(0xC1, Trace,               "trace",                 "",   kNoSubs)             /* system                         */ \
  OPCODE(0xC2, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xC3, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xC4, Abs,                 "abs",                   "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0xC5, ObjectDistance,      "object-distance",       "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xC6, ObjectPointDistance, "object-point-distance", "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xC7, PointDistance,       "point-distance",        "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xC8, Illegal,             "screen-kludge",         "",   kNoSubs)             /* awaits rooms and display       */ \
  OPCODE(0xC9, Kludge,              "kludge",                "",   kNoSubs)             /* system                         */ \
  OPCODE(0xCA, YieldFrames,         "yield-frames",          "",   kNoSubs)             /* delays and waits               */ \
  OPCODE(0xCB, Pick,                "pick",                  "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xCC, PickOrDefault,       "pick-or-default",       "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xCD, ImprintObject,       "imprint-object",        "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xCE, DrawImage,           "draw-image",            "",   kNoSubs)             /* wiz images                     */ \
  OPCODE(0xCF, InputDialog,         "input-dialog",          "",   kNoSubs)             /* game dialogs                   */ \
  OPCODE(0xD0, ReadClock,           "read-clock",            "",   kNoSubs)             /* timers and clock               */ \
  OPCODE(0xD1, EndSpeech,           "end-speech",            "",   kNoSubs)             /* messages and text              */ \
  OPCODE(0xD2, ActorVariable,       "actor-variable",        "",   kNoSubs)             /* actors                         */ \
  OPCODE(0xD3, NoOp,                "no-op",                 "",   kNoSubs)             /* system                         */ \
  OPCODE(0xD4, Shuffle,             "shuffle",               "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0xD5, ChainScript,         "chain-script",          "b",  kNoSubs)             /* script control                 */ \
  OPCODE(0xD6, BitAnd,              "bit-and",               "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0xD7, BitOr,               "bit-or",                "",   kNoSubs)             /* arithmetic and logic           */ \
  OPCODE(0xD8, RoomCodeRunning,     "room-code-running",     "",   kNoSubs)             /* machine                        */ \
  OPCODE(0xD9, CloseFile,           "close-file",            "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xDA, OpenFile,            "open-file",             "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xDB, ReadFile,            "read",                  "u",  kFileReadSubs)       /* files                          */ \
  OPCODE(0xDC, WriteFile,           "write",                 "u",  kFileWriteSubs)      /* files                          */ \
  OPCODE(0xDD, FindAllObjects,      "find-all-objects",      "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xDE, DeleteFile,          "delete-file",           "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xDF, RenameFile,          "rename-file",           "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xE0, SoundCommand,        "sound-command",         "u",  kSoundCommandSubs)   /* sounds                         */ \
  OPCODE(0xE1, ReadPixelOp,         "read-pixel",            "u",  kReadPixelSubs)      /* text and drawing               */ \
  OPCODE(0xE2, LocalArray,          "local-array",           "",   kNoSubs)             /* arrays                         */ \
  OPCODE(0xE3, PickRandomUnique,    "pick-random-unique",    "v",  kNoSubs)             /* arrays                         */ \
  OPCODE(0xE4, SelectBoxSet,        "select-box-set",        "",   kNoSubs)             /* walk boxes                     */ \
  OPCODE(0xE5, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xE6, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xE7, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xE8, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xE9, SeekFile,            "seek-file",             "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xEA, Redim,               "redim",                 "uv", kRedimSubs)          /* arrays                         */ \
  OPCODE(0xEB, TellFile,            "tell-file",             "",   kNoSubs)             /* comparisons and lists          */ \
  OPCODE(0xEC, StringCopy,          "string-copy",           "",   kNoSubs)             /* strings                        */ \
  OPCODE(0xED, StringWidth,         "string-width",          "",   kNoSubs)             /* messages and text              */ \
  OPCODE(0xEE, StringLength,        "string-length",         "",   kNoSubs)             /* strings                        */ \
  OPCODE(0xEF, StringSubstring,     "string-substring",      "",   kNoSubs)             /* strings                        */ \
  OPCODE(0xF0, StringConcat,        "string-concat",         "",   kNoSubs)             /* strings                        */ \
  OPCODE(0xF1, StringCompare,       "string-compare",        "",   kNoSubs)             /* strings                        */ \
  OPCODE(0xF2, GetResourceState,    "get-resource-state",    "u",  kResourceStateSubs)  /* resources                      */ \
  OPCODE(0xF3, ReadIni,             "read-ini",              "u",  kIniSubs)            /* files                          */ \
  OPCODE(0xF4, WriteIni,            "write-ini",             "u",  kIniSubs)            /* files                          */ \
  OPCODE(0xF5, StringFit,           "string-fit",            "",   kNoSubs)             /* messages and text              */ \
  OPCODE(0xF6, StringFind,          "string-find",           "",   kNoSubs)             /* strings                        */ \
  OPCODE(0xF7, PopUnder,            "pop-under",             "",   kNoSubs)             /* stack                          */ \
  OPCODE(0xF8, GetResourceSize,     "get-resource-size",     "u",  kResourceSizeSubs)   /* resources                      */ \
  OPCODE(0xF9, CreateDirectory,     "create-directory",      "",   kNoSubs)             /* files                          */ \
  OPCODE(0xFA, SetDialogText,       "set-dialog-text",       "u",  kDialogTextSubs)     /* game dialogs                   */ \
  OPCODE(0xFB, PolygonCommand,      "polygon-command",       "u",  kPolygonSubs)        /* objects                        */ \
  OPCODE(0xFC, PolygonHit,          "polygon-hit",           "",   kNoSubs)             /* objects                        */ \
  OPCODE(0xFD, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xFE, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */ \
  OPCODE(0xFF, Illegal,             "",                      "",   kNoSubs)             /* unassigned                     */

struct OpcodeInfo {
  std::string_view mnemonic;  // empty: the value is unassigned
  std::string_view operands;
  std::span<const SubOpcode> subs;
};

#define ZORBO_OPCODE_INFO_ROW(value, handler, mnemonic, operands, subs) OpcodeInfo{mnemonic, operands, subs},
#define ZORBO_OPCODE_VALUE_ROW(value, handler, mnemonic, operands, subs) value,
inline constexpr OpcodeInfo kOpcodeRows[] = {ZORBO_OPCODES(ZORBO_OPCODE_INFO_ROW)};
inline constexpr int kOpcodeValues[] = {ZORBO_OPCODES(ZORBO_OPCODE_VALUE_ROW)};
#undef ZORBO_OPCODE_INFO_ROW
#undef ZORBO_OPCODE_VALUE_ROW
static_assert(std::size(kOpcodeRows) == 256, "one row per opcode value");

constexpr bool OpcodeRowsInOrder() {
  for (int i = 0; i < 256; ++i) {
    if (kOpcodeValues[i] != i) return false;
  }
  return true;
}
static_assert(OpcodeRowsInOrder(), "row n describes opcode n");

constexpr bool SubTablesSorted() {
  for (const OpcodeInfo& row : kOpcodeRows) {
    for (size_t i = 1; i < row.subs.size(); ++i) {
      if (row.subs[i - 1].value >= row.subs[i].value) return false;
    }
  }
  return true;
}
static_assert(SubTablesSorted(), "sub tables are sorted by value without repeats");

inline const OpcodeInfo& OpcodeAt(uint8_t opcode) { return kOpcodeRows[opcode]; }

// The sub-instruction of value under an opcode, or nullptr when the table does not name it.
inline const SubOpcode* FindSubOpcode(const OpcodeInfo& info, uint8_t value) {
  for (const SubOpcode& sub : info.subs) {
    if (sub.value == value) return &sub;
  }
  return nullptr;
}

}  // namespace zorbo
