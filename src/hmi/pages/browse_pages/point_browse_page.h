// The point browse page B5: one point another page handed over (an
// address-book entry, an alert point, a history track, a thematic point or
// the map itself) on the map, with the actions of the browse pages and the
// quick-mark buttons; the whole map view is put back when it is left.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/page_hooks.h"
#include "poi/search_types.h"
#include "ui/model.h"

inline constexpr int TMQ_B5_PAGE_ENTRY = 14;

enum : int32_t {
  kB5Started = 0,
  kB5AddrBook = 1,
  kB5Started1 = 2,
  kB5AddrBook1 = 3,
  kB5Passed = 4,
  kB5More = 5,
  kB5SetAs = 6,
  kB5SetAs1 = 7,
  kB5SetAs2 = 8,
  kB5Return = 9,
  kB5Exit = 10,
  kB5NearBy = 11,
};

// Point sources of the hand-over.
enum : uint8_t { kB5SourceAddressBook = 9, kB5SourceAlert = 13, kB5SourceMap = 17, kB5SourceTrack = 19 };
inline constexpr int32_t kB5SearchKindThematic = 21;

struct TmqPointBrowsePage {
  TmqBrowseSavedView saved;
};
TmqPointBrowsePage& tmq_hmi_B5_State();

TMQ_HMI_PAGE_HOOKS(B5);
TMQ_HMI_PAGE_DRAW_HOOKS(B5);
TMQ_HMI_MAP_GESTURE_HOOKS(B5);
// The page's point by its source (an empty record for none).
TmqPoiResult tmq_hmi_B5_GetPoint();
// Centres on the track's first point and fits the whole track into view.
void tmq_hmi_B5_FitTrack();
void tmq_hmi_JoinPointBrowsePage();
