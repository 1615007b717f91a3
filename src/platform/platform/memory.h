// Memory: heap blocks, reserve-and-commit virtual memory and shared mappings
// (named ones are shared between processes).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/export.h"
#include "platform/handle.h"

namespace plat {

// Heap. heap_alloc(0) returns a valid unique block. zero: cleared memory.
// heap_free(nullptr) is ignored. heap_realloc keeps the contents up to the smaller
// size; on failure the old block stays valid and the result is null.
PLAT_API void* heap_alloc(size_t size, bool zero = false);
PLAT_API void* heap_realloc(void* block, size_t size);
PLAT_API void heap_free(void* block);

// Virtual memory. Reservations are page-granular address ranges without access;
// committed pages are readable and writable and read as zero when first committed.
//
// virtual_reserve: reserves size bytes (rounded up to pages); null on failure.
// virtual_commit: makes [address, address + size) inside a reservation usable;
//   false when the range is not inside one reservation.
// virtual_decommit: drops the pages' contents and access again.
// virtual_release: releases the whole reservation that begins at base (the
//   address virtual_reserve/virtual_alloc returned); null is ignored (true);
//   false for an address that begins no reservation.
// virtual_alloc: reserve and commit in one step.
PLAT_API void* virtual_reserve(size_t size);
PLAT_API bool virtual_commit(void* address, size_t size);
PLAT_API bool virtual_decommit(void* address, size_t size);
PLAT_API bool virtual_release(void* base);
PLAT_API void* virtual_alloc(size_t size);
PLAT_API size_t page_size();

// Shared mappings. A named mapping (UTF-8 or UTF-16 name, e.g. "NaviMemDataMap")
// is one block of memory for every process of the user that creates or opens the
// same name. The first creator sets the size and the contents start zeroed; a
// later create returns the existing mapping with *already_existed = true and
// last_error() kErrorAlreadyExists (its size is the larger of the two: a mapping
// is grown, never shrunk). The mapping disappears when the last handle and view
// in every process is gone (also when processes die). name null or empty: an
// anonymous mapping (shared with nobody, but inherited over fork).
PLAT_API Handle create_shared_mapping(const char* name, size_t size, bool* already_existed = nullptr);
PLAT_API Handle create_shared_mapping(const char16_t* name, size_t size, bool* already_existed = nullptr);
// Opens an existing named mapping; null with kErrorFileNotFound when none exists.
PLAT_API Handle open_shared_mapping(const char* name);

// Size of the mapping in bytes (0 for a bad handle).
PLAT_API size_t shared_mapping_size(Handle mapping);

// Maps a read-write view of the whole mapping; the view stays valid after the
// handle is closed, until unmap_view. Null on failure.
PLAT_API void* map_view(Handle mapping);
PLAT_API bool unmap_view(void* view);

}  // namespace plat
