// Script slots and their scheduling: starting scripts and object code nested, stopping, ending,
// yielding, freezing, delays, the cutscene and override stacks, the input and sentence scripts,
// room code, and the once-per-frame passes the engine frame calls.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zorbo {

struct Engine;

// Arguments: 16 values, or an empty span for none (locals 0 to 15 cleared).
using ScriptArguments = std::span<const int32_t>;

void StartScript(Engine& engine, int32_t number, bool freeze_resistant, bool recursive, ScriptArguments arguments = {});
void StartObjectCode(Engine& engine, int32_t object, int32_t verb, bool freeze_resistant, bool recursive,
                     ScriptArguments arguments = {});
void StartScriptWithArgs(Engine& engine, int32_t number, int32_t a1, int32_t a2, int32_t a3, int32_t a4);
void StartInputScript(Engine& engine, int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
void RunOwnerChangeScript(Engine& engine, int32_t object);
// A room's exit (10001) or entry (10002) code at offset in the room glob, run nested now.
void StartRoomCode(Engine& engine, int32_t number, int32_t code_offset);

void StopScript(Engine& engine, int32_t number);
void StopObjectCode(Engine& engine, int32_t object);
void EndCurrentScript(Engine& engine);
void YieldCurrentScript(Engine& engine);
void StopRoomCode(Engine& engine);

bool IsScriptInSlots(const Engine& engine, int32_t number);
bool IsScriptRunning(const Engine& engine, int32_t number);
bool IsRoomCodeRunning(const Engine& engine, int32_t number);

void FreezeScripts(Engine& engine, int32_t flag);
void UnfreezeAllScripts(Engine& engine);

// Once per frame, in this order: delays, (input), all scripts, the input event, the sentence.
void CountDownDelays(Engine& engine, int32_t jiffies);
void RunAllScripts(Engine& engine);
void RunInputEvent(Engine& engine);
void RunSentence(Engine& engine);

// Cutscenes and overrides.
void BeginCutscene(Engine& engine, ScriptArguments list);
void EndCutscene(Engine& engine);
void BeginOverride(Engine& engine);
void EndOverride(Engine& engine);
void AbortCutscenes(Engine& engine);
// The override key: resumes the slot at the top entry's override point. False when none is set.
bool TakeOverride(Engine& engine);

void QueueSentence(Engine& engine, int32_t verb, int32_t object_a, int32_t object_b);
void ClearSentenceStack(Engine& engine);

// The slot table as text, for the mixer dump.
std::string DumpScripts(const Engine& engine);

// The restart's share: slots, stacks, nesting, cutscenes and sentences cleared, the global arrays
// of the index file hooked up. Then the variables that describe the game.
void ResetScriptEngine(Engine& engine);
void SetGameVariables(Engine& engine);
// Restart step 3: the boot script, global script 1, with the boot parameter first; nothing when
// the game's directory lists no script 1.
void StartBootScript(Engine& engine, int32_t boot_parameter);
// The frame's script step: all scripts, then the input event, then the sentence.
void RunFrameScripts(Engine& engine);

}  // namespace zorbo
