#include "platform/export.h"

namespace plat {
// Version of the platform layer's interface; bumped when a service changes meaning.
PLAT_API int interface_version() { return 1; }
}  // namespace plat
