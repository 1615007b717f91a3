// The start-up's links to modules built elsewhere and their defaults: the
// engine's own life-cycle party does the start-up work of the host (plug-in,
// host services, broadcasts, window description) and notes what is not
// installed yet; a small start-up page manager paints the window with that note.
// While no page is open the window shows the start screen: the map module's
// window, or the note when there is no map.
#include "core/startup/links.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "core/core_block.h"
#include "core/module_hooks.h"
#include "core/port_api.h"
#include "core/startup/host_files.h"
#include "core/startup/main_window.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/file.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace {

std::mutex g_noticeMutex;
std::string g_notice;

// The host's share of the HMI state until the HMI data blocks hold it.
uint8_t g_state[TMQ_HS_COUNT];
TmqUiEvent g_pointer;
uint8_t g_pointerValid;

uint8_t* DefaultStateByte(int which) {
  return which >= 0 && which < TMQ_HS_COUNT ? &g_state[which] : nullptr;
}
TmqUiEvent* DefaultPointerRecord(uint8_t** valid) {
  if (valid) *valid = &g_pointerValid;
  return &g_pointer;
}

TmqStartupLinks MakeDefaults() {
  TmqStartupLinks l{};
  l.lifeCycle = &tmq_sys_DefaultLifeCycle;
  l.progress = &tmq_sys_DefaultProgress;
  l.freeConfig = nullptr;
  l.pageManagerSize = &tmq_sys_DefaultPageManagerSize;
  l.initPageManager = &tmq_sys_DefaultInitPageManager;
  l.beginModalInput = nullptr;
  l.endModalInput = nullptr;
  l.getWindowArea = nullptr;
  l.textToWide = &tmq_sys_GbkToWide;
  l.config = nullptr;
  l.pluginHook = nullptr;
  l.stateByte = &DefaultStateByte;
  l.pointerRecord = &DefaultPointerRecord;
  l.topPageName = nullptr;
  l.fillHmiTables = nullptr;
  return l;
}

TmqStartupLinks g_links = MakeDefaults();

// ---- the start-up page manager ----

struct StartupPageManager {
  TmqPageManagerOps ops;
  TmqWnd window;
  TmqContext* context;
};

StartupPageManager* Manager() {
  TmqContext* c = tmq_hc_GetContext();
  return c ? reinterpret_cast<StartupPageManager*>(c->pageManager) : nullptr;
}

// The window of the start screen: the one the start-up page manager was given,
// else the main window.
plat::HWND StartWindow() {
  const TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
  StartupPageManager* m = Manager();
  if (m && pm && pm->op[TMQ_PM_REDRAW] == reinterpret_cast<TmqFn>(&tmq_sys_PaintStartScreen) && m->window)
    return static_cast<plat::HWND>(m->window);
  return static_cast<plat::HWND>(tmq_sys_GetMainWindow());
}

int PmRelease() { return 0; }
int PmSetWindow(TmqWnd w) {
  if (StartupPageManager* m = Manager()) m->window = w;
  return 0;
}
int PmSetContext(TmqContext* c) {
  if (StartupPageManager* m = Manager()) m->context = c;
  return 0;
}
int PmSetWindowId(int) { return 0; }
int PmSetCreateMode(TmqPluginCreateModeFn) { return 0; }
int PmCompleteSetup() { return 0; }
// Until the map page exists the start-up screen is the map module's window: a
// pointer drags the map and keys or the wheel step the scale, each through the map
// module's own slots; the window is then painted again.
void Repaint() {
  if (plat::HWND w = StartWindow()) plat::InvalidateRect(w, nullptr, false);
}

}  // namespace

int tmq_sys_StartScreenInput(const TmqUiEvent* ev) {
  if (!ev || ev->kind != TMQ_EV_POINTER || !tmq_hc_Hooks()->mapPaintSource) return 0;
  auto setBrowse = reinterpret_cast<int (*)(int)>(tmq_sys_MapSlot(11));
  auto drag = reinterpret_cast<int (*)(int, int, int)>(tmq_sys_MapSlot(63));
  if (!setBrowse || !drag) return 0;
  const int phase = ev->state == TMQ_EV_PRESS ? 1 : ev->state == TMQ_EV_MOVE ? 2 : 0;
  if (phase == 1) setBrowse(1);
  if (drag(phase, ev->x, ev->y) == 0) Repaint();
  return 1;
}

namespace {

void StepScale(int in);

}  // namespace

intptr_t tmq_sys_StartScreenMessage(TmqWnd, uint32_t message, uintptr_t wParam, intptr_t) {
  if (!tmq_hc_Hooks()->mapPaintSource) return 0;
  if (message == plat::WM_MOUSEWHEEL) {
    StepScale(static_cast<int16_t>(plat::HIWORD(wParam)) > 0);
    return 1;
  }
  if (message != plat::WM_KEYDOWN) return 0;
  if (wParam == plat::VK_PRIOR || wParam == plat::VK_ADD || wParam == '=' ) {
    StepScale(1);
    return 1;
  }
  if (wParam == plat::VK_NEXT || wParam == plat::VK_SUBTRACT || wParam == '-') {
    StepScale(0);
    return 1;
  }
  return 0;
}

namespace {

void StepScale(int in) {
  auto step = reinterpret_cast<int (*)()>(tmq_sys_MapSlot(in ? 29 : 30));
  if (step) step();
  Repaint();
}

// Copies the main map window into the window (RGB565 or 32-bit pixels); false
// when there is no map window.
bool PaintMap(plat::HDC dc, const plat::RECT& r) {
  TmqModuleHooks* hk = tmq_hc_Hooks();
  auto update = reinterpret_cast<int (*)()>(tmq_sys_MapSlot(65));  // the full update, under the core lock
  if (!hk->mapPaintSource || !update) return false;
  update();
  const uint8_t* pixels = nullptr;
  int width = 0, height = 0, stride = 0, bpp = 0;
  if (hk->mapPaintSource(&pixels, &width, &height, &stride, &bpp) != 0 || !pixels) return false;
  if (bpp != 2 && bpp != 3 && bpp != 4) return false;
  uint16_t* bits = nullptr;
  plat::HBITMAP bmp = plat::CreateBitmap565(width, height, &bits);
  if (!bmp || !bits) return false;
  int bw = 0, bh = 0, bstride = 0;
  plat::GetBitmapInfo(bmp, &bw, &bh, &bstride, &bits);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + static_cast<ptrdiff_t>(y) * stride;
    uint16_t* dst = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(bits) + static_cast<ptrdiff_t>(y) * bstride);
    for (int x = 0; x < width; ++x) {
      if (bpp == 2) {
        dst[x] = static_cast<uint16_t>(src[2 * x] | (src[2 * x + 1] << 8));
      } else {
        const uint8_t* p = src + static_cast<ptrdiff_t>(x) * bpp;  // red, green, blue (, alpha)
        dst[x] = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
      }
    }
  }
  plat::HDC mem = plat::CreateCompatibleDC(dc);
  plat::HGDIOBJ old = plat::SelectObject(mem, bmp);
  plat::BitBlt(dc, 0, 0, std::min<int>(width, r.right - r.left), std::min<int>(height, r.bottom - r.top), mem, 0, 0,
               plat::SRCCOPY);
  plat::SelectObject(mem, old);
  plat::DeleteDC(mem);
  plat::DeleteObject(bmp);
  return true;
}

void Note(const char* text) {
  tmq_sys_SetStartupNotice(text);
  tmq_sys_Log("%s", text);
}

}  // namespace

int tmq_sys_PaintStartScreen(int) {
  plat::HWND w = StartWindow();
  if (!w) return 0;
  plat::HDC dc = plat::GetDC(w);
  if (!dc) return 0;
  plat::RECT r;
  plat::GetClientRect(w, &r);
  if (PaintMap(dc, r)) {
    plat::ReleaseDC(w, dc);
    return 0;
  }
  plat::HBRUSH bg = plat::CreateSolidBrush(plat::RGB(16, 40, 72));
  plat::FillRect(dc, &r, bg);
  plat::DeleteObject(bg);
  plat::SetBkMode(dc, plat::TRANSPARENT);
  plat::SetTextColor(dc, plat::RGB(255, 255, 255));
  plat::HFONT big = plat::CreateFontPx(48);
  plat::HFONT small = plat::CreateFontPx(22);
  plat::RECT title = r;
  title.bottom = r.bottom / 2;
  if (big) plat::SelectObject(dc, big);
  plat::DrawText(dc, u"Varnoth", -1, &title, plat::DT_CENTER | plat::DT_BOTTOM | plat::DT_SINGLELINE);
  std::u16string note = plat::utf8_to_utf16(tmq_sys_StartupNotice());
  plat::RECT body = r;
  body.top = r.bottom / 2 + 20;
  if (small) plat::SelectObject(dc, small);
  plat::SetTextColor(dc, plat::RGB(255, 220, 120));
  plat::DrawText(dc, note.c_str(), -1, &body, plat::DT_CENTER);
  plat::ReleaseDC(w, dc);
  if (big) plat::DeleteObject(big);
  if (small) plat::DeleteObject(small);
  return 0;
}

TmqStartupLinks* tmq_sys_StartupLinks() { return &g_links; }
void tmq_sys_ResetStartupLinks() {
  g_links = MakeDefaults();
  std::memset(g_state, 0, sizeof(g_state));
  g_pointer = TmqUiEvent{};
  g_pointerValid = 0;
}

uint8_t tmq_sys_ConfigByte(int offset) {
  const uint8_t* c = g_links.config ? g_links.config() : nullptr;
  return c && offset >= 0 && offset < 1648 ? c[offset] : 0;
}

uint16_t tmq_sys_ConfigWord16(int offset) {
  return static_cast<uint16_t>(tmq_sys_ConfigByte(offset) | (tmq_sys_ConfigByte(offset + 1) << 8));
}

TmqFn tmq_sys_PluginHook(int slot) { return g_links.pluginHook ? g_links.pluginHook(slot) : nullptr; }

uint8_t* tmq_sys_StateByte(int which) {
  static uint8_t scratch;
  uint8_t* p = g_links.stateByte ? g_links.stateByte(which) : nullptr;
  if (p) return p;
  scratch = 0;
  return &scratch;
}

std::string tmq_sys_StartupNotice() {
  std::lock_guard<std::mutex> lock(g_noticeMutex);
  return g_notice;
}

void tmq_sys_SetStartupNotice(const char* text) {
  std::lock_guard<std::mutex> lock(g_noticeMutex);
  g_notice = text ? text : "";
}

TmqPageManagerOps* tmq_sys_PageManagerOps() {
  TmqContext* c = tmq_hc_GetContext();
  return c && c->pageManager ? reinterpret_cast<TmqPageManagerOps*>(c->pageManager) : nullptr;
}

bool tmq_sys_ShowsStartScreen() {
  TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
  if (!pm || !pm->op[TMQ_PM_TOP_PAGE]) return false;
  return reinterpret_cast<TmqPmTopPageFn>(pm->op[TMQ_PM_TOP_PAGE])() == nullptr;
}

int tmq_sys_PageRedraw(int full) {
  TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
  if (tmq_sys_ShowsStartScreen()) return tmq_sys_PaintStartScreen(full);
  if (!pm || !pm->op[TMQ_PM_REDRAW]) return 0;
  return reinterpret_cast<TmqPmRedrawFn>(pm->op[TMQ_PM_REDRAW])(full);
}

size_t tmq_sys_DefaultPageManagerSize() { return sizeof(StartupPageManager); }

int tmq_sys_DefaultInitPageManager(TmqPageManager* manager) {
  if (!manager) return -1;
  auto* m = reinterpret_cast<StartupPageManager*>(manager);
  std::memset(static_cast<void*>(m), 0, sizeof(*m));
  TmqFn* op = m->ops.op;
  op[TMQ_PM_RELEASE] = reinterpret_cast<TmqFn>(&PmRelease);
  op[TMQ_PM_RAW_MESSAGE] = reinterpret_cast<TmqFn>(&tmq_sys_StartScreenMessage);
  op[TMQ_PM_DISPATCH_INPUT] = reinterpret_cast<TmqFn>(&tmq_sys_StartScreenInput);
  op[TMQ_PM_SET_CREATE_MODE] = reinterpret_cast<TmqFn>(&PmSetCreateMode);
  op[TMQ_PM_SET_CONTEXT] = reinterpret_cast<TmqFn>(&PmSetContext);
  op[TMQ_PM_REDRAW] = reinterpret_cast<TmqFn>(&tmq_sys_PaintStartScreen);
  op[TMQ_PM_SET_WINDOW_ID] = reinterpret_cast<TmqFn>(&PmSetWindowId);
  op[TMQ_PM_COMPLETE_SETUP] = reinterpret_cast<TmqFn>(&PmCompleteSetup);
  op[TMQ_PM_SET_WINDOW] = reinterpret_cast<TmqFn>(&PmSetWindow);
  return 0;
}

void tmq_sys_DefaultProgress(int step, TmqContext*, void*) { tmq_sys_Log("progress step %d", step); }

int tmq_sys_DefaultLifeCycle(int stage, TmqContext* context, void* argument) {
  if (stage < 0 || stage > 22) return 0;
  switch (stage) {
    case 3:
      Note("No configuration module is installed: the engine runs on its defaults.");
      return 1;
    case 4:
      tmq_sys_LoadSchemePlugin(plat::program_dir().c_str(), static_cast<TmqPluginEntry*>(argument));
      return 1;
    case 5: {
      auto* s = static_cast<TmqHostServices*>(argument);
      if (s) {
        s->alloc = &tmq_sys_Alloc;
        s->free = &tmq_sys_Free;
        // The host file functions: the resource layer with the plug-in's
        // file hooks in front.
        s->open = &tmq_ui_FileOpen;
        s->read = &tmq_ui_FileRead;
        s->write = &tmq_ui_FileWrite;
        s->seek = &tmq_ui_FileSeek;
        s->tell = &tmq_ui_FileTell;
        s->close = &tmq_ui_FileClose;
      }
      return 1;
    }
    case 6: {
      // The two texts of the system record the core requires. Until the HMI
      // data blocks are installed they are empty texts of the host's own.
      static char unitId[128];
      static char recordB[128];
      auto* p = static_cast<TmqCreateParams*>(argument);
      if (p && !p->unitIdText) p->unitIdText = unitId;
      if (p && !p->hmiRecordB) p->hmiRecordB = recordB;
      Note("No HMI data blocks are installed: the engine runs without configuration data.");
      return 1;
    }
    case 14: {
      // The engine's folders. Without a configuration the data and user roots
      // are the unit's "\\NaviData" folder and the program root is the program
      // folder.
      auto* r = static_cast<TmqPathRecord*>(argument);
      if (!r || r->fieldLength <= 0) return 1;
      const size_t n = static_cast<size_t>(r->fieldLength);
      std::string program = plat::to_unit_path(plat::program_dir());
      if (program.empty()) program = "\\";
      auto put = [n](char* field, const std::string& text) {
        if (field) std::snprintf(field, n, "%s", text.c_str());
      };
      put(r->dataRoot, "\\NaviData");
      put(r->paramFolder, "\\NaviData\\NaviParamsFile");
      put(r->programRoot, program);
      put(r->userDataFolder, "\\NaviData\\NaviParamsFile");
      if (r->cameraFile) std::snprintf(r->cameraFile, 16, "%s", "vavidede.qvd");
      put(r->paramsRoot, "\\NaviData");
      return 1;
    }
    case 7:
      tmq_sys_RegisterBroadcastMessages();
      tmq_sys_BroadcastState(0);
      return 1;
    case 8: {
      auto* info = static_cast<TmqWindowInfo*>(argument);
      if (info) {
        info->hmiHandler = &tmq_hmi_WndProc;
        info->inputFilter = &tmq_hmi_InputFilter;
      }
      // The configured class name and title go into the shared section, so that
      // a second instance finds this window by the names really used. A name is
      // 32 units at most and always ends inside its buffer.
      if (g_links.config && g_links.config() && tmq_sys_ConfigWord16(512) && tmq_sys_ConfigWord16(576)) {
        TmqSharedSection* shared = tmq_sys_SharedSection();
        for (int i = 0; i < 64; ++i) {
          shared->className[i] = i < 32 ? tmq_sys_ConfigWord16(512 + 2 * i) : 0;
          shared->title[i] = i < 32 ? tmq_sys_ConfigWord16(576 + 2 * i) : 0;
        }
      }
      return 1;
    }
    case 10: {
      auto* info = static_cast<TmqWindowInfo*>(argument);
      const int16_t x = static_cast<int16_t>(tmq_sys_ConfigWord16(508));
      const int16_t y = static_cast<int16_t>(tmq_sys_ConfigWord16(510));
      if (info && info->window && (x != 0 || y != 0))
        plat::MoveWindow(static_cast<plat::HWND>(info->window), x, y, tmq_sys_ConfigWord16(0),
                         tmq_sys_ConfigWord16(2), tmq_sys_ConfigByte(507) != 0);
      return 1;
    }
    case 20:
      tmq_sys_BroadcastState(1);
      Note("Start-up complete. No pages are installed yet: the map page A1 cannot open.");
      tmq_sys_PageRedraw(1);
      return 1;
    case 22:
      tmq_sys_BroadcastState(2);
      tmq_sys_UnloadSchemePlugin();
      return 1;
    default:
      (void)context;
      return 1;
  }
}
