// Actions of the external commands joined to the running program: a user
// camera added at the vehicle's position (type 25), the nearby search that
// page "B4" runs for a category or a text (types 44-52, 86, 124, 125), and the
// one-key service's way out of the help layer.
#include "hmi/commands/command_slots.h"

#include <cstring>

#include "hmi/commands/dispatcher.h"
#include "hmi/pages/browse_pages/browse_services.h"
#include "hmi/pages/nearby_pages/nearby_pages.h"
#include "hmi/pages/system_pages/system_pages.h"
#include "hmi/services/one_key.h"
#include "hmi/services/empty_slot.h"
#include "ui/shared.h"
#include "userdata/camera.h"
#include "util/textconv.h"

namespace {

// A new camera: kind 1 and the default warning distance; named by the point
// the page on top shows when that is the vehicle's position, else by the
// place there. Done (1) when the store took it; 0 when one is there already
// or the store is full.
int add_camera() {
  TmqSharedServices* s = tmq_ui_SharedServices();
  if (s->mapCentre == nullptr || s->cameraFindNear == nullptr || s->cameraAdd == nullptr) return 0;
  TmqSharedPoint at{};
  if (s->mapCentre(&at) != 0) return 0;
  if (s->cameraFindNear(&at) >= 0) return 0;
  TmqUserCamera camera{};
  camera.kind = 1;
  camera.x = at.x;
  camera.y = at.y;
  camera.flags = kUserCameraDefaultDistance & kUserCameraDistanceMask;
  char16_t name[kUserCameraNameUnits] = {};
  TmqSharedPoint shown{};
  char page[33] = {};
  tmq_hmi_GetCurrentPageName(page, 32);
  const bool named = s->pagePoint != nullptr && s->pagePoint(page, &shown, name) == 1 && shown.x == at.x &&
                     shown.y == at.y;
  if (!named) {
    std::memset(name, 0, sizeof name);
    if (s->poiNameAt != nullptr) s->poiNameAt(&at, name, kUserCameraNameUnits - 1);
  }
  name[kUserCameraNameUnits - 1] = 0;
  std::memcpy(camera.name, name, sizeof camera.name);
  if (s->cameraAdd(&camera) != 0) return 0;
  if (s->speakHmiText != nullptr) s->speakHmiText(3, 7);
  if (s->cameraWrite != nullptr) s->cameraWrite();
  return 1;
}

// The request for page "B4": by category (code) or by the sender's text
// (GBK), with the range the sender chose. The dispatcher opens the page.
int open_nearby(int32_t code, const char* text, int range) {
  TmqBrowseHandover& h = tmq_hmi_BrowseHandover();
  std::memset(h.nearbyKeyword, 0, sizeof h.nearbyKeyword);
  h.nearbyCode = text == nullptr ? code : 0;
  h.nearbyRequest = text == nullptr ? 1 : 0;
  if (text != nullptr) {
    constexpr int32_t kUnits = static_cast<int32_t>(sizeof h.nearbyKeyword / sizeof h.nearbyKeyword[0]);
    char16_t wide[64] = {};
    char gbk[64] = {};
    std::strncpy(gbk, text, sizeof gbk - 1);
    tmq_port_GbkToWcs(gbk, wide, 64);
    for (int32_t i = 0; i + 1 < kUnits && wide[i] != 0; ++i) h.nearbyKeyword[i] = wide[i];
  }
  tmq_hmi_SetNearbyRange(range);
  return 1;
}

// A request that arrives over the help layer first puts the display resource
// set of the settings back and ends the help layer.
void leave_help() {
  TmqSysPagesState& st = tmq_hmi_SysPagesState();
  const TmqSysPagesServices& sv = tmq_hmi_SysPagesServices();
  if (sv.pullRecords != nullptr) sv.pullRecords();
  if (sv.switchResourceSet != nullptr) sv.switchResourceSet(static_cast<int32_t>(st.resourceSet));
  st.helpLayer = 0;
}

using hmi_slots::FillEmpty;

}  // namespace

void tmq_hmi_FillCommandSlots() {
  TmqHmiCommandServices& c = tmq_hmi_CommandServices();
  FillEmpty(c.addCamera, add_camera);
  FillEmpty(c.openNearby, open_nearby);
  FillEmpty(tmq_hmi_OneKeyServices().leaveHelp, leave_help);
}
