// The single-instance rule: one named lock file per program, held with flock in
// the runtime folder. The lock is released when the holder closes it or dies, so
// a crashed program never blocks the next start.
#pragma once

#include "platform/export.h"

namespace plat {

struct InstanceLock;

// Takes the lock named name (e.g. "Varnoth"); null when another process (or this
// one) holds it. Names may hold only letters, digits, '_', '-' and '.'; others
// are encoded.
PLAT_API InstanceLock* acquire_instance_lock(const char* name);
PLAT_API void release_instance_lock(InstanceLock* lock);
// True when some process holds the lock named name now.
PLAT_API bool instance_lock_held(const char* name);

}  // namespace plat
