// The handwriting pad: pen handling, the point buffer, stroke drawing, the
// recognition timer and the recogniser call.
#include "hmi/input/handwriting_pad.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/core_block.h"
#include "core/shell.h"
#include "core/startup.h"
#include "hmi/input/candidates.h"
#include "hmi/input/input_box.h"
#include "hmi/input/input_services.h"
#include "hmi/input/input_state.h"
#include "hmi/input/keyboard_widgets.h"
#include "hwr/hwr.h"
#include "platform/gdi.h"
#include "platform/window.h"
#include "ui/controls.h"
#include "ui/shared.h"

using namespace hmi_pad;
using InputState = hmi_input::TmqInputState;

namespace {

// Collects pen points in a fixed buffer, draws them as they arrive and, once the pen has rested,
// recognises the whole input and types the first accepted code. Touches pass through the pen
// handlers to tmq_hmi_AddPadPoint, which scales, filters, stores and draws; markers in the same
// buffer close strokes and the input. Pen up starts a timer and pen down stops it, so several
// strokes join into one input. The shared input state holds buffer, counters and pad state; a
// table of replaceable functions supplies timer, drawing and recogniser. Set-up provides the pad
// rectangle, and without an open context recognition yields nothing.
TmqPadServices initial_services() {
  TmqPadServices s{};
  s.recognize = tmq_hwr_Recognize;
  return s;
}
TmqPadServices g_services = initial_services();
TmqPadServices& svc() { return g_services; }
InputState& in() { return tmq_hmi_Input(); }

// The recogniser's codes of the last recognition, zero-terminated.
uint16_t g_codes[kMaxResultCodes + 1];
// The open context: the pad's own allocation, or the one the data blocks
// reserve (then remembered here).
bool g_ownContext = false;
// Non-null just while the open context lies on the data blocks; g_ownContext is false then, so the
// block is never passed to free.
void* g_blockContext = nullptr;

// A context opened on the data blocks lives as long as they do: once they
// were freed (or made anew elsewhere) the pointer is dropped without
// touching the memory.
void* live_context() {
  InputState& s = in();
  // A changed area address means the remembered block is gone. The state's pointer is cleared only
  // if it still names that block, so another context set there survives.
  if (g_blockContext != nullptr && g_blockContext != tmq_hmi_HwrContextArea()) {
    if (s.hwrContext == g_blockContext) s.hwrContext = nullptr;
    g_blockContext = nullptr;
  }
  return s.hwrContext;
}

// Both markers are negative in both coordinates, so one sign test tells pen points from stroke and
// input ends.
bool is_pen_point(const int16_t* p) { return p[0] >= 0 && p[1] >= 0; }

const char* top_name() {
  const TmqInputServices& s = tmq_hmi_InputServices();
  const char* name = s.topPageName != nullptr ? s.topPageName() : nullptr;
  return name != nullptr ? name : "";
}

// The flag is cleared even without a kill service, because start_timer does nothing while it is
// set.
void kill_timer() {
  if (svc().killTimer) svc().killTimer();
  in().padTimerRunning = 0;
}

// Remembers the page on top along with starting the timer, so that the callback can tell whether
// the input still belongs to the page shown.
void start_timer() {
  if (in().padTimerRunning) return;
  tmq_hmi_PageTag(top_name(), in().padTimerPage);
  in().padTimerRunning = 1;
  if (svc().startTimer) svc().startTimer(svc().delayMs, tmq_hmi_OnRecognitionTimer);
}

// Tests against the pad shrunk by the margin, borders included. With left 100, width 200 and
// margin 5, x from 105 to 295 is accepted.
bool inside_pad(int32_t x, int32_t y) {
  const InputState& s = in();
  const int32_t m = s.padMargin;
  const int32_t left = s.padRect[0], top = s.padRect[1], width = s.padRect[2], height = s.padRect[3];
  return x >= left + m && x <= left + width - m && y >= top + m && y <= top + height - m;
}

// Does no bounds check: tmq_hmi_AddPadPoint calls it with padCount below kPenEntries, which leaves
// the last two entries free for the closing markers.
void store(int32_t x, int32_t y) {
  InputState& s = in();
  s.padPoints[s.padCount][0] = static_cast<int16_t>(x);
  s.padPoints[s.padCount][1] = static_cast<int16_t>(y);
  ++s.padCount;
}

// Compares the current page's four-byte tag with the one start_timer stored; the full names are
// not kept.
bool top_is_remembered() {
  char tag[4];
  tmq_hmi_PageTag(top_name(), tag);
  return std::memcmp(tag, in().padTimerPage, sizeof tag) == 0;
}

// ---- the engine's platform side ----

void plat_start_timer(uint32_t ms, void (*fire)()) { shared_ui::StartTimer(kRecognitionTimer, ms, fire); }
void plat_kill_timer() { shared_ui::KillTimer(kRecognitionTimer); }
// Without a hook the answer is 1, so the pad goes on to store the point itself; 0 would make
// tmq_hmi_AddPadPoint drop it.
int plugin_point(int32_t x, int32_t y) {
  auto hook = shared_ui::Hook<int (*)(int32_t, int32_t)>(kHookPadPoint);
  return hook != nullptr ? hook(x, y) : 1;
}
int plugin_draw() {
  auto hook = shared_ui::Hook<int (*)()>(kHookPadDraw);
  return hook != nullptr ? hook() : 1;
}
void scale_point(int32_t* x, int32_t* y) {
  TmqCore* core = tmq_hc_GetCore();
  if (core != nullptr && core->portApi.scalePoint != nullptr) core->portApi.scalePoint(x, y);
}

// The pen on the main window's device context, made for one drawing.
struct PadPen {
  plat::HWND window = nullptr;
  plat::HDC dc = nullptr;
  plat::HPEN pen = nullptr;
  plat::HBRUSH brush = nullptr;
  plat::HGDIOBJ oldPen = nullptr;
};
PadPen g_pen;
constexpr plat::COLORREF kPenColour = plat::RGB(0, 0, 255);
constexpr int kPenWidth = 3;

// On 0 nothing stays acquired, so plat_end_draw must follow only a result of 1. The replaced pen
// is kept because it has to be selected back before the new one is deleted.
int plat_begin_draw() {
  g_pen.window = static_cast<plat::HWND>(tmq_sys_GetMainWindow());
  if (g_pen.window == nullptr) return 0;
  g_pen.dc = plat::GetDC(g_pen.window);
  if (g_pen.dc == nullptr) return 0;
  g_pen.pen = plat::CreatePen(0, kPenWidth, kPenColour);
  g_pen.brush = plat::CreateSolidBrush(kPenColour);
  g_pen.oldPen = plat::SelectObject(g_pen.dc, g_pen.pen);
  return 1;
}
void plat_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  plat::MoveToEx(g_pen.dc, x0, y0, nullptr);
  plat::LineTo(g_pen.dc, x1, y1);
}
void plat_dot(int32_t x, int32_t y) {
  // FillRect leaves out the right and bottom edges, hence the extra 1: for x = 50 the rectangle
  // runs from 48 to 53 and fills columns 48 to 52.
  const plat::RECT r{x - kDotRadius, y - kDotRadius, x + kDotRadius + 1, y + kDotRadius + 1};
  plat::FillRect(g_pen.dc, &r, g_pen.brush);
}
void plat_end_draw() {
  // The old pen goes back first, since GDI objects must not be deleted while selected into a
  // device context. The context is released last, and the struct is emptied so no stale handle
  // remains.
  plat::SelectObject(g_pen.dc, g_pen.oldPen);
  plat::DeleteObject(g_pen.pen);
  plat::DeleteObject(g_pen.brush);
  plat::ReleaseDC(g_pen.window, g_pen.dc);
  g_pen = PadPen{};
}
int drop_down_open() { return in().dropDownOpen; }
int pad_layer_shown() { return shared_ui::LayerIdVisible(kPadLayer) ? 1 : 0; }

int32_t pad_pen_state() { return in().padState; }

}  // namespace

TmqPadServices& tmq_hmi_PadServices() { return g_services; }
void tmq_hmi_ResetPadServices() { g_services = initial_services(); }

// ---- the recogniser's context ----

uint32_t tmq_hmi_GetHwrContextSize() {
  const uint32_t size = tmq_hwr_GetContextSize();
  return size >= 1 && size <= 0xFFFFF ? size : 0;
}

// Closes an open context first, so calling it again does not leak the old one. The globals are set
// only after the recogniser accepted the block; after a failure hwrContext is null. Gives 0 on
// success and -1 otherwise.
int32_t tmq_hmi_OpenHwr() {
  tmq_hmi_CloseHwr();
  const uint32_t size = tmq_hmi_GetHwrContextSize();
  if (size == 0) return -1;
  // The context the data blocks reserve; without blocks (or a reservation)
  // one of the pad's own. The recogniser wants it zero-filled.
  void* context = tmq_hmi_HwrContextArea();
  // The reserved area is used only when its size matches exactly; a larger or smaller reservation
  // also leads to an allocation.
  const bool own = context == nullptr || tmq_hmi_ReservedHwrContextSize() != size;
  if (own) {
    context = std::calloc(1, size);
    if (context == nullptr) return -1;
  } else {
    std::memset(context, 0, size);
  }
  if (tmq_hwr_Open(context, nullptr) != 0) {
    if (own) std::free(context);
    return -1;
  }
  in().hwrContext = context;
  g_ownContext = own;
  g_blockContext = own ? nullptr : context;
  return 0;
}

// Goes through live_context, so a context whose data blocks have gone is forgotten without a call
// to the recogniser. The recogniser closes the block before it is freed, as it still works on that
// memory. A second call finds null and returns.
void tmq_hmi_CloseHwr() {
  void* context = live_context();
  if (context == nullptr) return;
  tmq_hwr_Close(context);
  in().hwrContext = nullptr;
  if (g_ownContext) std::free(context);
  g_ownContext = false;
  g_blockContext = nullptr;
}

// ---- set-up and reset ----

void tmq_hmi_JoinPadPlatform() {
  TmqPadServices& p = svc();
  p.startTimer = plat_start_timer;
  p.killTimer = plat_kill_timer;
  p.scalePoint = scale_point;
  p.dropDownOpen = drop_down_open;
  p.padLayerShown = pad_layer_shown;
}

// Needs the pad widget on the page; without it nothing changes, and the rectangle and services of
// an earlier set-up stay in force.
void tmq_hmi_SetupHandwritingPad() {
  TmqUiHandle pad = shared_ui::WidgetById(kPadWidget);
  if (pad == nullptr) return;
  InputState& s = in();
  const int32_t margin = shared_ui::Config(kConfMargin);
  s.padMargin = margin < 1 ? kDefaultMargin : margin;
  TmqUiArea a{};
  tmq_ui_Ops(pad)->GetRect(pad, &a);
  s.padRect[0] = a.left;
  s.padRect[1] = a.top;
  // The widget's corners are inclusive, so a pad from 10 to 309 is stored with width 300.
  // inside_pad and tmq_hmi_PadRectToKeep rely on this form.
  s.padRect[2] = static_cast<int16_t>(a.right - a.left + 1);
  s.padRect[3] = static_cast<int16_t>(a.bottom - a.top + 1);
  tmq_ui_Ops(pad)->SetInputHandler(pad, tmq_hmi_PadOnInput);

  TmqPadServices& p = svc();
  p.startTimer = plat_start_timer;
  p.killTimer = plat_kill_timer;
  p.delayMs = shared_ui::ConfigU16(kConfRecognitionDelay);
  p.scalePoint = scale_point;
  p.pluginPoint = plugin_point;
  p.pluginDraw = plugin_draw;
  // The strokes go where the page services draw (the main window's
  // surface, shown at once); the window's own pen only without them.
  if (p.beginDraw == nullptr || p.drawLine == nullptr || p.endDraw == nullptr) {
    p.beginDraw = plat_begin_draw;
    p.drawLine = plat_line;
    p.drawDot = plat_dot;
    p.endDraw = plat_end_draw;
  }
  p.dropDownOpen = drop_down_open;
  p.padLayerShown = pad_layer_shown;
  // The keyboards' input filter ends a stroke whose pen leaves the pad.
  TmqKeyboardWidgets& w = tmq_hmi_KeyboardWidgets();
  w.padState = [] { return static_cast<int>(pad_pen_state()); };
  w.padPenUp = [](int32_t x, int32_t y) { tmq_hmi_OnPadPenUp(x, y); };
}

// Returns 0 on each path, whether or not the pen handlers used the touch.
int32_t tmq_hmi_PadOnInput(TmqUiHandle, const TmqUiEvent* e) {
  if (e == nullptr || e->kind != TMQ_UI_EV_TOUCH) return 0;
  if (e->state == TMQ_UI_TOUCH_PRESS) return tmq_hmi_OnPadPenDown(e->x, e->y);
  if (e->state == TMQ_UI_TOUCH_MOVE) return tmq_hmi_OnPadPenMove(e->x, e->y);
  if (e->state == TMQ_UI_TOUCH_RELEASE) return tmq_hmi_OnPadPenUp(e->x, e->y);
  return 0;
}

// Drops the pending input by resetting the count; the old points stay in the buffer until
// tmq_hmi_ClearPad zeroes them at the next pen down. Killing the timer keeps a waiting input from
// being recognised afterwards.
void tmq_hmi_ResetHandwritingPad() {
  InputState& s = in();
  s.padState = kIdle;
  s.padCount = 0;
  s.padDrawn = 0;
  s.padStrokePoints = 0;
  s.candidateCount = 0;
  s.candidatePage = 0;
  kill_timer();
}

void tmq_hmi_ClearPad() {
  InputState& s = in();
  std::memset(s.padPoints, 0, sizeof s.padPoints);
  s.padCount = 0;
  s.padDrawn = 0;
  s.candidatePage = 0;
  // With a count of 0 this draws no stroke, but a plug-in that draws the strokes itself is still
  // called and can see the empty buffer.
  tmq_hmi_DrawPadStrokes();
}

// ---- points ----

void tmq_hmi_AddPadPoint(int32_t x, int32_t y) {
  InputState& s = in();
  const bool pen = x >= 0 && y >= 0;
  // Scaling and the plug-in see pen points only: a scaled or dropped marker
  // would break the stroke structure.
  if (pen) {
    if (svc().scalePoint) svc().scalePoint(&x, &y);
    if (svc().pluginPoint && svc().pluginPoint(x, y) == 0) return;
  }
  // From here on padCount stays at 510. Entries 510 and 511 get the two markers, so a full buffer
  // is properly closed at once and further points are ignored.
  if (s.padCount >= kPenEntries) {
    s.padPoints[kPenEntries][0] = s.padPoints[kPenEntries][1] = kStrokeEnd;
    s.padPoints[kPenEntries + 1][0] = s.padPoints[kPenEntries + 1][1] = kInputEnd;
    return;
  }
  const int32_t n = s.padCount;
  const int16_t* prev1 = n >= 1 ? s.padPoints[n - 1] : nullptr;
  const int16_t* prev2 = n >= 2 ? s.padPoints[n - 2] : nullptr;
  if (svc().smoothing) {
    // Averaged only with pen points of the same input, never with a marker.
    if (x > 0 && y > 0) {
      // For example, x = 115 after 100 and 106 becomes 321 / 3 = 107. The earlier values are the
      // stored, already averaged ones. The stroke's second point has one predecessor and is
      // averaged with that alone.
      if (s.padStrokePoints >= 3 && prev2 != nullptr && is_pen_point(prev1) && is_pen_point(prev2)) {
        x = (x + prev1[0] + prev2[0]) / 3;
        y = (y + prev1[1] + prev2[1]) / 3;
      } else if (s.padStrokePoints == 2 && prev1 != nullptr && is_pen_point(prev1)) {
        x = (x + prev1[0]) / 2;
        y = (y + prev1[1]) / 2;
      }
    }
  } else if (pen && prev1 != nullptr && is_pen_point(prev1) && std::abs(x - prev1[0]) <= kSmoothingDistance &&
             std::abs(y - prev1[1]) <= kSmoothingDistance) {
    return;
  }
  store(x, y);
  tmq_hmi_DrawPadStrokes();
}

// A press in the margin or outside leaves state and timer alone. A press during the waiting time
// adds a stroke to the same input, because just the idle or unset state clears the buffer.
int32_t tmq_hmi_OnPadPenDown(int32_t x, int32_t y) {
  if (!inside_pad(x, y)) return 0;
  InputState& s = in();
  kill_timer();
  // The blinking cursor asks for redraws, so it rests while the user writes;
  // tmq_hmi_OnRecognitionTimer starts it again.
  tmq_hmi_StopCursorTimer();
  if (s.padState == kIdle || s.padState == 0) {
    tmq_hmi_ClearPad();
    if (svc().samplingStep > 0) s.padMoves = 0;
  }
  s.padStrokePoints = 1;
  s.padState = kWriting;
  tmq_hmi_AddPadPoint(x, y);
  return 0;
}

int32_t tmq_hmi_OnPadPenMove(int32_t x, int32_t y) {
  InputState& s = in();
  if (s.padState != kWriting || !inside_pad(x, y)) return 0;
  // Counts the moves skipped by sampling too, so it tells how far the stroke has come and not how
  // many points were stored.
  ++s.padStrokePoints;
  kill_timer();
  const int32_t step = svc().samplingStep;
  if (step > 0) {
    // With a step of 3, moves 0, 3, 6 and so on are kept. The counter restarts with a new input,
    // not with each stroke.
    const bool keep = s.padMoves % step == 0;
    ++s.padMoves;
    if (!keep) return 0;
  }
  tmq_hmi_AddPadPoint(x, y);
  return 0;
}

// Ignored unless a stroke is being written, so a second release adds no second stroke end. The
// position is not tested against the pad, since a stroke has to end wherever the pen was lifted.
int32_t tmq_hmi_OnPadPenUp(int32_t x, int32_t y) {
  InputState& s = in();
  if (s.padState != kWriting) return 0;
  kill_timer();
  // Reset before the last point is added, so smoothing does not average it and the stroke ends
  // where the pen really left.
  s.padStrokePoints = 0;
  // The input filter lifts the pen with (-1, -1): only the stroke end is added.
  if (x >= 0 && y >= 0) tmq_hmi_AddPadPoint(x, y);
  tmq_hmi_AddPadPoint(kStrokeEnd, kStrokeEnd);
  s.padState = kWaiting;
  // The timer was killed above, so the full delay starts anew after the latest stroke and the page
  // tag is taken again.
  start_timer();
  return 0;
}

// Closes the buffer with an input end, recognises it and then clears it; recognition reads the
// buffer, so clearing must come last. If another page is on top by now, the input is not
// recognised and stays in the buffer until the next pen down clears it.
void tmq_hmi_OnRecognitionTimer() {
  InputState& s = in();
  kill_timer();
  tmq_hmi_StartCursorTimer();
  s.padState = kIdle;
  s.padStrokePoints = 0;
  tmq_hmi_AddPadPoint(kInputEnd, kInputEnd);
  if (!top_is_remembered()) return;
  tmq_hmi_RecognizePad();
  tmq_hmi_ClearPad();
}

// ---- drawing ----

void tmq_hmi_DrawPadStrokes() {
  InputState& s = in();
  const int32_t count = std::min<int32_t>(s.padCount, kBufferPairs);
  if (svc().pluginDraw && svc().pluginDraw() == 0) return;
  const int32_t from = std::clamp<int32_t>(s.padDrawn, 0, count);
  if (count > from && svc().beginDraw && svc().beginDraw() != 0) {
    for (int32_t i = from; i < count; ++i) {
      const int16_t* p = s.padPoints[i];
      if (!is_pen_point(p)) continue;
      // Lines join neighbouring pen points, so a marker between two strokes leaves a gap. The
      // first entry of a run has no line, having been reached by the run before.
      if (i > from && is_pen_point(s.padPoints[i - 1]) && svc().drawLine)
        svc().drawLine(s.padPoints[i - 1][0], s.padPoints[i - 1][1], p[0], p[1]);
      if (svc().drawDot) svc().drawDot(p[0], p[1]);
    }
    if (svc().endDraw) svc().endDraw();
  }
  // Steps back one entry so that the next run starts at the last point and can join the new one to
  // it. After 3 points it is 2; the fourth point then gives a dot at entry 2, a line from 2 to 3
  // and a dot at 3.
  s.padDrawn = count > 0 ? count - 1 : 0;
}

void tmq_hmi_RedrawPadStrokes() {
  InputState& s = in();
  // Only strokes still being written or waiting for recognition: a recognised
  // input is cleared from the pad.
  if (s.padCount <= 0 || s.padState == kIdle) return;
  if (svc().padLayerShown && svc().padLayerShown() == 0) return;
  if (svc().dropDownOpen && svc().dropDownOpen() != 0) return;
  // Starting from 0 makes the next drawing cover the whole buffer instead of its newest part.
  s.padDrawn = 0;
  tmq_hmi_DrawPadStrokes();
}

// ---- recognition ----

const uint16_t* tmq_hmi_RecognizeStrokes() {
  const InputState& s = in();
  if (live_context() == nullptr || svc().recognize == nullptr) return nullptr;
  // The buffer up to its input end, at most 20 strokes; an input end always
  // closes the copy, even when the buffer holds none.
  int16_t points[kBufferPairs + 1][2];
  int32_t n = 0, strokes = 0;
  bool ended = false;
  // The copy does not look at padCount: the stored input end stops it, as zeroed entries would
  // count as pen points.
  for (int32_t i = 0; i < kBufferPairs && !ended; ++i) {
    points[n][0] = s.padPoints[i][0];
    points[n][1] = s.padPoints[i][1];
    ++n;
    if (tmq_hmi_GetPadPointKind(i) == kInputEndKind) ended = true;
    // The twentieth stroke end is copied and followed directly by an input end, so later strokes
    // never reach the recogniser.
    if (!ended && tmq_hmi_GetPadPointKind(i) == kStrokeEndKind && ++strokes == kMaxStrokes) {
      points[n][0] = points[n][1] = kInputEnd;
      ++n;
      ended = true;
    }
  }
  if (!ended) {
    points[n][0] = points[n][1] = kInputEnd;
    ++n;
  }
  if (points[0][0] == kInputEnd && points[0][1] == kInputEnd) return nullptr;
  const uint16_t* r = svc().recognize(s.hwrContext, kClassMask, kOptions, &points[0][0]);
  if (r == nullptr) return nullptr;
  // The first value is the number of codes that follow. Limiting it to 1023 leaves the last
  // element of g_codes for the terminating zero.
  const int32_t count = std::min<int32_t>(r[0], kMaxResultCodes);
  // The list is copied, not terminated in place: the recogniser's block ends
  // after its own codes.
  std::memcpy(g_codes, r + 1, static_cast<size_t>(count) * sizeof(uint16_t));
  g_codes[count] = 0;
  return g_codes;
}

// Old candidates are cleared only once there is a result, so a failed recognition leaves them in
// place. Codes refused by tmq_hmi_IsCandidateChar are skipped, and the first one kept is typed.
void tmq_hmi_RecognizePad() {
  const uint16_t* codes = tmq_hmi_RecognizeStrokes();
  if (codes == nullptr) return;
  InputState& s = in();
  tmq_hmi_ClearCandidates();
  int32_t kept = 0;
  for (const uint16_t* c = codes; *c != 0 && kept < hmi_input::kMaxCandidates; ++c)
    if (tmq_hmi_IsCandidateChar(*c)) s.candidates[kept++] = *c;
  s.candidates[kept] = 0;
  s.candidateCount = kept;
  // Read before the first candidate is typed below, so it reflects the text as it was before this
  // input.
  s.noProvisional = tmq_hmi_IsInputFull() ? 1 : 0;
  if (kept > 0) tmq_hmi_SetInputText(hmi_input::Edit(hmi_input::kEditChar, s.candidates[0]));
  s.recognised = 1;
  tmq_hmi_ShareRecognisedText();
  tmq_hmi_ShowCandidates();
}

// ---- read access ----

int32_t tmq_hmi_GetPadPointCount() { return in().padCount; }

// Either output may be null. An index outside the buffer reads as an input end, so a scan by kind
// stops there.
void tmq_hmi_GetPadPoint(int32_t i, int16_t* x, int16_t* y) {
  const bool ok = i >= 0 && i < kBufferPairs;
  if (x) *x = ok ? in().padPoints[i][0] : kInputEnd;
  if (y) *y = ok ? in().padPoints[i][1] : kInputEnd;
}

// Both coordinates must match for a marker; anything else counts as a pen point, including zeroed
// entries.
int32_t tmq_hmi_GetPadPointKind(int32_t i) {
  int16_t x, y;
  tmq_hmi_GetPadPoint(i, &x, &y);
  if (x == kInputEnd && y == kInputEnd) return kInputEndKind;
  if (x == kStrokeEnd && y == kStrokeEnd) return kStrokeEndKind;
  return kPenPoint;
}

// ---- keeping the strokes across redraws ----

int32_t tmq_hmi_PadRectToKeep(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t out[4]) {
  const InputState& s = in();
  if (s.padState != kWaiting || s.padCount == 0) return 0;
  if (svc().dropDownOpen && svc().dropDownOpen() != 0) return 0;
  if (svc().padLayerShown && svc().padLayerShown() == 0) return 0;
  if (!top_is_remembered()) return 0;
  // Turns width and height back into inclusive corners: left 10 and width 300 give right 309.
  const int32_t l = s.padRect[0], t = s.padRect[1], r = l + s.padRect[2] - 1, b = t + s.padRect[3] - 1;
  if (r < left || l > right || b < top || t > bottom) return 0;
  out[0] = l;
  out[1] = t;
  out[2] = r;
  out[3] = b;
  return 1;
}

int32_t tmq_hmi_CaptureScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t surface) {
  TmqCore* core = tmq_hc_GetCore();
  if (core == nullptr) return 0;
  // The drawing facade: slot 27 lends a window's pixels (slot 28 gives them
  // back), slot 29 gives the window's whole area.
  using PixelsFn = uint8_t* (*)(int window);
  using DoneFn = int (*)(int window);
  using AreaFn = int (*)(int window, TmqRect16* out);
  auto lend = reinterpret_cast<PixelsFn>(core->gfxApi.slot[27]);
  auto done = reinterpret_cast<DoneFn>(core->gfxApi.slot[28]);
  auto area = reinterpret_cast<AreaFn>(core->gfxApi.slot[29]);
  TmqRect16 whole{0, 0, -1, -1};  // stays empty for a window the facade does not know
  if (lend == nullptr || area == nullptr || area(surface, &whole) != 0) return 0;
  const int32_t windowWidth = whole.right - whole.left + 1, windowHeight = whole.bottom - whole.top + 1;
  const int32_t width = plat::GetSystemMetrics(plat::SM_CXSCREEN);
  const int32_t height = plat::GetSystemMetrics(plat::SM_CYSCREEN);
  // Clips to both the screen and the window, since the copy uses the same coordinates in both. A
  // rectangle wholly outside ends with left > right or top > bottom and is refused before any
  // pixels are lent.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min({right, width - 1, windowWidth - 1});
  bottom = std::min({bottom, height - 1, windowHeight - 1});
  if (width <= 0 || height <= 0 || left > right || top > bottom) return 0;
  auto* pixels = reinterpret_cast<uint16_t*>(lend(surface));
  if (pixels == nullptr) {
    if (done) done(surface);
    return 0;
  }
  // The whole screen into a 16-bit bitmap (top-down rows), then the
  // rectangle's rows into the window.
  void* bits = nullptr;
  plat::HBITMAP bitmap = plat::CreateDIBSection(width, height, 16, &bits);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap) plat::DeleteObject(bitmap);
    if (done) done(surface);
    return 0;
  }
  plat::HDC screen = plat::GetDC(nullptr);
  plat::HDC memory = plat::CreateCompatibleDC(screen);
  plat::HGDIOBJ old = plat::SelectObject(memory, bitmap);
  plat::BitBlt(memory, 0, 0, width, height, screen, 0, 0, plat::SRCCOPY);
  // Rows of a 16-bit bitmap are padded to four bytes: 801 pixels take 1602 bytes and a stride of
  // 1604. The window's rows have no padding, so they are addressed by windowWidth alone.
  const int32_t stride = (width * 2 + 3) / 4 * 4;
  for (int32_t y = top; y <= bottom; ++y) {
    const auto* row = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(bits) + y * stride);
    std::memcpy(pixels + static_cast<size_t>(y) * windowWidth + left, row + left,
                static_cast<size_t>(right - left + 1) * sizeof(uint16_t));
  }
  // The bitmap must leave the memory context before it is deleted. The lent pixels are given back
  // last, as on the early exits after lend.
  plat::SelectObject(memory, old);
  plat::DeleteDC(memory);
  plat::ReleaseDC(nullptr, screen);
  plat::DeleteObject(bitmap);
  if (done) done(surface);
  return 1;
}

int32_t tmq_hmi_OnScreenRefreshed(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t surface) {
  int32_t keep[4];
  if (!tmq_hmi_PadRectToKeep(left, top, right, bottom, keep)) return 0;
  return tmq_hmi_CaptureScreenRect(keep[0], keep[1], keep[2], keep[3], surface);
}
