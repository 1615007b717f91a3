// Main window, window procedure, the HMI shell's handler and filter, and the
// message loop.
#include "core/startup/main_window.h"

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/port_access.h"
#include "core/startup/startup.h"
#include "platform/gdi.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

// Set when the HMI answered an external command in this window message: its
// answer is the result even when it is -1.
bool g_commandAnswered = false;

plat::HWND H(TmqWnd w) { return static_cast<plat::HWND>(w); }

TmqWindowInfo* InfoOf(TmqHostApp* h) { return h ? h->windowInfo : nullptr; }

// Gives the plug-in its turn at a start-up stage. The caller chooses the answer that stands for
// "no plug-in hook"; window creation passes 2, which it treats like 0, as leave to go on.
int OfferPlugin(TmqHostApp* h, int stage, void* arg, int absentAnswer) {
  if (!h->plugin.onInitTask) return absentAnswer;
  int r = h->plugin.onInitTask(stage, tmq_hc_GetContext(), arg);
  tmq_sys_Log("stage %d: plug-in answers %d", stage, r);
  return r;
}

// Calls the life-cycle function without a null test, so callers check host->lifeCycle first.
int OfferEngine(TmqHostApp* h, int stage, void* arg) {
  int r = h->lifeCycle(stage, tmq_hc_GetContext(), arg);
  tmq_sys_Log("stage %d: engine answers %d", stage, r);
  return r;
}

// Opens the clip to the whole main window before a repaint, so that a smaller clip left by earlier
// drawing does not cut it. Does nothing while the drawing module or its slot 0 is absent.
void ResetClip() {
  auto* gfx = static_cast<TmqGfxApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_GFX));
  if (gfx && gfx->slot[0]) reinterpret_cast<TmqGfxResetClipFn>(reinterpret_cast<TmqFn>(gfx->slot[0]))(nullptr, 0);
}

}  // namespace

// Answers -1 when a precondition is missing or a party refuses a stage. The answer 1 also covers a
// failed registration or creation, so it does not by itself show that a window exists.
int tmq_sys_CreateMainWindow(TmqHostApp* host, int width, int height) {
  TmqContext* c = tmq_hc_GetContext();
  if (!c || !host || !host->windowInfo) return -1;
  TmqWindowInfo* info = host->windowInfo;
  TmqSharedSection* shared = tmq_sys_SharedSection();
  // These defaults are set before stage 8 so that the engine and the plug-in can replace them; the
  // class and the window are then built from whatever the record holds afterwards.
  info->brush = plat::GetStockObject(plat::WHITE_BRUSH);
  info->className = shared->className;
  info->title = shared->title;

  // Stage 8: the engine fills the description, the plug-in may set its hooks.
  if (host->lifeCycle && OfferEngine(host, 8, info) == -1) return -1;
  if (OfferPlugin(host, 8, info, 2) == -1) return -1;

  plat::WNDCLASS wc;
  wc.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
  wc.lpfnWndProc = reinterpret_cast<plat::WNDPROC>(&tmq_sys_WndProc);
  wc.hInstance = info->instance;
  wc.hIcon = info->icon;
  wc.hbrBackground = static_cast<plat::HBRUSH>(info->brush);
  wc.lpszClassName = info->className;
  info->classAtom = plat::RegisterClass(&wc);
  if (info->classAtom == 0) return 1;

  // Stage 9: a plug-in may create the window itself.
  int r = OfferPlugin(host, 9, info, 2);
  if (r == -1) return -1;
  // 0 and 2 both lead on to the creation below. Another answer ends the work here, and the later
  // steps, stage 10 and the final placing, are skipped.
  if (r != 0 && r != 2) return 1;

  plat::HWND w = plat::CreateWindowEx(0, info->className, info->title, plat::WS_VISIBLE,
                                      plat::CW_USEDEFAULT, plat::CW_USEDEFAULT, plat::CW_USEDEFAULT,
                                      plat::CW_USEDEFAULT, nullptr, nullptr, info->instance, nullptr);
  // Stored before stage 10, so both parties find the handle in the record they are given.
  info->window = w;
  if (!w) return 1;

  r = OfferPlugin(host, 10, info, 2);
  if (r == -1) return -1;
  if (r != 0 && r != 2) return 1;
  // The order is the reverse of stage 8: the plug-in comes first, then the engine. The engine must
  // answer exactly 1 for the window to be placed, whereas the plug-in goes on with 0 or 2.
  if (host->lifeCycle) {
    r = OfferEngine(host, 10, info);
    if (r == -1) return -1;
    if (r != 1) return 1;
  }
  // This call changes only the stacking order, as its flags keep size and position; the next one
  // puts the window at the origin with the requested size.
  plat::SetWindowPos(w, plat::HWND_TOP, 0, 0, 0, 0, plat::SWP_NOSIZE | plat::SWP_NOMOVE);
  plat::MoveWindow(w, 0, 0, width, height, true);
  return 1;
}

// Answers 1 when a hook took the message, which a hook says by returning 0. The filter sees the
// message only if hook2 is absent or let it pass, and receives hook2's answer as its last argument
// (0 without a hook2).
int tmq_sys_CallHostHooks(TmqWindowInfo* info, TmqWnd window, uint32_t message, uintptr_t wParam,
                          intptr_t lParam) {
  if (!info) return 0;
  intptr_t answer = 0;
  if (info->hook2) {
    answer = info->hook2(window, message, wParam, lParam);
    if (answer == 0) return 1;
  }
  if (info->inputFilter && info->inputFilter(window, message, wParam, lParam, answer) == 0) return 1;
  return 0;
}

// Turns key, move and left-button messages into an event; for other messages it answers false and
// leaves the event cleared.
bool tmq_sys_TranslateInput(uint32_t message, uintptr_t wParam, intptr_t lParam, TmqUiEvent* ev) {
  *ev = TmqUiEvent{};
  switch (message) {
    case plat::WM_KEYDOWN:
    case plat::WM_KEYUP:
      ev->kind = TMQ_EV_KEY;
      ev->state = message == plat::WM_KEYDOWN ? TMQ_EV_PRESS : TMQ_EV_RELEASE;
      ev->key = tmq_sys_FindKeyIndex(static_cast<int32_t>(wParam));
      return true;
    case plat::WM_MOUSEMOVE:
    case plat::WM_LBUTTONDOWN:
    case plat::WM_LBUTTONUP: {
      ev->kind = TMQ_EV_POINTER;
      ev->state = message == plat::WM_MOUSEMOVE     ? TMQ_EV_MOVE
                  : message == plat::WM_LBUTTONDOWN ? TMQ_EV_PRESS
                                                    : TMQ_EV_RELEASE;
      // An lParam of 0x00640032 gives x = 50 and y = 100. The host's conversion works on 32-bit
      // values, so the narrowing to the event's 16 bits comes after it.
      int32_t x = plat::LOWORD(static_cast<uintptr_t>(lParam));
      int32_t y = plat::HIWORD(static_cast<uintptr_t>(lParam));
      TmqHostApp* h = tmq_sys_HostApp();
      if (h && h->unscalePoint) h->unscalePoint(&x, &y);
      ev->x = static_cast<int16_t>(x);
      ev->y = static_cast<int16_t>(y);
      return true;
    }
    default:
      return false;
  }
}

// Offers each message in turn to hook1, the HMI handler, the page manager or start screen, and the
// host hooks. The first two say "handled" with 0, which skips only the page-manager part: the host
// hooks still run, and without a stored result the message still reaches DefWindowProc.
intptr_t tmq_sys_WndProc(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  TmqContext* c = tmq_hc_GetContext();
  if (!c) return 0;
  TmqHostApp* h = c->hostApp;
  TmqWindowInfo* info = InfoOf(h);
  // -1 stands for "no result". Both this value and the flag outlive a call, so they are reset here
  // to keep an earlier message's answer from being returned for this one.
  tmq_sys_SetWndProcResult(-1);
  g_commandAnswered = false;

  bool done = false;
  if (info && info->hook1 && info->hook1(window, message, wParam, lParam) == 0) done = true;
  if (!done && info && info->hmiHandler && info->hmiHandler(window, message, wParam, lParam) == 0)
    done = true;

  if (!done && c->pageManager) {
    TmqPageManagerOps* pm = tmq_sys_PageManagerOps();
    const uint32_t base = h ? h->messageBase : TMQ_WM_USER;
    TmqUiEvent ev;
    if (message == base + 3) {
      // With wParam 1 the map is redrawn before the page, so that the page is painted after the
      // map has changed.
      if (wParam == 1 && h && h->mapTable[TMQ_MAPW_REDRAW_EX])
        reinterpret_cast<TmqMapRedrawExFn>(h->mapTable[TMQ_MAPW_REDRAW_EX])(1, 0, 0);
      ResetClip();
      tmq_sys_PageRedraw(1);
      tmq_sys_CallHostHooks(info, window, message, wParam, lParam);
      // Redraw requests queued meanwhile are served by this one.
      plat::MSG m;
      while (tmq_sys_PortPeek(&m, window, base + 3, base + 3, plat::PM_REMOVE)) {
      }
      return 0;
    }
    if (message == plat::WM_PAINT) {
      plat::PAINTSTRUCT ps;
      // BeginPaint validates the update region; without the pair WM_PAINT would keep coming back.
      plat::BeginPaint(H(window), &ps);
      ResetClip();
      tmq_sys_PageRedraw(0);
      tmq_sys_CallHostHooks(info, window, message, wParam, lParam);
      plat::EndPaint(H(window), &ps);
      return 0;
    }
    // Skips DefWindowProc, which would fill the window with the class brush before the page is
    // painted over it.
    if (message == plat::WM_ERASEBKGND) return 0;
    // The wheel is not a page-manager event; the page manager may take it raw.
    // While no page is open the start screen takes the input.
    const bool startScreen = tmq_sys_ShowsStartScreen();
    // A wheel message taken here ends without the host hooks. One that nobody takes is not
    // translated below either, and goes on to the hooks and DefWindowProc.
    if (message == plat::WM_MOUSEWHEEL &&
        ((pm && pm->op[TMQ_PM_RAW_MESSAGE] &&
          reinterpret_cast<TmqPmRawMessageFn>(pm->op[TMQ_PM_RAW_MESSAGE])(window, message, wParam, lParam) == 1) ||
         (startScreen && tmq_sys_StartScreenMessage(window, message, wParam, lParam) == 1)))
      return 0;
    // Each receiver is asked only while the answer is still 0: the page manager's dispatch, its
    // raw-message slot, then the start screen's two entries.
    if (tmq_sys_TranslateInput(message, wParam, lParam, &ev)) {
      int answer = 0;
      if (pm && pm->op[TMQ_PM_DISPATCH_INPUT])
        answer = reinterpret_cast<TmqPmDispatchInputFn>(pm->op[TMQ_PM_DISPATCH_INPUT])(&ev);
      if (answer == 0 && pm && pm->op[TMQ_PM_RAW_MESSAGE])
        answer = static_cast<int>(reinterpret_cast<TmqPmRawMessageFn>(pm->op[TMQ_PM_RAW_MESSAGE])(
            window, message, wParam, lParam));
      if (answer == 0 && startScreen) answer = tmq_sys_StartScreenInput(&ev);
      if (answer == 0 && startScreen)
        answer = static_cast<int>(tmq_sys_StartScreenMessage(window, message, wParam, lParam));
      // Only 1 means taken. Another nonzero answer stops the asking above, yet the message still
      // goes on to the common end below.
      if (answer == 1) {
        tmq_sys_CallHostHooks(info, window, message, wParam, lParam);
        return 0;
      }
    }
  }

  // The hooks run before the result is read, so a result that one of them stores counts as the
  // window's answer.
  tmq_sys_CallHostHooks(info, window, message, wParam, lParam);
  intptr_t result = tmq_sys_GetWndProcResult();
  if (result == -1 && !(message == plat::WM_COPYDATA && g_commandAnswered))
    return plat::DefWindowProc(H(window), message, wParam, lParam);
  // Reached with -1 only for an answered external command: its sender gets the -1 itself instead
  // of DefWindowProc's answer.
  return result;
}

int tmq_sys_RunMessageLoop(TmqWnd window) {
  TmqPortApi* port = tmq_sys_Port();
  plat::MSG m;
  for (;;) {
    // The platform table's getMessage takes precedence, so an installed replacement controls the
    // waiting of the whole loop.
    int got = port && port->getMessage ? port->getMessage(&m, window, 0, 0)
                                       : tmq_sys_GetMessage(&m, window, 0, 0);
    // 0 is WM_QUIT and -1 an error. Both must end the loop, since after an error there is no valid
    // message to dispatch.
    if (got == 0 || got == -1) break;
    plat::TranslateMessage(&m);
    plat::DispatchMessage(&m);
  }
  return 0;
}

// Handles at most one waiting message and does not block. An answer of 0 can mean no window, an
// empty queue, or a message whose procedure answered 0.
intptr_t tmq_sys_PumpMessage(TmqWnd window) {
  if (!window) window = tmq_sys_GetMainWindow();
  if (!window || window == reinterpret_cast<TmqWnd>(intptr_t{-1})) return 0;
  plat::MSG m;
  if (!tmq_sys_PortPeek(&m, window, 0, 0, plat::PM_REMOVE)) return 0;
  plat::TranslateMessage(&m);
  return plat::DispatchMessage(&m);
}

// Queues the message and returns without waiting for it to be handled, unlike tmq_sys_SendMessage,
// which brings back the window procedure's answer.
int tmq_sys_PostMessage(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return plat::PostMessage(H(window), message, wParam, lParam) ? 1 : 0;
}

intptr_t tmq_sys_SendMessage(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return plat::SendMessage(H(window), message, wParam, lParam);
}

int tmq_sys_PeekMessage(void* message, TmqWnd window, uint32_t first, uint32_t last, uint32_t remove) {
  return plat::PeekMessage(static_cast<plat::MSG*>(message), H(window), first, last, remove) ? 1 : 0;
}

// The answer is passed on unchanged, not reduced to 0 or 1, because the message loop has to
// recognise -1.
int tmq_sys_GetMessage(void* message, TmqWnd window, uint32_t first, uint32_t last) {
  return plat::GetMessage(static_cast<plat::MSG*>(message), H(window), first, last);
}

// ---- the HMI shell's handler and filter ----

namespace {

void KeepPointer(uint32_t message, intptr_t lParam) {
  TmqStartupLinks* links = tmq_sys_StartupLinks();
  uint8_t* valid = nullptr;
  TmqUiEvent* kept = links->pointerRecord ? links->pointerRecord(&valid) : nullptr;
  // The record and its valid flag are both needed; without either, nothing is kept.
  if (!kept || !valid) return;
  *kept = TmqUiEvent{};
  kept->kind = TMQ_EV_POINTER;
  // Everything but a button release is recorded as a press, moves included.
  kept->state = message == plat::WM_LBUTTONUP ? TMQ_EV_RELEASE : TMQ_EV_PRESS;
  kept->x = plat::GET_X_LPARAM(lParam);
  kept->y = plat::GET_Y_LPARAM(lParam);
  *valid = 1;
}

}  // namespace

namespace {

// A press or release handed on by the HMI handler: tips, the page registry's
// tap handler and the popup filter.
intptr_t PointerToHmi(uint32_t message, intptr_t lParam) {
  TmqStartupLinks* l = tmq_sys_StartupLinks();
  TmqUiEvent ev{};
  ev.kind = TMQ_EV_POINTER;
  ev.state = message == plat::WM_LBUTTONDOWN ? TMQ_EV_PRESS : TMQ_EV_RELEASE;
  ev.x = plat::GET_X_LPARAM(lParam);
  ev.y = plat::GET_Y_LPARAM(lParam);
  if (message == plat::WM_LBUTTONDOWN) {
    // The tap handler's answer is not used: the tips and the popup filter get the press in any
    // case.
    if (l->pageTapHandler) l->pageTapHandler(&ev);
    if (l->toggleResultTip) l->toggleResultTip(&ev);
    if (l->selectMapTips) l->selectMapTips(0);
    *tmq_sys_StateByte(TMQ_HS_PRESS) = 0;
  } else {
    // The hold flag works once: it spares the tips on this release and is then cleared, so the
    // next release hides them again unless it is set anew.
    if (!*tmq_sys_StateByte(TMQ_HS_TIPS_HOLD) && l->selectMapTips) l->selectMapTips(0);
    *tmq_sys_StateByte(TMQ_HS_TIPS_HOLD) = 0;
  }
  // 0 tells the caller that the popup filter took the event; 1 lets it travel on to the page
  // manager.
  return l->filterPopupInput && l->filterPopupInput(&ev) == 1 ? 0 : 1;
}

}  // namespace

// Follows the convention tmq_sys_WndProc tests for: 0 ends the handling, 1 passes the message on
// to the page manager. The answer meant for the sender of a message travels separately, through
// tmq_sys_SetWndProcResult.
intptr_t tmq_hmi_WndProc(TmqWnd window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  TmqHostApp* h = tmq_sys_HostApp();
  TmqStartupLinks* l = tmq_sys_StartupLinks();
  const uint32_t base = h ? h->messageBase : TMQ_WM_USER;
  const bool pointer = message == plat::WM_MOUSEMOVE || message == plat::WM_LBUTTONDOWN ||
                       message == plat::WM_LBUTTONUP;
  // Done ahead of the switch so that moves are kept too; they have no case below and leave with 1.
  if (pointer && tmq_sys_ConfigByte(1204)) KeepPointer(message, lParam);

  switch (message) {
    case plat::WM_ACTIVATE: {
      const int how = plat::LOWORD(wParam);
      if (tmq_sys_ConfigByte(1193) == 2) {
        tmq_sys_FlushMouseMessages();
        if (how == plat::WA_INACTIVE) *tmq_sys_StateByte(TMQ_HS_ACTIVE) = 0;
        if (how == plat::WA_ACTIVE || how == plat::WA_CLICKACTIVE) *tmq_sys_StateByte(TMQ_HS_ACTIVE) = 1;
      } else if (tmq_sys_ConfigByte(1193) == 1) {
        tmq_sys_FlushInputMessages();
      }
      // Only the last decimal digit counts: 4 and 14 switch this on, 40 does not. The byte set
      // here later holds back the page redraws of the simulated drive.
      if (tmq_sys_ConfigByte(1195) % 10 == 4) *tmq_sys_StateByte(TMQ_HS_BACKGROUND) = how == 0 ? 1 : 0;
      return 0;
    }
    case plat::WM_PAINT: {
      plat::PAINTSTRUCT ps;
      plat::BeginPaint(H(window), &ps);
      // The words are read as signed, so 65535 means -1 and the window can start left of or above
      // the screen's origin. Without a configuration both are 0 and the window is not moved.
      const int16_t x = static_cast<int16_t>(tmq_sys_ConfigWord16(508));
      const int16_t y = static_cast<int16_t>(tmq_sys_ConfigWord16(510));
      if (x != 0 || y != 0)
        plat::MoveWindow(H(window), x, y, tmq_sys_ConfigWord16(0), tmq_sys_ConfigWord16(2),
                         tmq_sys_ConfigByte(507) != 0);
      ResetClip();
      tmq_sys_PageRedraw(0);
      plat::EndPaint(H(window), &ps);
      return 0;
    }
    case plat::WM_WINDOWPOSCHANGED:
      if (tmq_sys_ConfigByte(1193) == 4) tmq_sys_FlushInputMessages();
      return 0;
    case plat::WM_COPYDATA: {
      // External commands, not while the start-up is blocked.
      const int state = l->startupState ? l->startupState() : 0;
      // Answering 1 leaves the result unset, so a refused command ends in DefWindowProc unless a
      // later hook stores a result.
      if (wParam != 0x9999 || state == 2 || !l->onCopyData) return 1;
      const intptr_t answer = l->onCopyData(0x9999, reinterpret_cast<const void*>(lParam));
      // The return value can only say "handled", so the command's answer is stored for
      // tmq_sys_WndProc to return.
      tmq_sys_SetWndProcResult(answer);
      // -1 (planning failed) is an answer too, not "no result".
      g_commandAnswered = true;
      return 0;
    }
    case plat::WM_KEYDOWN: {
      TmqUiEvent ev{};
      ev.kind = TMQ_EV_KEY;
      ev.state = TMQ_EV_PRESS;
      ev.key = tmq_sys_FindKeyIndex(static_cast<int32_t>(wParam));
      // The tips react to every key press, before it is known whether the key mapping takes it.
      if (l->toggleResultTip) l->toggleResultTip(&ev);
      if (l->selectMapTips) l->selectMapTips(0);
      // The meaning is turned round here: the mapping reports a taken key with nonzero, this
      // handler with 0.
      return l->mapHardwareKey && l->mapHardwareKey(wParam, lParam) ? 0 : 1;
    }
    case plat::WM_TIMER:
      return l->onTimer ? l->onTimer(wParam) : 1;
    case plat::WM_LBUTTONDOWN:
      // The debug hotspots come first; a tap they take reaches neither the tips nor the page.
      if (l->debugHotspotTap &&
          l->debugHotspotTap(plat::GET_X_LPARAM(lParam), plat::GET_Y_LPARAM(lParam)))
        return 0;
      return PointerToHmi(message, lParam);
    case plat::WM_LBUTTONUP:
      return PointerToHmi(message, lParam);
    default:
      break;
  }
  // The messages from here on are compared one by one because the base is known only at run time
  // and cannot be a case label.
  if (message == base + 1) {
    // One step of the simulated drive, then the page shows it (not while the
    // system is in the background).
    if (tmq_sys_ConfigByte(1194) == 1 && l->isLayerVisible &&
        l->isLayerVisible(2013013, "StatusOperation"))
      return 0;
    auto* sim = static_cast<TmqSimDriveApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_SIMDRIVE));
    // The step is taken in the background as well; only the redraw after it is held back.
    if (sim && sim->slot[6]) sim->slot[6]();
    if (!*tmq_sys_StateByte(TMQ_HS_BACKGROUND)) tmq_sys_PageRedraw(0);
    return 0;
  }
  if (message == base + 2) {
    if (l->openSimulatedDrive) l->openSimulatedDrive();
    // Answers 1 although the request was acted on, so the message still passes through the rest of
    // the window procedure.
    return 1;
  }
  if (message == base + 6) return l->handlePositionEvent ? l->handlePositionEvent() : 1;
  if (message == TMQ_MSG_ONE_KEY || message == TMQ_MSG_ONE_KEY_LOCATE) {
    // A zero setting, which is also what a missing configuration gives, swallows the request
    // without any action.
    if (tmq_sys_ConfigWord16(1212) != 0) {
      plat::SetForegroundWindow(H(window));
      if (l->oneKeyService) l->oneKeyService(static_cast<int>(message));
    }
    return 0;
  }
  return 1;
}

// Only watches: the constant 1 means tmq_sys_CallHostHooks never counts a message as taken on its
// account.
intptr_t tmq_hmi_InputFilter(TmqWnd window, uint32_t message, uintptr_t, intptr_t lParam, intptr_t) {
  TmqStartupLinks* l = tmq_sys_StartupLinks();
  TmqHostApp* h = tmq_sys_HostApp();
  const uint32_t base = h ? h->messageBase : TMQ_WM_USER;
  // These are a position only for button messages. For keys lParam carries the repeat count and
  // flags, so the overlay must go by the message before using x and y.
  const int x = plat::GET_X_LPARAM(lParam);
  const int y = plat::HIWORD(static_cast<uintptr_t>(lParam));
  if (message == plat::WM_LBUTTONUP) {
    if (tmq_sys_ConfigByte(480)) tmq_sys_FlushClicks(window);
    if (l->debugOverlay) l->debugOverlay(message, x, y);
  } else if (message == plat::WM_KEYDOWN || message == plat::WM_KEYUP ||
             message == plat::WM_LBUTTONDOWN || message == base + 1 || message == base + 5 ||
             message == base + 6) {
    if (l->debugOverlay) l->debugOverlay(message, x, y);
  }
  return 1;
}
