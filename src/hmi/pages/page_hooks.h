// The hooks a page family's header declares for each of its pages, under the
// page's name: the layout-name getter, the init and activate hooks and the
// command handler; the input, draw and exit hooks; the map gestures of a page
// over the map. A page's other hooks are declared beside them.
#pragma once

#include <cstdint>

#include "ui/model.h"

#define TMQ_HMI_PAGE_HOOKS(P)                      \
  const char* tmq_hmi_##P##_GetLayoutName();       \
  void tmq_hmi_##P##_OnInit(TmqUiHandle page);     \
  void tmq_hmi_##P##_OnActivate(TmqUiHandle page); \
  int32_t tmq_hmi_##P##_OnCommand(TmqUiHandle widget)

#define TMQ_HMI_PAGE_DRAW_HOOKS(P)                                          \
  int32_t tmq_hmi_##P##_OnInput(TmqUiHandle page, const TmqUiEvent* event); \
  int32_t tmq_hmi_##P##_OnBeforeDraw(TmqUiHandle page);                     \
  void tmq_hmi_##P##_OnAfterDraw(TmqUiHandle page);                         \
  void tmq_hmi_##P##_OnExit(TmqUiHandle page)

#define TMQ_HMI_MAP_GESTURE_HOOKS(P)                     \
  int tmq_hmi_##P##_OnMapTap(const TmqPoint16* point);   \
  int tmq_hmi_##P##_OnMapTouch(const TmqUiEvent* event); \
  int tmq_hmi_##P##_OnDragStart(int kind);               \
  int tmq_hmi_##P##_OnDragEnd(int zero, int a, int b, int c)

// Joins the page's hooks of the first two sets to its page entry, the layout
// name serving as the page name too.
#define TMQ_HMI_JOIN_PAGE(P, ENTRY)                                                                               \
  do {                                                                                                            \
    const TmqPageEntry handlers{tmq_hmi_##P##_GetLayoutName, tmq_hmi_##P##_OnInit,  tmq_hmi_##P##_OnCommand,      \
                                tmq_hmi_##P##_OnActivate,    tmq_hmi_##P##_OnInput, tmq_hmi_##P##_OnBeforeDraw,   \
                                tmq_hmi_##P##_OnAfterDraw,   tmq_hmi_##P##_OnExit,  tmq_hmi_##P##_GetLayoutName}; \
    tmq_ui_SetPageHandlers(ENTRY, &handlers);                                                                     \
  } while (0)

// The Return (id 1) and Exit (id 2) buttons most pages have: `back()` or
// `home()` runs; true when the id was one of them. Each page family's kit
// passes its own page moves.
template <typename Back, typename Home>
bool tmq_hmi_ReturnOrExit(int32_t id, Back back, Home home) {
  if (id == 1) back();
  if (id == 2) home();
  return id == 1 || id == 2;
}
