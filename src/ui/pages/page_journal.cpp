// The page manager's part of a scripted run: the journal lines of pages and
// touches, and the probes of the page on top.
#include "ui/pages/page_journal.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/script.h"
#include "ui/controls/control_classes.h"
#include "ui/draw/gfx.h"
#include "ui/model/ui_model.h"
#include "ui/model/ui_services.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "ui/pages/page_support.h"
#include "util/textconv.h"

namespace {

constexpr size_t kNameSize = sizeof(TmqUiItem::name);

// The control the last journaled touch found, so that moves are journaled
// only when they reach another control (the UI thread's own state).
TmqUiHandle g_lastTouchPage = nullptr;
std::string g_lastTouchControl;

std::string name_utf8(TmqUiHandle item) {
  char out[kNameSize * 3 + 1];
  tmq_ui_PageNameUtf8(item, out, sizeof out);
  return out;
}

const char* phase_name(uint16_t state) {
  switch (state) {
    case TMQ_UI_TOUCH_PRESS:
      return "press";
    case TMQ_UI_TOUCH_MOVE:
      return "move";
    case TMQ_UI_TOUCH_RELEASE:
      return "release";
    default:
      return nullptr;
  }
}

// A page by its layout name: pages opened by their layout file are named
// after it ("W.lay"), others by the name alone ("D04"); both are "W", "D04".
std::string page_name_utf8(TmqUiHandle page) {
  std::string name = name_utf8(page);
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".lay") == 0) name.resize(name.size() - 4);
  return name;
}

std::string probe_top_page() { return page_name_utf8(tmq_ui_TopPage()); }

bool probe_control_rect(const char* name, plat::RECT* out) {
  int32_t r[4];
  if (out == nullptr || !tmq_ui_ControlScreenRect(tmq_ui_TopPage(), name, r)) return false;
  *out = plat::RECT{r[0], r[1], r[2], r[3]};
  return true;
}

// Control types that draw nothing of their own: layers (14) hold the others,
// a blank area (21) leaves its place to the map view.
constexpr int32_t kTypeLayer = 14;
constexpr int32_t kTypeBlankArea = 21;

// Each control of the page on top, in layer order, with its page and its
// type; false without a page.
template <class Visit>
bool for_each_control(Visit visit) {
  TmqUiHandle page = tmq_ui_TopPage();
  if (page == nullptr) return false;
  TmqPageOps* ops = tmq_ui_PageOps(page);
  const uint32_t count = ops->GetWidgetCount(page);
  for (uint32_t i = 0; i < count; ++i) {
    TmqUiHandle w = ops->GetWidgetByIndex(page, i);
    if (w != nullptr) visit(page, w, tmq_ui_TypeOf(w) & static_cast<int32_t>(TMQ_UI_TYPE_ID_MASK));
  }
  return true;
}

// The visible controls of the page on top with their screen rectangles, in
// layer order; controls that draw nothing of their own are left out.
bool probe_controls(std::vector<std::pair<std::string, plat::RECT>>* out) {
  return out != nullptr && for_each_control([&](TmqUiHandle page, TmqUiHandle w, int32_t type) {
           if (type == kTypeLayer || type == kTypeBlankArea) return;
           const std::string name = name_utf8(w);
           int32_t r[4];
           if (name.empty() || !tmq_ui_ControlScreenRect(page, name.c_str(), r)) return;
           // A control that another of the same name shadows is found by its name once.
           if (tmq_ui_FindWidgetByName(page, name.c_str()) != w) return;
           out->emplace_back(name, plat::RECT{r[0], r[1], r[2], r[3]});
         });
}

// True when a shown blank area or custom area of the page is a map view of
// its own: the map pages' hooks draw some of their controls (the clock, the
// satellites) with the map, and the map module draws a page's small map, so
// the map alone is no picture of the page without its controls.
bool has_own_map(TmqUiHandle page) {
  TmqPageOps* ops = tmq_ui_PageOps(page);
  for (uint32_t i = 0, n = ops->GetWidgetCount(page); i < n; ++i) {
    TmqUiHandle w = ops->GetWidgetByIndex(page, i);
    const int32_t type = w != nullptr ? tmq_ui_TypeOf(w) & static_cast<int32_t>(TMQ_UI_TYPE_ID_MASK) : -1;
    if (type != kTypeBlankArea && type != TMQ_CTL_CUSTOM_AREA) continue;
    bool visible = true;
    for (TmqUiHandle at = w; at != nullptr && visible; at = tmq_ui_Ops(at)->GetParent(at))
      visible = tmq_ui_Ops(at)->IsVisible(at) != 0;
    if (visible) return true;
  }
  return false;
}

// The screen without the controls of the page on top, for a page that covers
// the screen and has no map view of its own (what its controls do not draw
// over is the map left in the main window): the map drawn afresh over the
// whole main window and presented. False for other pages (nothing is drawn).
// Not bare: the page on top drawn again whole.
bool probe_bare_frame(bool bare) {
  TmqUiHandle top = tmq_ui_TopPage();
  TmqPageData* d = top != nullptr ? tmq_ui_Page(top) : nullptr;
  if (d == nullptr || d->manager == nullptr) return false;
  TmqPageManager* m = d->manager;
  if (!bare) {
    tmq_ui_Redraw(m, 1, 1);
    return true;
  }
  if (has_own_map(top) || !tmq_ui_PageCoversScreen(top)) return false;
  // Cleared first: a map that draws nothing leaves no stale frame behind.
  constexpr int16_t kWhole = 0x7FFF;
  const TmqRect16 all{0, 0, kWhole, kWhole};
  tmq_ui_ClearRect(0, &all, TMQ_UI_MAIN_WINDOW);
  tmq_ui_SetAreaClip(nullptr);
  const TmqUiViewServices* view = tmq_ui_Services()->view;
  if (view != nullptr && view->draw != nullptr) view->draw();
  tmq_ui_PresentMainWindow(m);
  return true;
}

// Shown while the control and every container up to its page are shown.
bool shown(TmqUiHandle w) {
  for (TmqUiHandle at = w; at != nullptr; at = tmq_ui_Ops(at)->GetParent(at))
    if (tmq_ui_Ops(at)->IsVisible(at) == 0) return false;
  return w != nullptr;
}

void add_text(TmqUiHandle w, std::vector<std::string>* out) {
  if (!tmq_ui_IsTextElement(w) || !shown(w)) return;
  constexpr uint32_t kUnits = 256;
  char16_t text[kUnits] = {};
  reinterpret_cast<TmqTextElementOps*>(w)->GetText(w, text, sizeof text);
  text[kUnits - 1] = 0;
  if (text[0] == 0) return;
  char utf8[kUnits * 3 + 1];
  tmq_port_WcsToUtf8N(text, static_cast<int32_t>(sizeof utf8), utf8);
  out->emplace_back(utf8);
}

// The texts of a list's shown rows: each row's own and those of the widgets
// of its copy of the row layer.
void add_row_texts(TmqUiHandle list, std::vector<std::string>* out) {
  auto* ops = reinterpret_cast<TmqListBoxOps*>(list);
  TmqUiHandle view = ops->GetItemView(list);
  if (view == nullptr || !shown(list)) return;
  auto* v = reinterpret_cast<TmqItemViewOps*>(view);
  const int32_t first = v->GetFirstIndex(view), rows = v->GetPageSize(view);
  for (int32_t i = 0; i < rows; ++i) {
    TmqUiHandle row = tmq_ui_ListRowOfIndex(list, first + i);
    if (row == nullptr) break;
    add_text(row, out);
    if (tmq_ui_TypeOf(row) != TMQ_CTL_STATE_BUTTON) continue;
    TmqUiHandle layer = reinterpret_cast<TmqStateButtonOps*>(row)->GetFirstChild(row);
    if (layer == nullptr || tmq_ui_TypeOf(layer) != TMQ_CTL_LAYER || !shown(layer)) continue;
    auto* l = reinterpret_cast<TmqLayerOps*>(layer);
    for (int32_t k = 0, n = l->GetWidgetCount(layer); k < n; ++k) add_text(l->GetWidget(layer, k), out);
  }
}

// The texts the visible controls of the page on top show, the rows of its
// lists included, in layer order.
bool probe_texts(std::vector<std::string>* out) {
  return out != nullptr && for_each_control([&](TmqUiHandle, TmqUiHandle w, int32_t type) {
           if (type == TMQ_CTL_LIST_BOX || type == TMQ_CTL_RUN_LIST)
             add_row_texts(w, out);
           else
             add_text(w, out);
         });
}

}  // namespace

void tmq_ui_PageNameUtf8(TmqUiHandle item, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = 0;
  const TmqUiItem* it = item != nullptr ? tmq_ui_Item(item) : nullptr;
  if (it == nullptr) return;
  // Names are GBK and need not be terminated inside their field.
  char gbk[kNameSize + 1] = {};
  std::memcpy(gbk, it->name, strnlen(it->name, kNameSize));
  char16_t wide[kNameSize + 1];
  tmq_port_GbkToWcs(gbk, wide, static_cast<int32_t>(kNameSize + 1));
  tmq_port_WcsToUtf8N(wide, static_cast<int32_t>(size), out);
}

void tmq_ui_JournalPage(const char* kind, TmqUiHandle page) {
  if (!plat::journal_active() || page == nullptr) return;
  plat::journal_event(kind, "\"page\":" + plat::json_quote(page_name_utf8(page)));
}

void tmq_ui_JournalTouch(TmqPageManager* m, TmqUiHandle page, const TmqUiEvent* event) {
  if (!plat::journal_active() || page == nullptr || event == nullptr || event->kind != TMQ_UI_EV_TOUCH) return;
  const char* phase = phase_name(event->state);
  if (phase == nullptr) return;
  // The hit test the page runs: on the design screen, through the scaling.
  int16_t x = event->x, y = event->y;
  double sx = 1.0, sy = 1.0;
  if (tmq_ui_GetScale(m, &sx, &sy) != 0) {
    x = static_cast<int16_t>(x / sx);
    y = static_cast<int16_t>(y / sy);
  }
  const std::string control = name_utf8(tmq_ui_PageHitTest(page, x, y));
  if (event->state == TMQ_UI_TOUCH_MOVE && page == g_lastTouchPage && control == g_lastTouchControl) return;
  g_lastTouchPage = event->state == TMQ_UI_TOUCH_RELEASE ? nullptr : page;
  g_lastTouchControl = control;
  plat::journal_event("touch", std::string("\"phase\":\"") + phase + "\",\"x\":" + std::to_string(event->x) +
                                   ",\"y\":" + std::to_string(event->y) + ",\"page\":" +
                                   plat::json_quote(page_name_utf8(page)) + ",\"control\":" + plat::json_quote(control));
}

bool tmq_ui_ControlScreenRect(TmqUiHandle page, const char* name, int32_t rect[4]) {
  if (page == nullptr || name == nullptr || rect == nullptr) return false;
  TmqUiHandle w = tmq_ui_FindWidgetByName(page, name);
  if (w == nullptr) return false;
  // Shown only while it and every container up to its layer are shown.
  for (TmqUiHandle at = w; at != nullptr; at = tmq_ui_Ops(at)->GetParent(at))
    if (tmq_ui_Ops(at)->IsVisible(at) == 0) return false;
  TmqUiRect b{};
  if (tmq_ui_Ops(w)->item.GetBounds(w, &b) != 0) return false;
  TmqPageData* d = tmq_ui_Page(page);
  double sx = 1.0, sy = 1.0;
  if (d != nullptr) tmq_ui_GetScale(d->manager, &sx, &sy);
  // Screen points divided by the scale fall on the widget's design pixels:
  // the rectangle holds exactly those points (right and bottom excluded).
  rect[0] = static_cast<int32_t>(std::ceil(b.x * sx));
  rect[1] = static_cast<int32_t>(std::ceil(b.y * sy));
  rect[2] = static_cast<int32_t>(std::ceil((b.x + b.width) * sx));
  rect[3] = static_cast<int32_t>(std::ceil((b.y + b.height) * sy));
  return true;
}

void tmq_ui_InstallScriptProbes() {
  plat::ScriptProbes p;
  p.top_page = probe_top_page;
  p.control_rect = probe_control_rect;
  p.controls = probe_controls;
  p.bare_frame = probe_bare_frame;
  p.texts = probe_texts;
  plat::script_set_probes(p);
}
