// The module's drawing passes over the user's data: history tracks as polyline
// runs broken at gaps, address-book places as symbols with their numbers, and the
// route module's markers. The stores are reached through the user-data seam and
// the route module through the module's neighbours.
#include <algorithm>
#include <string>

#include "platform/script.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_symbols.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"
#include "tile/style/style_lookup.h"
#include "util/byte_io.h"

namespace {

// Draws the user's own data over the map: tracks, route markers, notice and often-used symbols,
// and numbered places. The data comes through callbacks held in file-wide state, so they must be
// set before a pass has anything to show. Each pass checks its switch in the map state, filters by
// map rectangle, projects to the screen and then hands a symbol or polyline to the shared drawing
// calls. The passes return how many items were really drawn, and a missing callback or style makes
// an item or a whole pass drop out quietly.
TmqHcMapUserData g_userData{};
TmqHcMapTextDrawer g_textDrawer = nullptr;

constexpr uint32_t kMarkerClassBits = 8;
constexpr uint32_t kPlaceClassBits = 9;
// Sizes the digit buffers and goes together with the cap of 9999 on a drawn place number.
constexpr int32_t kPlaceNumberDigits = 4;

bool Day(const TmqHcMapState* s) { return (s->redraw & kRedrawDay) != 0; }
// The view kind is a two-bit field; values 2 and 3 both count as 3-D.
bool ThreeD(const TmqHcMapState* s) { return ((s->mode1 >> kMode1ViewKindShift) & 3u) >= 2; }

bool InMapRect(const int32_t r[4], int32_t x, int32_t y) {
  // The corners may come in either order and the edges belong to the rectangle, so {10, 0, 0, 5}
  // holds x from 0 to 10.
  return x >= std::min(r[0], r[2]) && x <= std::max(r[0], r[2]) && y >= std::min(r[1], r[3]) &&
         y <= std::max(r[1], r[3]);
}

// The map box of the GL scene's first view record (the first over-pass
// model of the last 3-D city frame, through the GL facade's slot 8): false
// without one.
constexpr int kGlApiGetInfoString = 8;
constexpr int32_t kViewRecords = 20, kViewRecordBytes = 36;
constexpr int64_t kRecordMinX = 12, kRecordMaxX = 16, kRecordMinY = 20, kRecordMaxY = 24;
bool GlSceneMapBox(const TmqHcMapState* s, int32_t box[4]) {
  using InfoFn = int (*)(uint8_t*, int32_t);
  const auto info = s->core != nullptr ? reinterpret_cast<InfoFn>(s->core->glApi.slot[kGlApiGetInfoString]) : nullptr;
  // The call is told it may fill 20 records, so the buffer has room for all 720 bytes although
  // only the first record is read.
  uint8_t records[kViewRecords * kViewRecordBytes];
  // The box is left unset here, so callers may read it only after a true answer.
  if (info == nullptr || info(records, kViewRecords) < 1) return false;
  const ByteSpan first{records, kViewRecordBytes};
  box[0] = first.i32(kRecordMinX), box[1] = first.i32(kRecordMinY);
  box[2] = first.i32(kRecordMaxX), box[3] = first.i32(kRecordMaxY);
  return true;
}

// Journals the route markers drawn when their counts change.
void JournalMarkers(int drawn, int underModel, bool threeD) {
  // No key is -1, so the first result is journalled even when both counts are 0.
  static int last = -1;
  // The view sits in bit 0, the covered count from bit 1 and the drawn count from bit 9: 3 drawn,
  // 1 covered in 3-D gives 1539.
  const int key = drawn << 9 | underModel << 1 | (threeD ? 1 : 0);
  // The key is remembered only when the journal is active, so counts reached while it was off are
  // still written once it is on.
  if (key == last || !plat::journal_active()) return;
  last = key;
  plat::journal_event("route_markers", "\"drawn\":" + std::to_string(drawn) +
                                           ",\"under_gl_model\":" + std::to_string(underModel) + ",\"view\":\"" +
                                           (threeD ? "3d" : "flat") + "\"");
}

// A symbol of the module's set as a drawing request (day or night form).
TmqHcMapDrawRequest SymbolRequest(const TmqHcMapState* s, int32_t symbol, uint8_t sizeClass) {
  TmqHcMapDrawRequest q{};
  q.value = symbol;
  q.kind = 0;
  q.form = Day(s) ? 0 : 1;
  q.subKind = sizeClass;
  return q;
}

int DrawTrack(const TmqHcMapTrackInfo& info, int32_t rule, const int32_t rect[4], int window) {
  // The point count is in the upper half of the flag word. Fewer than two points make no line.
  const int32_t count = static_cast<int32_t>(info.flags >> 16);
  if (count < 2 || count > kMaxTrackPoints || !info.points) return 0;
  uint32_t inner = 0, outer = 0;
  int32_t width = 0, half = 0;
  // A rule class missing from the style leaves the track undrawn.
  if (tmq_hc_map_GetStyleValues(rule, &inner, &outer, &width, &half) != 0) return 0;
  return tmq_hc_map_DrawMapPolylineRuns(rect, info.points, 2, count, inner, outer, width, half, window,
                                        kTrackGapMetres) == 0
             ? 1
             : 0;
}

// The size class of a place symbol: by the entry's number, or in 3-D by its row.
uint8_t PlaceSizeClass(const TmqHcMapState* s, int32_t number, int32_t row) {
  // With nearRow 400 and farRow 200, row 150 gives class 2, row 300 class 1 and row 500 class 0.
  // The far row is tested first because such a row would normally pass the near test too. A
  // threshold of 0 is off, and with both off the number decides.
  if (ThreeD(s) && (s->symbols.nearRow != 0 || s->symbols.farRow != 0)) {
    if (s->symbols.farRow != 0 && row < s->symbols.farRow) return 2;
    if (s->symbols.nearRow != 0 && row < s->symbols.nearRow) return 1;
    return 0;
  }
  // The class follows the digit count: 9 gives 0, 10 to 99 give 1, and 100 gives 2.
  return number < 10 ? 0 : number < 100 ? 1 : 2;
}

}  // namespace

void tmq_hc_map_SetUserData(const TmqHcMapUserData* userData) {
  // The table is copied, so the caller's struct need not outlive the call. Null puts back an empty
  // table, after which the track and place passes return 0.
  g_userData = userData ? *userData : TmqHcMapUserData{};
}
const TmqHcMapUserData& tmq_hc_map_UserData() { return g_userData; }
// With a null drawer, places keep their symbols but get no numbers.
void tmq_hc_map_SetTextDrawer(TmqHcMapTextDrawer drawer) { g_textDrawer = drawer; }

int tmq_hc_map_GetStyleValues(int32_t rule, uint32_t* inner, uint32_t* outer, int32_t* innerWidth,
                              int32_t* halfBorder) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  const TmqStyleTables* t = s && s->renderer ? s->renderer->style : nullptr;
  const TmqDrawRule* r = tmq_tile_FindFeatureRule(t, 0, static_cast<uint32_t>(rule), 0, kStyleKindLine);
  // The lookup answers the group's first rule for a class it lacks: that is no rule.
  if (!r || r->classValue != static_cast<uint32_t>(rule)) return -1;
  const TmqLineStyle* in = tmq_tile_GetLineStyle(t, kStyleKindLine, r->lineStyle);
  // A negative outline index means the line has no border.
  const TmqLineStyle* out = r->outlineStyle >= 0 ? tmq_tile_GetLineStyle(t, kStyleKindLine, r->outlineStyle) : nullptr;
  const int32_t inWidth = in ? in->width : 0, outWidth = out ? out->width : 0;
  if (inner) *inner = in ? tmq_tile_GetColour(in->colour, t) : 0;
  if (outer) *outer = out ? tmq_tile_GetColour(out->colour, t) : 0;
  if (innerWidth) *innerWidth = inWidth;
  // The border on each side is half the width difference, rounded up: outline 10 over inner 5
  // gives 3.
  if (halfBorder) *halfBorder = out ? (outWidth - inWidth + 1) / 2 : 0;
  return 0;
}

int tmq_hc_map_DrawHistoryTracks(TmqHcMapState* s, const int32_t rect[4], int window) {
  const TmqHcMapUserData& ud = g_userData;
  if (!s || !(s->redraw & kRedrawHistoryTracks) || !ud.trackInfo) return 0;
  int drawn = 0;
  // Without the callback the current index is -1, which no listed track matches.
  const int32_t current = ud.trackCurrentIndex ? ud.trackCurrentIndex() : -1;
  const int32_t count = ud.trackCount ? ud.trackCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    TmqHcMapTrackInfo info{};
    if (ud.trackInfo(i, &info) != 0) continue;
    // The current track is drawn even when it is not flagged as shown.
    if (i != current && !(info.flags & kTrackShown)) continue;
    drawn += DrawTrack(info, i == current ? kRuleTrackCurrent : kRuleTrackShown, rect, window);
  }
  TmqHcMapTrackInfo recording{};
  // Index -1 asks for the track being recorded. It is drawn last and so lies over the stored ones.
  if (ud.trackInfo(-1, &recording) == 0) drawn += DrawTrack(recording, kRuleTrackRecording, rect, window);
  return drawn;
}

int tmq_hc_map_DrawGuideMarkers(TmqHcMapState* s, const int32_t rect[4], int window) {
  if (!s || !s->renderer || !rect || !(s->control & kCtlRouteMarkers) || !s->neighbours.routeMarkers) return 0;
  TmqHcMapMarkerList list{};
  if (s->neighbours.routeMarkers(&list) != 0) return 0;
  const TmqRect16& screen = s->core->screenRect;
  // A negative count draws nothing, and the loop index stays below kMaxRouteMarkers.
  const int32_t count = std::clamp<int32_t>(list.count, 0, kMaxRouteMarkers);
  // In a 3-D view the GL scene's model stands over the markers in its box.
  int32_t sceneBox[4];
  // The box lookup runs only when the other conditions hold. The box is filled exactly when this
  // is true, and the loop reads it only then.
  const bool underScene = ThreeD(s) && !(s->control & kCtlMarkersInGlScene) && GlSceneMapBox(s, sceneBox);
  int drawn = 0, underModel = 0;
  for (int32_t i = 0; i < count; ++i) {
    if ((s->control & kCtlHideMarkers) && list.hidden[i]) continue;
    const int32_t x = list.points[i][0], y = list.points[i][1];
    if (!InMapRect(rect, x, y)) continue;
    if (underScene && InMapRect(sceneBox, x, y)) {
      // Covered markers are counted for the journal but not in the returned number.
      ++underModel;
      continue;
    }
    int32_t column = 0, row = 0;
    if (tmq_tile_MapToScreenInWindow(s->renderer, x, y, &column, &row, nullptr, window) != 0) continue;
    if (column < screen.left || column > screen.right || row < screen.top || row > screen.bottom) continue;
    // Kinds 1 and 2 pick marker symbols 0 and 1; any other kind falls to symbol 2.
    const int kind = list.kinds[i] == 1 ? 0 : list.kinds[i] == 2 ? 1 : 2;
    const TmqHcMapDrawRequest q = SymbolRequest(s, s->symbols.markers[kind], 0);
    int32_t drawnRect[4];
    if (tmq_hc_map_DrawItemRequest(s, kMarkerClassBits, column, row, -1, -2, 1.0f, &q, drawnRect, window) == 1) ++drawn;
  }
  JournalMarkers(drawn, underModel, ThreeD(s));
  return drawn;
}

int tmq_hc_map_DrawNoticeSymbol(int window, int32_t sx, int32_t sy, int which) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  // A symbol value of 0 means the set has none for this notice. The position is already in screen
  // pixels, so nothing is projected here.
  if (!s || !s->renderer || which < 0 || which >= kNoticeSymbols || s->symbols.notices[which] == 0) return 0;
  const TmqHcMapDrawRequest q = SymbolRequest(s, s->symbols.notices[which], 0);
  int32_t drawnRect[4];
  return tmq_hc_map_DrawItemRequest(s, kMarkerClassBits, sx, sy, -1, -2, 1.0f, &q, drawnRect, window) == 1 ? 1 : 0;
}

// Takes a map position, unlike the notice symbol, and leaves the caller's rectangle untouched when
// it returns before the draw request.
int tmq_hc_map_DrawOftenUsedIcon(int window, int32_t x, int32_t y, int32_t rect[4]) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || !s->renderer || !s->core || !rect || s->symbols.oftenUsed == 0) return 0;
  int32_t column = 0, row = 0;
  if (tmq_tile_MapToScreenInWindow(s->renderer, x, y, &column, &row, nullptr, window) != 0) return 0;
  const TmqRect16& screen = s->core->screenRect;
  if (column < screen.left || column > screen.right || row < screen.top || row > screen.bottom) return 0;
  const TmqHcMapDrawRequest q = SymbolRequest(s, s->symbols.oftenUsed, 0);
  return tmq_hc_map_DrawItemRequest(s, kMarkerClassBits, column, row, -1, -2, 1.0f, &q, rect, window) == 1 ? 1 : 0;
}

int tmq_hc_map_DrawFavouritePlaces(TmqHcMapState* s, int32_t dx, int32_t dy, int window) {
  const TmqHcMapUserData& ud = g_userData;
  // A two-bit mode: 0 turns the pass off, 1 and 3 force the common symbol, 2 allows an entry's own
  // symbol, and 3 also leaves out the numbers.
  const uint32_t mode = s ? (s->redraw >> kRedrawPlacesShift) & 3u : 0;
  if (!s || !s->renderer || mode == 0 || !ud.placeEntry) return 0;
  const TmqStyleTables* t = s->renderer->style;
  const TmqLabelRule* numberRule = tmq_tile_FindLabelRule(t, 0, kRulePlaceNumbers, 0, 1);
  // The lookup can answer a rule of another class. Dropping it costs only the numbers; the symbols
  // are still drawn.
  if (numberRule && numberRule->classValue != static_cast<uint32_t>(kRulePlaceNumbers)) numberRule = nullptr;
  int32_t fontPixels = 0;
  uint32_t numberColour = 0;
  if (numberRule) {
    const TmqTextStyle* text = tmq_tile_GetTextStyle(t, numberRule->textStyle);
    fontPixels = text ? tmq_tile_GetFontSize(t, text->size) : 0;
    numberColour = text ? tmq_tile_GetColour(text->colour, t) : 0;
  }
  const TmqRect16& screen = s->core->screenRect;
  // A sixteenth of the longer side, 50 pixels on an 800 by 480 screen, so a symbol anchored just
  // outside can still reach into view.
  const int32_t margin = std::max(screen.right - screen.left + 1, screen.bottom - screen.top + 1) / 16;
  // Called once before any item is reported, even if no place turns out to be visible.
  if (ud.beginMapItems) ud.beginMapItems();
  int drawn = 0;
  for (int32_t i = 0;; ++i) {
    TmqHcMapPlaceEntry entry{};
    // There is no count: the first nonzero answer ends the list.
    if (ud.placeEntry(i, &entry) != 0) break;
    if (!InMapRect(s->widenedRect, entry.x, entry.y)) continue;
    int32_t column = 0, row = 0;
    if (tmq_tile_MapToScreenInWindow(s->renderer, entry.x, entry.y, &column, &row, nullptr, window) != 0) continue;
    // The shift comes after projection, so both the screen test and the 3-D size class see the
    // moved position.
    column += dx;
    row += dy;
    if (column < screen.left - margin || column > screen.right + margin || row < screen.top - margin ||
        row > screen.bottom + margin)
      continue;
    // The number is the list position, not a count of drawn places, so skipped entries leave gaps
    // in the numbers on the map.
    const int32_t number = i + 1;
    int32_t rect[4] = {0, 0, 0, 0};
    const int32_t ownRange = s->symbols.placeLimit - s->symbols.placeFirst;
    // With placeFirst 100 and placeLimit 120, offsets 1 to 20 select symbols 101 to 120. An offset
    // of 0 or 21 falls back to the common symbol.
    if (mode != 1 && mode != 3 && entry.symbolOffset > 0 && entry.symbolOffset <= ownRange) {
      const TmqHcMapDrawRequest q =
          SymbolRequest(s, s->symbols.placeFirst + entry.symbolOffset, ThreeD(s) ? PlaceSizeClass(s, 0, row) : 0);
      if (tmq_hc_map_DrawItemRequest(s, kPlaceClassBits, column, row, -1, -1, 1.0f, &q, rect, window) != 1) continue;
    } else {
      auto filter =
          reinterpret_cast<int (*)(int32_t, const TmqHcMapPlaceEntry*)>(tmq_hc_map_HostSlot(s, kMapSlotPlaceFilter));
      // The host's filter is asked only for common symbols; a nonzero answer hides the entry.
      if (filter && filter(i, &entry) != 0) continue;
      const TmqHcMapDrawRequest q = SymbolRequest(s, s->symbols.placeBase, PlaceSizeClass(s, number, row));
      if (tmq_hc_map_DrawItemRequest(s, kPlaceClassBits, column, row, -1, mode == 3 ? -1 : -2, 1.0f, &q, rect,
                                     window) != 1)
        continue;
      if (mode != 3 && numberRule && g_textDrawer) {
        // The extra element stays zero and ends the string.
        char16_t digits[kPlaceNumberDigits + 1] = {};
        int32_t n = std::min(number, 9999), k = 0;
        char16_t reversed[kPlaceNumberDigits];
        // Digits come out lowest first: 120 is stored as 0, 2, 1 and turned round by the loop
        // below.
        do {
          reversed[k++] = static_cast<char16_t>(u'0' + n % 10);
          n /= 10;
        } while (n > 0 && k < kPlaceNumberDigits);
        for (int32_t j = 0; j < k; ++j) digits[j] = reversed[k - 1 - j];
        // The rectangle was passed to the symbol's draw request, so the number must follow that
        // call.
        g_textDrawer(digits, rect, fontPixels, numberColour, window);
      }
    }
    // Reports the entry's index and rectangle only after a successful draw; entries skipped above
    // never get here.
    if (ud.placeMapItem) ud.placeMapItem(i, rect);
    ++drawn;
  }
  return drawn;
}
