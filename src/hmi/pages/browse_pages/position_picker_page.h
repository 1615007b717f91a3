// The position picker B71: an address-book entry or an alert point under a
// fixed marker; the driver moves the map under it and confirms the centre as
// the new position, into the caller's edit buffer or straight into the store.
#pragma once

#include <cstdint>

#include "core/startup.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/page_hooks.h"
#include "poi/search_types.h"
#include "ui/model.h"

inline constexpr int TMQ_B71_PAGE_ENTRY = 17;

enum : int32_t { kB71SetAs = 0, kB71Return = 1, kB71Exit = 2 };

// Picker kinds: what is shown and where the confirmed centre goes.
enum : uint8_t {
  kPickAddressView = 9,    // an address-book entry, nothing stored
  kPickAddressEdit = 10,   // the entry edit buffer; the caller saves it
  kPickAddressStore = 11,  // the edit buffer, then the entry replaced and the book saved
  kPickCameraStore = 14,   // the camera edit buffer, then the camera replaced and the store saved
  kPickCameraEdit = 15,    // the camera edit buffer; the caller saves it
};

struct TmqPositionPickerPage {
  TmqBrowseSavedView saved;
};
TmqPositionPickerPage& tmq_hmi_B71_State();

TMQ_HMI_PAGE_HOOKS(B71);
TMQ_HMI_PAGE_DRAW_HOOKS(B71);
int tmq_hmi_B71_OnBrowseTap(const TmqPoint16* point);
int tmq_hmi_B71_OnDragStart(int kind);
int tmq_hmi_B71_OnDragEnd(int zero, int a, int b, int c);
// The point of the picker kind (zeros for another kind).
TmqPoiResult tmq_hmi_B71_GetPoint();
void tmq_hmi_JoinPositionPickerPage();
