// The five online-route files of the user-data folder ("OnlineRoute1" to
// "OnlineRoute5", or their "BK_" copies), whose paths the engine's data
// catalogue reads routes from.
#pragma once

#include <cstddef>
#include <cstdint>

// The name of online-route file `index` (1 to 5); "" for any other index.
const char* tmq_ud_rp_OnlineRouteName(int32_t index, int backup);
// Registers folder (its first folderLength bytes) + "\" + each name under
// catalogue entries 1 to 5; the last registration's result (-1 for a path
// that does not fit: it is not registered cut).
int32_t tmq_ud_rp_OpenOnlineRoutes(const char* folder, size_t folderLength, int backup);
