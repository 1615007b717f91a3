// The gesture page A0: the immediate step speaks the confirmation (and
// changes the volume at once), the first draw puts the gesture's picture over
// the frozen map, and timer 4 carries out the command a second later.
#include "hmi/pages/map_pages/gesture_page.h"

#include <algorithm>

#include "core/shell.h"
#include "hmi/commands/page_access.h"
#include "hmi/pages/map_pages/page_common.h"
#include "hmi/pages/map_screen.h"
#include "ui/pages.h"
#include "ui/shared.h"

namespace {

using map_pages::ask;
using map_pages::call;
using map_pages::S;

// Reset at each opening; the gesture kind is not kept here but read from the map screen's page.
TmqGesturePage g_page{};

constexpr uintptr_t kTimerCommand = 4;
constexpr uint32_t kCommandDelayMs = 1000;
constexpr int32_t kMainWindow = -1023, kSpareWindow = -1022;
constexpr uint32_t kVolumeControl = 2012008, kVolumeKnob = 42730;
constexpr int32_t kTextBusyReturnTrip = 63;

// Texts and pictures by kind; kind 0 and any unknown kind use the last row.
struct GestureRow {
  int32_t text, textUnset;    // spoken texts (the second when the place or the trip is missing)
  // The mirror flag swaps volume up with office and volume down with home; the other rows hold the
  // same base twice.
  int32_t picture, mirrored;  // picture bases with the mirror flag off and on
};
// Indexed directly by gesture kind, so the rows must stay in the order of the kGesture values.
constexpr GestureRow kRows[] = {
    {14, 14, 41120, 41120},  // none
    {4, 4, 41050, 41090},   {5, 5, 41060, 41100},   {6, 6, 41070, 41070},   {7, 7, 41080, 41080},
    {8, 9, 41100, 41060},   {10, 11, 41090, 41050}, {12, 13, 41110, 41110},
};
// Row 0 serves kind 0, negative kinds and kinds past the table's end.
const GestureRow& row(int32_t kind) {
  return kind > 0 && kind < static_cast<int32_t>(std::size(kRows)) ? kRows[kind] : kRows[0];
}

int32_t kind() { return tmq_hmi_MapScreenPage().gestureKind; }
int32_t volume_min() { return shared_ui::ConfigU16(shared_cfg::kVolumeLow); }
int32_t volume_max() { return shared_ui::ConfigU16(shared_cfg::kVolumeHigh); }

// Stored as 16 bits in two neighbouring settings, low byte first: 300 becomes 44 and 1.
void store_volume(int32_t v) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  shared_ui::SetSetting(shared_set::kVolume, static_cast<uint8_t>(u & 0xFF));
  shared_ui::SetSetting(shared_set::kVolume + 1, static_cast<uint8_t>(u >> 8));
}

// The route's start and destination both have positive coordinates.
bool ends_set() {
  // Starting from zero makes the ends count as unset unless the service fills them in.
  int32_t start[2] = {}, destination[2] = {};
  call(S().routeEnds, start, destination);
  return start[0] > 0 && start[1] > 0 && destination[0] > 0 && destination[1] > 0;
}

// The text of the gesture, or 0 when it only clicks (already at the end).
int32_t choose_text(int32_t k) {
  const GestureRow& r = row(k);
  switch (k) {
    case kGestureVolumeUp:
      return ask(S().volume) >= volume_max() ? 0 : r.text;
    case kGestureVolumeDown:
      return volume_min() >= ask(S().volume) ? 0 : r.text;
    case kGestureZoomIn:
      // Level 0 is the end for zooming in, lastScaleLevel the end for zooming out.
      return ask(S().scaleLevel) == 0 ? 0 : r.text;
    case kGestureZoomOut:
      return ask(S().scaleLevel) == ask(S().lastScaleLevel) ? 0 : r.text;
    case kGestureHome:
    case kGestureOffice:
      return ask(S().placeSet, k == kGestureHome ? 0 : 1) ? r.text : r.textUnset;
    case kGestureReturnTrip:
      // A route kind other than 0 is enough for the normal text, even when the ends are not set;
      // the command step tests the ends again.
      return ask(S().routeKind) != 0 || ends_set() ? r.text : r.textUnset;
    default:
      return r.text;
  }
}

void change_volume(bool up) {
  // Read before unmuting, so the step starts from the volume found on entry.
  const int32_t current = ask(S().volume);
  if (shared_ui::Setting(shared_set::kMute) == 1) {
    call(S().unmute);
    shared_ui::SetSetting(shared_set::kMute, 0);
    tmq_ui_UpdateModeButtonImages();
    tmq_ui_SetButtonImages(kVolumeControl, nullptr, kVolumeKnob);
  }
  const int32_t next = tmq_hmi_A0_NextVolume(current, volume_min(), volume_max(), up);
  call(S().setVolume, next);
  store_volume(next);
  shared_ui::MarkSettings();
}

void immediate_step() {
  const int32_t k = kind();
  // A hook that returns 0 replaces this step: no text, no click and no volume change, while the
  // timer's command still follows.
  if (S().gestureHook != nullptr && S().gestureHook(k) == 0) return;
  // Chosen before the volume changes. The gesture that reaches the maximum therefore still gets
  // its text, and the next one just clicks.
  const int32_t text = choose_text(k);
  g_page.textNumber = text;
  if (text == 0) {
    call(S().click);
    return;
  }
  g_page.handled = 1;
  if (k == kGestureVolumeUp || k == kGestureVolumeDown) change_volume(k == kGestureVolumeUp);
  call(S().speak, text);
}

// Must follow the zoom command, since it reads the level now in force; 2-D and 3-D levels are kept
// in separate settings.
void store_zoom() {
  const auto level = static_cast<uint8_t>(ask(S().scaleLevel));
  shared_ui::SetSetting(ask(S().viewKind) == 2 ? shared_set::kZoom3d : shared_set::kZoom2d, level);
  shared_ui::MarkSettings();
}

void draw_picture() {
  const int32_t k = kind();
  if (S().gesturePictureHook != nullptr && S().gesturePictureHook(k) == 0) return;
  const bool day = ask(S().isDay) == 1;
  const int32_t picture = tmq_hmi_A0_Picture(k, tmq_hmi_MapPagesConfig().mirrorGestures != 0, day);
  int32_t w = 0, h = 0;
  if (S().pictureSize == nullptr || S().drawPicture == nullptr || S().pictureSize(picture, &w, &h) != 0) return;
  const int32_t x = shared_ui::ConfigU16(hmi_cfg::kScreenWidth) / 2 - w / 2,
                y = shared_ui::ConfigU16(hmi_cfg::kScreenHeight) / 2 - h / 2;
  // The clip's right and bottom edges are inclusive: a picture 200 wide on a screen 800 wide spans
  // 300 to 499.
  const int32_t clip[4] = {x, y, x + w - 1, y + h - 1};
  S().drawPicture(picture, x, y, clip);
}

}  // namespace

TmqGesturePage& tmq_hmi_GesturePage() { return g_page; }

int32_t tmq_hmi_A0_NextVolume(int32_t current, int32_t minimum, int32_t maximum, bool up) {
  // With an empty or reversed range there is no step. The bounds are put in order first because
  // std::clamp needs the lower one first.
  if (maximum <= minimum) return std::clamp(current, std::min(minimum, maximum), std::max(minimum, maximum));
  // A range under ten still moves by one.
  const int32_t step = std::max(1, (maximum - minimum) / 10);
  if (up) {
    int32_t next = current + step;
    if (next > maximum) next = maximum;
    // The division drops a remainder that ten steps cannot cover. For 0 to 35 the step is 3, so
    // going up from 27 gives 30, which is raised to 35.
    if (next == minimum + 10 * step) next = maximum;
    return next;
  }
  int32_t next = current - step;
  if (next < minimum) next = minimum;
  if (next == minimum + maximum - 10 * step) next = minimum;
  return next;
}

int32_t tmq_hmi_A0_Picture(int32_t kind, bool mirrored, bool day) {
  const GestureRow& r = row(kind);
  // Volume up, mirrored, at night: 41090 * 100 + 10 = 4109010.
  return (mirrored ? r.mirrored : r.picture) * 100 + (day ? 0 : 10);
}

const char* tmq_hmi_A0_GetLayoutName() { return "A0.lay"; }

void tmq_hmi_A0_OnInit(TmqUiHandle page) {
  // The reset has to come before immediate_step, which writes its results into the same state.
  g_page = TmqGesturePage{};
  g_page.firstDraw = 1;
  tmq_ui_CopyWidgetArea(page, kMainWindow, kSpareWindow);
  // Started ahead of the immediate step, so the command runs even when that step returns early.
  shared_ui::StartTimer(kTimerCommand, kCommandDelayMs, tmq_hmi_A0_OnCommandTimer);
  immediate_step();
}

void tmq_hmi_A0_OnActivate(TmqUiHandle page) {
  tmq_ui_CacheLayers(page);
  tmq_ui_CacheWidgets(page);
}

int32_t tmq_hmi_A0_OnBeforeDraw(TmqUiHandle page) {
  tmq_ui_RestoreWidgetArea(page);
  if (g_page.firstDraw == 1) {
    // Cleared before drawing, so a picture that could not be drawn is not tried again at the next
    // draw.
    g_page.firstDraw = 0;
    draw_picture();
  }
  return 0;
}

// A page closed before the second is over must not carry out its command later.
void tmq_hmi_A0_OnExit(TmqUiHandle) { shared_ui::KillTimer(kTimerCommand); }

void tmq_hmi_A0_OnCommandTimer() {
  // Stopped first so that the command runs once per opening.
  shared_ui::KillTimer(kTimerCommand);
  switch (kind()) {
    case kGestureZoomIn:
    case kGestureZoomOut:
      call(kind() == kGestureZoomIn ? S().zoomIn : S().zoomOut);
      store_zoom();
      tmq_hmi_GoBack();
      break;
    case kGestureHome:
      call(S().goHome);
      break;
    case kGestureOffice:
      call(S().goOffice);
      break;
    case kGestureReturnTrip:
      // Without both ends there is nothing to plan, so the page just closes.
      if (!ends_set()) {
        tmq_hmi_GoBack();
        break;
      }
      shared_ui::RedrawTop(1);
      call(S().showBusyText, kTextBusyReturnTrip);
      // The page goes back before planning starts, with the busy text already put up.
      tmq_hmi_GoBack();
      call(S().planReturnTrip);
      break;
    default:
      // Volume gestures end here too: their change was made in the immediate step, leaving the
      // page to close.
      tmq_hmi_GoBack();
      break;
  }
  // The configured pause falls between the command and the last redraw; zero or less skips it.
  const int32_t delay = tmq_hmi_MapPagesConfig().gestureDelayMs;
  if (delay > 0) call(S().sleepMs, delay);
  shared_ui::RedrawTop(1);
}
