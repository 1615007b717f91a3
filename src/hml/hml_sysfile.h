// The one place where the resource layer touches the operating system's files.
#pragma once

#include <cstdint>
#include <cstdio>

// Opens an engine path (backslashes, case-insensitive names) with a stdio mode.
FILE* tmq_hml_SysOpen(const char* path, const char* mode);
// Size of an open file in bytes, -1 when it cannot be measured; the position is kept.
int64_t tmq_hml_SysSize(FILE* f);
