// The scheme library's one export.
#include "core/startup.h"
#include "platform/export.h"
#include "scheme/scheme_id.h"

// The caller's parameter block; only its buffer address is read.
NAVI_EXPORT int GetSchemID(TmqSchemeIdArgs args) {
  auto* out = reinterpret_cast<char16_t*>(static_cast<uintptr_t>(args.buffer));
  return Colvex_ReadOrSelectScheme(out);
}
