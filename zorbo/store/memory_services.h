// The guarded allocator: every block of memory outside the resource heap, wrapped in guard words,
// counted against a budget, and checked on request against the writes made into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

// Clears the allocation table and the budget (start-up); reads "CheckMemoryAccess".
void PM_Init(Engine& engine);
// Null when all records are used or the system has no memory. Warns when the budget goes negative.
uint8_t* PM_alloc(Engine& engine, size_t size, std::string_view tag);
uint8_t* PM_calloc(Engine& engine, size_t count, size_t size, std::string_view tag);
// Reports an unknown address or a broken guard through PM_MessagePrintf; releases all the same.
void PM_free(Engine& engine, void* address);
bool PM_AllocationIntact(const MemoryState& memory, const void* address);
// Releases every block still held (shutdown).
void PM_FreeAll(MemoryState& memory);

// The check callers make before they fill or copy memory; module and line name the caller.
void PM_CheckAccess(Engine& engine, const void* address, int64_t length, const char* module, int line,
                    bool check_globs);

}  // namespace zorbo
