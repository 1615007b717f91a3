// Host glue: the host allocator, the life-cycle broadcasts, message boxes, the
// card-removed reaction, input polling and flushing for modal loops, the
// background test and the screen depth.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/hmi_hooks.h"
#include "core/module_hooks.h"
#include "core/startup/links.h"
#include "core/startup/main_window.h"
#include "core/startup/port_access.h"
#include "core/startup/startup.h"
#include "platform/config.h"
#include "platform/display.h"
#include "platform/file.h"
#include "platform/gdi.h"
#include "platform/memory.h"
#include "platform/msgbox.h"
#include "platform/process_end.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "util/textconv.h"

namespace {

std::atomic<int> g_memoryMode{1};

const char16_t* const kBroadcastNames[5] = {u"ZMT_NAVI_START", u"ZMT_NAVI_INIT", u"ZMT_NAVI_END",
                                            u"ZMT_NAVI_MIN", u"ZMT_NAVI_READY_SHARE_MEM"};
std::atomic<uint32_t> g_broadcast[5];

plat::HWND MainWindow() {
  TmqWnd w = tmq_sys_GetMainWindow();
  if (w == reinterpret_cast<TmqWnd>(intptr_t{-1})) return nullptr;
  return static_cast<plat::HWND>(w);
}

bool Pending(plat::HWND w, uint32_t first, uint32_t last) {
  plat::MSG m;
  return tmq_sys_PortPeek(&m, w, first, last, plat::PM_NOREMOVE) != 0;
}

void FlushRange(plat::HWND w, uint32_t first, uint32_t last) {
  plat::MSG m;
  while (tmq_sys_PortPeek(&m, w, first, last, plat::PM_REMOVE)) {
  }
}

// Removes every further pointer message; answers the last one removed (0 none).
uint32_t DrainPointer(plat::HWND w, plat::MSG* last) {
  plat::MSG m;
  uint32_t lastMessage = 0;
  while (tmq_sys_PortPeek(&m, w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST, plat::PM_REMOVE)) {
    lastMessage = m.message;
    *last = m;
  }
  return lastMessage;
}

void PointerEvent(TmqUiEvent* ev, uint16_t state, intptr_t lParam) {
  *ev = TmqUiEvent{};
  ev->kind = TMQ_EV_POINTER;
  ev->state = state;
  ev->x = plat::GET_X_LPARAM(lParam);
  ev->y = plat::GET_Y_LPARAM(lParam);
}

}  // namespace

void tmq_sys_SetMemoryMode(int mode) { g_memoryMode = mode; }

void* tmq_sys_Alloc(size_t size) {
  if (g_memoryMode == 1) return std::malloc(size);
  void* p = plat::virtual_reserve(size);
  if (!p) return nullptr;
  if (!plat::virtual_commit(p, size)) {
    plat::virtual_release(p);
    return nullptr;
  }
  return p;
}

void tmq_sys_Free(void* block) {
  // Virtual blocks stay committed for the life of the process.
  if (g_memoryMode == 1) std::free(block);
}

int tmq_sys_GetMemoryStatus(uint32_t* physicalKb, uint32_t* virtualKb) {
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  uint64_t physical = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * pageSize : 0;
  if (physicalKb) *physicalKb = static_cast<uint32_t>(physical >> 10);
  // The unit's process address space is 32 MB; report the physical figure, the
  // closer bound here.
  if (virtualKb) *virtualKb = static_cast<uint32_t>(physical >> 10);
  return 0;
}

void tmq_sys_RegisterBroadcastMessages() {
  for (int i = 0; i < 5; ++i) g_broadcast[i] = plat::RegisterWindowMessage(kBroadcastNames[i]);
}

uint32_t tmq_sys_BroadcastMessage(int kind) {
  // Kinds 0 start, 1 init, 2 end, 3 minimised, 4 shared memory ready.
  return kind >= 0 && kind < 5 ? g_broadcast[kind].load() : 0;
}

int tmq_sys_BroadcastState(int kind) {
  // The plug-in may take the broadcast over (and keep the window visible).
  if (TmqFn hook = tmq_sys_PluginHook(1))
    if (reinterpret_cast<int (*)(int)>(hook)(kind) == 0) return 0;
  if (kind < 0 || kind > 3) return 0;
  if (kind == 3) {
    if (plat::HWND w = MainWindow()) plat::ShowWindow(w, plat::SW_HIDE);
  }
  uint32_t number = g_broadcast[kind];
  if (number) {
    plat::PostMessage(plat::HWND_BROADCAST, number, 0, 0);
    tmq_sys_Log("broadcast %s", plat::utf16_to_utf8(kBroadcastNames[kind]).c_str());
  }
  return 1;
}

int tmq_sys_Utf8ToWide(const char* text, char16_t* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  std::u16string w = plat::utf8_to_utf16(text ? text : "");
  int n = static_cast<int>(w.size()) < capacity - 1 ? static_cast<int>(w.size()) : capacity - 1;
  for (int i = 0; i < n; ++i) out[i] = w[i];
  out[n] = 0;
  return n;
}

int tmq_sys_GbkToWide(const char* text, char16_t* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  tmq_port_GbkToWcs(text ? text : "", out, capacity);
  int n = 0;
  while (n < capacity && out[n]) ++n;
  return n;
}

int tmq_sys_WideToGbk(const char16_t* text, char* out, int capacity) {
  if (!out || capacity <= 0) return 0;
  tmq_port_WcsToGbk(text ? text : u"", out, capacity);
  int n = 0;
  while (n < capacity && out[n]) ++n;
  return n;
}

int tmq_sys_MessageBox(TmqWnd owner, const char* text, const char* caption, uint32_t type) {
  char16_t wideText[32];
  char16_t wideCaption[32];
  auto convert = tmq_sys_StartupLinks()->textToWide;
  if (!convert) convert = &tmq_sys_GbkToWide;
  convert(text, wideText, 32);
  convert(caption, wideCaption, 32);
  tmq_sys_Log("message box \"%s\": %s", plat::utf16_to_utf8(wideCaption).c_str(),
              plat::utf16_to_utf8(wideText).c_str());
  tmq_sys_SetStartupNotice(plat::utf16_to_utf8(wideText).c_str());
  return plat::MessageBox(static_cast<plat::HWND>(owner), wideText, wideCaption, type);
}

void tmq_sys_SaveUserDataNow() {
  if (const TmqHmiHooks* hmi = tmq_hc_HmiHooks(); hmi != nullptr && hmi->savePending != nullptr) hmi->savePending();
  if (const TmqModuleHooks* stores = tmq_hc_Hooks(); stores != nullptr && stores->storesFlush != nullptr)
    stores->storesFlush();
}

int tmq_sys_OnCardRemoved() {
  // The process ends without its shutdown: what the user changed last and the
  // engine still holds unwritten goes to the card at once, before the notice
  // waits for the driver.
  tmq_sys_SaveUserDataNow();
  const int digit = tmq_sys_ConfigByte(1229) % 10;
  if (digit != 2) {
    // The box takes GBK texts.
    char text[64];
    char caption[16];
    tmq_sys_WideToGbk(digit == 1 ? u"存储卡被弹出,导航系统将关闭！" : u"Card Removed!", text, sizeof(text));
    tmq_sys_WideToGbk(digit == 1 ? u"提示" : u"INFO", caption, sizeof(caption));
    int answer = tmq_sys_MessageBox(nullptr, text, caption, plat::MB_OK);
    if (answer != plat::IDOK) return answer;
  }
  tmq_sys_Log("storage card removed: ending the process");
  // The platform's end lets a file being written reach the disk first.
  plat::process_end_self(0);
  return 0;
}

int tmq_sys_PollTouch(TmqUiEvent* ev) {
  if (TmqFn hook = tmq_sys_PluginHook(54))
    if (reinterpret_cast<int (*)(TmqUiEvent*)>(hook)(ev) == 0) return 0;
  plat::HWND w = MainWindow();
  plat::MSG m;
  if (!w || !tmq_sys_PortPeek(&m, w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST, plat::PM_REMOVE)) return 0;
  switch (m.message) {
    case plat::WM_MOUSEMOVE:
      PointerEvent(ev, TMQ_EV_PRESS, m.lParam);
      return 0;
    case plat::WM_LBUTTONDOWN:
      PointerEvent(ev, TMQ_EV_PRESS, m.lParam);
      return 1;
    case plat::WM_LBUTTONUP: {
      PointerEvent(ev, TMQ_EV_RELEASE, m.lParam);
      plat::MSG last;
      if (DrainPointer(w, &last) == plat::WM_LBUTTONUP)
        tmq_sys_PortPost(w, last.message, last.wParam, last.lParam);
      return 1;
    }
    default:
      return 0;
  }
}

int tmq_sys_PollInput(TmqUiEvent* ev) {
  if (TmqFn hook = tmq_sys_PluginHook(9))
    if (reinterpret_cast<int (*)(TmqUiEvent*)>(hook)(ev) == 0) return 0;
  if (tmq_sys_ConfigByte(1204)) {
    uint8_t* valid = nullptr;
    TmqUiEvent* kept = tmq_sys_StartupLinks()->pointerRecord
                           ? tmq_sys_StartupLinks()->pointerRecord(&valid)
                           : nullptr;
    if (kept && valid && *valid) {
      *ev = *kept;
      *kept = TmqUiEvent{};
      *valid = 0;
      return 1;
    }
  }
  plat::HWND w = MainWindow();
  plat::MSG m;
  if (!w || !tmq_sys_PortPeek(&m, w, plat::WM_KEYFIRST, plat::WM_MOUSELAST, plat::PM_REMOVE)) return 0;
  tmq_sys_PortSleep(20);
  switch (m.message) {
    case plat::WM_LBUTTONDOWN:
      PointerEvent(ev, TMQ_EV_PRESS, m.lParam);
      return 1;
    case plat::WM_LBUTTONUP: {
      PointerEvent(ev, TMQ_EV_RELEASE, m.lParam);
      plat::MSG last;
      DrainPointer(w, &last);
      return 1;
    }
    case plat::WM_MOUSEMOVE: {
      // Moves reach only a focused slider, and only while no release waits.
      auto type = tmq_sys_StartupLinks()->currentControlType;
      if (tmq_sys_ConfigByte(1205) / 10 % 10 > 0 && type && type() == 24 &&
          !Pending(w, plat::WM_LBUTTONUP, plat::WM_LBUTTONUP)) {
        PointerEvent(ev, TMQ_EV_PRESS, m.lParam);
        return 1;
      }
      return 0;
    }
    default:
      // Keys and the rest are dropped.
      return 0;
  }
}

void tmq_sys_FlushMouseMessages() {
  if (plat::HWND w = MainWindow()) FlushRange(w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST);
}

void tmq_sys_FlushInputMessages() {
  plat::HWND w = MainWindow();
  if (!w) return;
  FlushRange(w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST);
  FlushRange(w, plat::WM_KEYDOWN, 264);
}

int tmq_sys_FlushClicks(TmqWnd window) {
  plat::HWND w = static_cast<plat::HWND>(window);
  if (!Pending(w, plat::WM_LBUTTONUP, plat::WM_LBUTTONUP)) return 0;
  int ups = 0;
  plat::MSG m;
  while (tmq_sys_PortPeek(&m, w, plat::WM_LBUTTONUP, plat::WM_LBUTTONUP, plat::PM_REMOVE)) ++ups;
  int downs = 0;
  while (downs < ups &&
         tmq_sys_PortPeek(&m, w, plat::WM_MOUSEFIRST, plat::WM_MOUSELAST, plat::PM_REMOVE)) {
    if (m.message == plat::WM_LBUTTONDOWN) ++downs;
  }
  return ups;
}

int tmq_sys_IsInBackground() {
  plat::HWND w = MainWindow();
  return plat::GetForegroundWindow() != w ? 1 : 0;
}

namespace {
int16_t g_screenW, g_screenH;
plat::HWND g_firstReached;
bool FirstTopLevel(plat::HWND w, plat::LPARAM) {
  if (!plat::IsWindowVisible(w)) return true;
  plat::RECT r;
  plat::GetWindowRect(w, &r);
  if (w == MainWindow() || (r.right - r.left == g_screenW && r.bottom - r.top == g_screenH)) {
    g_firstReached = w;
    return false;
  }
  return true;
}
}  // namespace

int tmq_sys_CheckBackground() {
  uint8_t* flag = tmq_sys_StateByte(TMQ_HS_BACKGROUND);
  if (*tmq_sys_StateByte(TMQ_HS_FIRST_PAGE) != 2) return *flag;
  if (TmqFn hook = tmq_sys_PluginHook(3)) {
    uint8_t answer = 0;
    if (reinterpret_cast<int (*)(uint8_t*)>(hook)(&answer) == 0) {
      *flag = answer;
      return answer;
    }
  }
  int value = 0;
  switch (tmq_sys_ConfigByte(1195) % 10) {
    case 1: {
      plat::HWND main = MainWindow();
      if (main && plat::GetForegroundWindow() == main) {
        value = 0;
        break;
      }
      tmq_sys_GetScreenSize(&g_screenW, &g_screenH);
      g_firstReached = nullptr;
      plat::EnumWindows(&FirstTopLevel, 0);
      value = g_firstReached && g_firstReached != main ? 1 : 0;
      break;
    }
    case 2:
      value = tmq_sys_IsInBackground();
      break;
    case 4:
      value = *flag;
      break;
    default:
      value = 0;
      break;
  }
  tmq_sys_ApplyBackground(value);
  return value;
}

void tmq_sys_ApplyBackground(int flag) {
  TmqHostApp* h = tmq_sys_HostApp();
  auto getKind = h ? reinterpret_cast<int (*)()>(h->mapTable[TMQ_MAPW_GET_VIEW_KIND]) : nullptr;
  auto setKind = h ? reinterpret_cast<int (*)(int)>(h->mapTable[TMQ_MAPW_SET_VIEW_KIND]) : nullptr;
  uint8_t* saved = tmq_sys_StateByte(TMQ_HS_SAVED_MAP_MODE);
  if (flag == 1) {
    *tmq_sys_StateByte(TMQ_HS_BACKGROUND) = 1;
    // A 3-D view is switched to 2-D while nobody sees it.
    if (getKind && setKind && getKind() == 2) {
      *saved = 2;
      setKind(0);
    }
  } else {
    *tmq_sys_StateByte(TMQ_HS_BACKGROUND) = 0;
    if (*saved == 2 && setKind) {
      setKind(2);
      *saved = 255;
    }
  }
  if (tmq_sys_ConfigByte(1195) / 10 % 10 == 1) tmq_sys_OnBackgroundChange(flag);
}

void tmq_sys_OnBackgroundChange(int flag) {
  // Only the simulated-drive pages pause their drive in the background.
  auto topName = tmq_sys_StartupLinks()->topPageName;
  const char* top = topName ? topName() : nullptr;
  if (!top || (std::strcmp(top, "A5") != 0 && std::strcmp(top, "A6") != 0)) return;
  auto* sim = static_cast<TmqSimDriveApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_SIMDRIVE));
  if (!sim || !sim->slot[7] || !sim->slot[8]) return;
  auto isPaused = reinterpret_cast<int (*)()>(reinterpret_cast<TmqFn>(sim->slot[8]));
  auto pause = reinterpret_cast<int (*)(int)>(reinterpret_cast<TmqFn>(sim->slot[7]));
  uint8_t* pausedByUs = tmq_sys_StateByte(TMQ_HS_SIM_PAUSED);
  if (flag == 1 && !isPaused()) {
    pause(1);
    *pausedByUs = 1;
  } else if (flag == 0 && isPaused() && *pausedByUs) {
    pause(0);
    *pausedByUs = 0;
  }
}

int tmq_sys_GetColourDepth() {
  int configured = tmq_sys_ConfigByte(1192);
  return configured ? configured : tmq_sys_GetScreenBitDepth();
}

TmqWnd tmq_sys_GetTargetWindow() {
  char16_t name[33] = {};
  for (int i = 0; i < 32; ++i) name[i] = tmq_sys_ConfigWord16(1128 + 2 * i);
  if (std::u16string(name) == u"HWND_BROADCAST") return plat::HWND_BROADCAST;
  if (name[0] && name[1]) return plat::FindWindow(nullptr, name);
  return nullptr;
}

int tmq_sys_GetScreenBitDepth() {
  int bits = plat::screen_bits_per_pixel();
  return bits == 24 || bits == 32 ? bits : 16;
}

int tmq_sys_CreateDirectory(const char* path) { return plat::create_directory(path) ? 1 : 0; }
int tmq_sys_DeleteFile(const char* path) { return plat::delete_file(path) ? 1 : 0; }
