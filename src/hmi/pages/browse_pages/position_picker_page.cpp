// The position picker B71: the point of the picker kind centred under the
// marker, the confirm that stores the map centre by the kind, and the map
// view saved at creation and restored in order on exit.
#include "hmi/pages/browse_pages/position_picker_page.h"

#include "hmi/map_panels/map_panels.h"
#include "hmi/pages/browse_pages/browse_common.h"
#include "hmi/pages/page_hooks.h"
#include "hmi/settings/settings_fields.h"
#include "ui/model.h"
#include "ui/pages.h"
#include "ui/shared.h"

using namespace browse;

namespace {

TmqPositionPickerPage g_b71{};
PanelCache g_panel{};

constexpr uint32_t kAddressMarker = 62970, kCameraMarker = 62960;
constexpr uint32_t kExitPicture = 40100, kExitPicture3d = 40110;
constexpr int32_t kViewKind3dHeadingUp = 2;

const shared_ui::BindEntry kWidgets[] = {
    {kB71Return, "btnReturn", shared_ui::kHandler},      {kB71Exit, "btnExit", shared_ui::kHandler},
    {kB71SetAs, "btnSetAs", shared_ui::kHandler},        {kLblCurRoad, "lblCurRoad1", shared_ui::kNoHandler},
    {kLblCurRoad1, "lblCurRoad", shared_ui::kNoHandler},
};

// Read afresh from the hand-over on each call: OnInit picks the point and marker by it and store()
// the destination. It therefore has to stay unchanged while the page is open.
uint8_t kind() { return handover().pickerKind; }

// Only position and name are carried over; the remaining fields of the record stay zero.
TmqPoiResult from_edit(const TmqBrowseEditPoint& e) {
  TmqPoiResult r{};
  r.x = e.x;
  r.y = e.y;
  copy_name(r.name, e.name, kNameUnits);
  return r;
}

void install_b71_hooks() {
  install_hooks(tmq_hmi_B71_OnBrowseTap, nullptr, tmq_hmi_B71_OnDragEnd, tmq_hmi_B71_OnDragStart);
}

// The confirmed centre by the picker kind.
void store(const int32_t* at) {
  TmqBrowseServices& s = services();
  TmqBrowseHandover& h = handover();
  switch (kind()) {
    case kPickAddressEdit:
    case kPickAddressStore:
      // Both address kinds write the edit buffer first, changing the position and leaving the
      // name. Kind 10 ends there; kind 11 goes on to replace entry addressEditIndex and, when that
      // returns 0, saves the book. If the replacement fails, the buffer still holds the new
      // position.
      h.addressEdit.x = at[0];
      h.addressEdit.y = at[1];
      // The book is saved only when the entry was really replaced.
      if (kind() == kPickAddressStore && s.replaceAddressEntry != nullptr &&
          s.replaceAddressEntry(h.addressEditIndex, h.addressEdit) == 0 && s.saveAddressBook != nullptr)
        s.saveAddressBook();
      break;
    case kPickCameraStore:
    case kPickCameraEdit:
      // The same scheme for cameras: kind 15 changes the buffer only, kind 14 also replaces camera
      // cameraIndex and then saves the store.
      h.cameraEdit.x = at[0];
      h.cameraEdit.y = at[1];
      if (kind() == kPickCameraStore && s.replaceCamera != nullptr &&
          s.replaceCamera(h.cameraIndex, h.cameraEdit) == 0 && s.saveCameras != nullptr)
        s.saveCameras();
      break;
    default:  // the entry is only viewed
      break;
  }
}

}  // namespace

TmqPositionPickerPage& tmq_hmi_B71_State() { return g_b71; }

const char* tmq_hmi_B71_GetLayoutName() { return "B71.lay"; }

TmqPoiResult tmq_hmi_B71_GetPoint() {
  TmqPoiResult r{};
  const TmqBrowseHandover& h = handover();
  switch (kind()) {
    case kPickAddressView:
      // A failed read may have left part of an entry behind, so the record is emptied again.
      // OnInit then sees zeros and falls back to the current map centre.
      if (services().addressEntry == nullptr || services().addressEntry(h.addressIndex, &r) != 0) r = TmqPoiResult{};
      r.name[kNameUnits - 1] = 0;
      break;
    case kPickAddressEdit:
    case kPickAddressStore:
      // The buffer is shown rather than the stored entry, so a position picked earlier but not yet
      // saved is the one that appears.
      r = from_edit(h.addressEdit);
      break;
    case kPickCameraStore:
    case kPickCameraEdit:
      r = from_edit(h.cameraEdit);
      break;
    default:
      break;
  }
  return r;
}

void tmq_hmi_B71_OnInit(TmqUiHandle page) {
  TmqBrowseServices& s = services();
  invalidate(g_panel, true);
  // The view has to be saved before setCentre below moves the map, or OnExit would return to the
  // picked point instead of the caller's view.
  save_view(g_b71.saved);
  tmq_ui_ClearLayerCache();
  shared_ui::BindLayer(kLayerToolbarUnder, page, "ToolbarUnder", false);
  shared_ui::BindLayer(kLayerRightToolbar, page, "RightToolbar", true);
  tmq_ui_ClearWidgetCache();
  tmq_ui_BindMapOverlay(page, tmq_hmi_B71_OnCommand);
  shared_ui::BindAll(page, tmq_hmi_B71_OnCommand, kWidgets);
  tmq_ui_RefreshZoomWidgets();
  tmq_hmi_BindGuidanceDrawCallbacks();
  const TmqPoiResult point = tmq_hmi_B71_GetPoint();
  int32_t at[2] = {point.x, point.y};
  // The fallback needs both coordinates below 1: (0, 0) takes the current browse centre, while (0,
  // 500) still counts as a point and is centred on.
  if (point.x < 1 && point.y < 1) centre(kBrowseCentreBrowse, at);
  if (s.setCentre != nullptr) s.setCentre(kBrowseCentreBrowse, at);
  install_b71_hooks();
  show_point_tip(point);
  // The marker is addressed by its name, with id 0. A view-only pick (kind 9) matches neither
  // branch, so its picture is not changed here.
  if (kind() == kPickAddressEdit || kind() == kPickAddressStore) {
    tmq_ui_SetWidgetEnabled(kBtnZCode, nullptr, 0);
    tmq_ui_SetButtonImages(0, "imgAddRoadCamera", kAddressMarker);
  } else if (kind() == kPickCameraStore || kind() == kPickCameraEdit) {
    tmq_ui_SetButtonImages(0, "imgAddRoadCamera", kCameraMarker);
  }
  // The callers are the address-book and alert-point pages: the code and
  // camera buttons of the overlay stay off while one lies below.
  tmq_ui_SetWidgetEnabled(kBtnZCode, nullptr, 0);
  tmq_ui_SetWidgetEnabled(kBtnAddRoadCamera, nullptr, 0);
  if (shared_ui::KeyFocus()) focus("btnSetAs");
}

// Saves and centres nothing, so the map stays where the driver has moved it and the view saved by
// OnInit remains the one to restore.
void tmq_hmi_B71_OnActivate(TmqUiHandle page) {
  invalidate(g_panel, false);
  if (services().setBrowseMode != nullptr) services().setBrowseMode(1);
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
  tmq_ui_RefreshZoomWidgets();
  install_b71_hooks();
}

int32_t tmq_hmi_B71_OnCommand(TmqUiHandle widget) {
  int32_t id = 0;
  if (const int32_t taken = take_command(widget, &id); taken != 1) return taken;
  TmqBrowseServices& s = services();
  if (return_or_exit(id, kB71Return, kB71Exit)) return 0;
  switch (id) {
    case kB71SetAs: {
      int32_t at[2];
      // The centre must be read and stored before goBack, because OnExit puts the saved view back
      // and the picked position would be gone. For kind 9 store() writes nothing, so the button
      // merely leaves the page.
      centre(kBrowseCentreBrowse, at);
      store(at);
      if (s.goBack != nullptr) s.goBack();
      break;
    }
    default:
      break;
  }
  return 0;
}

int32_t tmq_hmi_B71_OnInput(TmqUiHandle, const TmqUiEvent*) { return 0; }

int tmq_hmi_B71_OnBrowseTap(const TmqPoint16*) {
  if (shared_ui::KeyFocus()) focus("btnSetAs");
  if (services().flushMouse != nullptr) services().flushMouse();
  return 0;
}

// Clears the view around the marker while the map moves. The flag makes OnBeforeDraw keep both
// toolbars hidden on every redraw until OnDragEnd resets it.
int tmq_hmi_B71_OnDragStart(int) {
  tmq_ui_SetMapDisplayFlag(0);
  show("btnSetAs", false);
  show("imgAddRoadCamera", false);
  show_layer("Browse", false);
  show_layer("Browse1", false);
  shared_ui::ShowLayerId(kLayerRightToolbar, false);
  handover().mapDragging = 1;
  return 0;
}

int tmq_hmi_B71_OnDragEnd(int, int, int, int) {
  tmq_ui_SetMapDisplayFlag(1);
  show("btnSetAs", true);
  show("imgAddRoadCamera", true);
  shared_ui::ShowLayerId(kLayerRightToolbar, true);
  handover().mapDragging = 0;
  return 0;
}

int32_t tmq_hmi_B71_OnBeforeDraw(TmqUiHandle page) {
  const TmqMapPointInfo info = browse_point_info();
  const TmqBrowseHandover& h = handover();
  const bool drag = h.mapDragging != 0;
  // The lower toolbar also gives way to the idle state, the right one only to dragging: with
  // idleHidden at 1 and no drag, the right toolbar alone is shown.
  shared_ui::ShowLayerId(kLayerToolbarUnder, h.idleHidden == 0 && !drag);
  shared_ui::ShowLayerId(kLayerRightToolbar, !drag);
  tmq_ui_RefreshBottomBar();
  if (tmq_ui_IsTimedDayNightMode()) {
    // The picture is chosen again on each draw, so it follows a change of view kind while the page
    // is open: kind 2 gives 40110, any other kind or a missing service 40100.
    const bool view3d = services().viewKind != nullptr && services().viewKind() == kViewKind3dHeadingUp;
    tmq_ui_SetButtonImages(kB71Exit, nullptr, view3d ? kExitPicture3d : kExitPicture);
  }
  refresh_panel(page, g_panel, info);
  return 0;
}

void tmq_hmi_B71_OnAfterDraw(TmqUiHandle) {
  if (services().refreshClock != nullptr) services().refreshClock();
}

// The counterpart of save_view in OnInit. A position confirmed by store() is not affected, since
// it already lies in the buffer or the store.
void tmq_hmi_B71_OnExit(TmqUiHandle) {
  restore_view(g_b71.saved);
  tmq_ui_ClearHostCallbacks();
}

void tmq_hmi_JoinPositionPickerPage() { TMQ_HMI_JOIN_PAGE(B71, TMQ_B71_PAGE_ENTRY); }
