// The surface set: the screen record, slots 1 to 5 sized from the surface
// configuration, the sine and cosine tables and the caller pointers.
#include <cmath>
#include <cstring>
#include <new>

#include "hml/porting.h"
#include "ui/surface/surface.h"

namespace {

TmqSurfaceSet* g_set = nullptr;

// Slot i's size from character i of the configuration; 0 x 0 leaves it empty.
void slot_size(int32_t slot, char c, int32_t w, int32_t h, int32_t* sw, int32_t* sh) {
  *sw = *sh = 0;
  if (c == '0' || c == 0) return;
  if (slot == 1) {
    *sw = 2 * w;
    *sh = 2 * h;
  } else if (slot <= 4) {
    *sw = w;
    *sh = h;
  } else if (c >= 'A' && c <= 'J') {
    const int32_t k = c - 'A' + 1;
    *sw = w + w * k * 10 / 100;
    *sh = h + h * k * 10 / 100;
  }
}

}  // namespace

TmqSurfaceSet* tmq_ui_GetSurfaceSet() { return g_set; }

TmqSurfaceSet* tmq_ui_CreateSurfaceSet(int32_t screenWidth, int32_t screenHeight) {
  if (g_set != nullptr) tmq_ui_FreeSurfaceSet();
  auto* set = new (std::nothrow) TmqSurfaceSet{};
  if (set == nullptr) return nullptr;
  set->screen.width = uint16_t(screenWidth);
  set->screen.height = uint16_t(screenHeight);
  const char* config = tmq_port_GetSurfaceConfig();
  const size_t n = config ? std::strlen(config) : 0;
  for (int32_t i = 1; i <= 5; ++i) {
    int32_t w = 0, h = 0;
    slot_size(i, size_t(i) <= n ? config[i - 1] : 0, screenWidth, screenHeight, &w, &h);
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF - 4) continue;
    TmqSurface& s = set->slots[i - 1];
    // Two guard rows above and below; the guard rows are as long as the
    // longer side, so that the buffer still holds every visible row after the
    // orientation swap exchanges width and height.
    s.pixels = new (std::nothrow) uint16_t[size_t(w) * size_t(h) + 4 * size_t(w > h ? w : h)]();
    if (s.pixels == nullptr) continue;
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    s.pitch = uint16_t(2 * w);
  }
  const double radians_per_step = 0.25 * 0.017453292522222223;
  for (int32_t i = 0; i < kTmqTrigEntries; ++i) {
    set->sine[i] = int32_t(std::sin(i * radians_per_step) * 1024.0);
    set->cosine[i] = int32_t(std::cos(i * radians_per_step) * 1024.0);
  }
  g_set = set;
  return set;
}

void tmq_ui_FreeSurfaceSet() {
  if (g_set == nullptr) return;
  for (TmqSurface& s : g_set->slots) delete[] s.pixels;
  delete g_set;
  g_set = nullptr;
}

void tmq_ui_SwapSurfaceOrientation(int32_t landscape) {
  if (g_set == nullptr) return;
  const TmqSurface& scr = g_set->screen;
  if (landscape != 0 && scr.width > scr.height) return;
  if (landscape == 0 && scr.width < scr.height) return;
  auto swap = [](TmqSurface& s) {
    const uint16_t w = s.width;
    s.width = s.height;
    s.height = w;
    s.pitch = uint16_t(2 * s.width);
  };
  swap(g_set->screen);
  for (TmqSurface& s : g_set->slots) swap(s);
}

int32_t tmq_ui_GetSurfaceArea(int32_t slot, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
  if (g_set == nullptr || slot < 0 || slot > 5) return -1;
  const TmqSurface& s = slot == 0 ? g_set->screen : g_set->slots[slot - 1];
  if (left) *left = 0;
  if (top) *top = 0;
  if (right) *right = int16_t(s.width - 1);
  if (bottom) *bottom = int16_t(s.height - 1);
  return 0;
}

const TmqSurface* tmq_ui_SurfaceSlot(int32_t slot) {
  if (g_set == nullptr || slot < 1 || slot > 5) return nullptr;
  const TmqSurface& s = g_set->slots[slot - 1];
  return s.pixels ? &s : nullptr;
}

uint16_t* tmq_ui_GetSurfaceBits(int32_t slot) {
  const TmqSurface* s = tmq_ui_SurfaceSlot(slot);
  return s ? s->pixels + 2 * size_t(s->width) : nullptr;
}

void tmq_ui_SetSurfacePointer(void* pointer, int32_t index) {
  if (g_set != nullptr && index >= 0 && index <= 3) g_set->callerPointers[index] = pointer;
}

void* tmq_ui_GetSurfacePointer(int32_t index) {
  if (g_set == nullptr || index < 0 || index > 3) return nullptr;
  return g_set->callerPointers[index];
}
