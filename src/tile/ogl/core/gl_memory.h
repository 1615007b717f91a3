// Work buffers of the GL side (read-back pixels, info logs): from the data
// engine's heap, or from the C heap while the data engine has none.
#pragma once

#include <cstddef>

void* tmq_gl_AllocWork(size_t bytes);
void tmq_gl_FreeWork(void* block);
