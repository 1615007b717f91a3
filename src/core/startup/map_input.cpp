// Map touch and key interaction.
#include "core/startup/map_input.h"

#include <cstdlib>
#include <cstring>

#include "core/port_api.h"
#include "core/startup/links.h"
#include "core/startup/main_window.h"
#include "core/startup/port_access.h"
#include "platform/message.h"

namespace {

// Compared with >= on one axis at a time, so 20 pixels sideways make a stroke while 19 across and
// 19 down do not.
constexpr int kStrokeMovePixels = 20;
// Ends both classifiers even if no release is ever polled, so a lost message cannot hold the UI
// thread in their loops.
constexpr uint32_t kClassifyLimitMs = 5000;
// Cleared for the length of a key scroll and set again afterwards only if it was set before.
constexpr uint32_t kMapStateBit = 0x1000;
constexpr size_t kMapStateWords = 64;  // room for the state head and for the map-state record

// A stroke begun while the map followed the vehicle switched it to browsing.
bool g_strokeBrowses = false;

// The table holds untyped words, so the type named by the caller must match the slot. An empty
// slot comes back null, and callers test for that before the call.
template <typename F>
F MapWord(TmqHostApp* h, int word) {
  return reinterpret_cast<F>(h->mapTable[word]);
}
template <typename F>
F Map3Word(TmqHostApp* h, int word) {
  return reinterpret_cast<F>(h->mapTable3[word]);
}

// A map without this slot reads as 0, the same answer as a map that follows the vehicle.
int BrowseMode(TmqHostApp* h) {
  auto fn = MapWord<TmqMapGetIntFn>(h, TMQ_MAPW_GET_BROWSE);
  return fn ? fn() : 0;
}

// Answers false when the page's no-scroll hook took the event over.
bool SwitchToBrowse(TmqHostApp* h) {
  if (h->hooks.noScroll && h->hooks.noScroll()) return false;
  // The answer stays true even if the map has no setter, which is why the long-press branch of
  // OnPointer asks BrowseMode again before it moves the map.
  if (auto fn = MapWord<TmqMapSetIntFn>(h, TMQ_MAPW_SET_BROWSE)) fn(1);
  return true;
}

TmqPoint16 CurrentCentre() {
  TmqPoint16 p{};
  if (TmqFn fn = tmq_sys_MapSlot(TMQ_MAP_SLOT_VIEW_STAMP))
    reinterpret_cast<TmqMapViewStampFn>(fn)(&p);
  return p;
}

// Null when the map offers no record; ClampToBounds then leaves the point as it is.
const int32_t* ViewRecord(TmqHostApp* h) {
  auto fn = MapWord<TmqMapViewRecordFn>(h, TMQ_MAPW_VIEW_RECORD);
  return fn ? fn() : nullptr;
}

void MoveMapTo(TmqHostApp* h, TmqPoint16 p) {
  if (auto fn = Map3Word<TmqMapPointFn>(h, TMQ_MAP3_CENTER)) fn(p.x, p.y);
}

// The phase is 1 where a stroke starts, 2 for each move and 0 where it ends.
void DragMap(TmqHostApp* h, int phase, TmqPoint16 p) {
  if (auto fn = Map3Word<TmqMapDragFn>(h, TMQ_MAP3_DRAG)) fn(phase, p.x, p.y);
}

// The sum is made in int and capped before it is narrowed, so it cannot wrap in 16 bits. With step
// 30, increment 20 and maxStep 40 the sum 50 becomes 40.
void GrowStep(TmqInputState& in) {
  int step = in.step + in.stepIncrement;
  in.step = static_cast<int16_t>(step > in.maxStep ? in.maxStep : step);
}

void Pause(const TmqInputState& in) {
  if (in.pauseMs > 0) tmq_sys_PortSleep(static_cast<uint32_t>(in.pauseMs));
}

// The host's own poll function goes before the built-in one. A nonzero answer means that the
// message ending the press has come; zero may still have filled the event with a move.
int Poll(TmqHostApp* h, TmqUiEvent* ev) {
  TmqPollFn poll = h->poll ? h->poll : &tmq_sys_PollMapInput;
  return poll(ev);
}

void BeginModal() {
  if (auto fn = tmq_sys_StartupLinks()->beginModalInput) fn();
}
void EndModal() {
  if (auto fn = tmq_sys_StartupLinks()->endModalInput) fn();
}

bool IsPointer(const TmqUiEvent* ev) { return ev->kind == TMQ_EV_POINTER; }
TmqPoint16 PointOf(const TmqUiEvent* ev) { return TmqPoint16{ev->x, ev->y}; }

// The loop of a key or pointer scroll: move, grow, clamp, redraw, poll, pause.
void ScrollLoop(TmqHostApp* h, int keyIndex, const TmqPoint16* target) {
  TmqInputState& in = h->input;
  BeginModal();
  for (;;) {
    if (tmq_sys_IsInputStopped(in)) break;
    TmqPoint16 cur = CurrentCentre();
    TmqPoint16 next = target ? tmq_sys_PointerScrollDelta(cur, *target, in.step)
                             : tmq_sys_KeyScrollDelta(cur, keyIndex, in.step);
    // Grown after the delta is taken, so the first move uses the step as it stood on entry.
    GrowStep(in);
    next = tmq_sys_ClampToBounds(next, ViewRecord(h));
    MoveMapTo(h, next);
    tmq_sys_PageRedraw(0);
    TmqUiEvent ev{};
    if (Poll(h, &ev)) break;
    Pause(in);
  }
  EndModal();
}

void KeyScroll(TmqHostApp* h, int keyIndex) {
  // A nonzero answer refuses the scroll, and it is asked before the map state or the input state
  // is touched, so nothing has to be undone.
  if (h->hooks.start && h->hooks.start(TMQ_MODE_KEY)) return;
  // The state head's flags word; the map-state record goes back as read.
  uint32_t state[kMapStateWords] = {}, record[kMapStateWords] = {};
  auto getState = MapWord<TmqMapStatePairFn>(h, TMQ_MAPW_GET_STATE);
  auto setState = MapWord<TmqMapStatePairFn>(h, TMQ_MAPW_SET_STATE);
  bool hadBit = false;
  // Both slots are needed: without the setter the bit could not be changed, and without the getter
  // there would be no state to write back.
  if (getState && setState) {
    getState(state, record);
    hadBit = (state[0] & kMapStateBit) != 0;
    state[0] &= ~kMapStateBit;
    setState(state, record);
  }
  // Must be set before the loop, because IsInputStopped chooses its stop bit by the mode.
  h->input.mode = TMQ_MODE_KEY;
  h->input.active = 1;
  ScrollLoop(h, keyIndex, nullptr);
  tmq_sys_EndMapInteraction(h);
  if (getState && setState && hadBit) {
    // Read again rather than reusing the first copy, so that whatever changed in the state during
    // the scroll is kept and only the one bit is put back.
    getState(state, record);
    state[0] |= kMapStateBit;
    setState(state, record);
  }
}

void PointerScroll(TmqHostApp* h, TmqPoint16 target) {
  if (h->hooks.start && h->hooks.start(TMQ_MODE_KEY)) return;
  h->input.mode = TMQ_MODE_POINTER;
  h->input.active = 1;
  // The key index is not read when a target is given.
  ScrollLoop(h, -1, &target);
  tmq_sys_EndMapInteraction(h);
}

void OnKey(TmqHostApp* h, const TmqUiEvent* ev) {
  if (ev->state == TMQ_EV_PRESS) {
    if (h->hooks.keyPress && h->hooks.keyPress(ev)) return;
    // Only 2 to 5 have a direction in KeyScrollDelta.
    if (ev->key < 2 || ev->key > 5) return;
    // The first press on a map that is not browsing only switches the mode; it takes another press
    // to scroll.
    if (BrowseMode(h) == 0) {
      SwitchToBrowse(h);
      return;
    }
    // Returns only when the scroll is over, since the loop polls for its own ending message.
    KeyScroll(h, ev->key);
  } else if (ev->state == TMQ_EV_RELEASE) {
    if (h->hooks.keyRelease && h->hooks.keyRelease(ev)) return;
    if (BrowseMode(h) == 0) SwitchToBrowse(h);
    if (h->input.active > 0) tmq_sys_EndMapInteraction(h);
  }
}

void OnPointer(TmqHostApp* h, const TmqUiEvent* event) {
  if (h->hooks.pointer && h->hooks.pointer(event)) return;
  TmqInputState& in = h->input;
  TmqPoint16 p = PointOf(event);
  switch (event->state) {
    case TMQ_EV_PRESS: {
      // A press during a running interaction closes it and starts nothing new. A stroke first gets
      // its closing drag phase, so the map is not left in mid-drag.
      if (in.active > 0) {
        if (in.mode == TMQ_MODE_STROKE) DragMap(h, 0, p);
        tmq_sys_EndMapInteraction(h);
        return;
      }
      // The classifiers poll into this copy and overwrite it; p keeps the point first pressed,
      // which the cases below work from.
      TmqUiEvent ev = *event;
      int gesture = 0;
      // A browsing map can answer tap, hold or stroke; otherwise the answers are gesture, still or
      // stroke. Both can also answer none, which does nothing here.
      int kind = BrowseMode(h) == 1 ? tmq_sys_ClassifyPress(h, &ev)
                                    : tmq_sys_ClassifyGesture(h, &ev, &gesture);
      switch (kind) {
        case TMQ_PRESS_TAP:
          // A nonzero answer means the hook dealt with the tap, and the map is not centred on the
          // point.
          if (h->hooks.tap && h->hooks.tap(&p)) break;
          MoveMapTo(h, p);
          tmq_sys_PageRedraw(0);
          break;
        case TMQ_PRESS_HOLD:
          PointerScroll(h, p);
          break;
        case TMQ_PRESS_GESTURE:
          if (h->hooks.gesture) h->hooks.gesture(0, 0, gesture);
          break;
        case TMQ_PRESS_STILL:
          // A long press browses the map from the pressed point: the map moves
          // so that the point comes under the browse cursor at the centre.
          if (SwitchToBrowse(h) && BrowseMode(h) == 1) {
            MoveMapTo(h, p);
            tmq_sys_PageRedraw(0);
          }
          break;
        case TMQ_PRESS_STROKE:
          if (h->hooks.start && h->hooks.start(TMQ_PRESS_STROKE)) break;
          // A map that follows the vehicle is browsed from the stroke's start,
          // so that the finger drags it; the page hears of the browse mode
          // (its no-scroll hook) once the finger is lifted.
          if (BrowseMode(h) == 0) {
            if (auto fn = MapWord<TmqMapSetIntFn>(h, TMQ_MAPW_SET_BROWSE)) fn(1);
            g_strokeBrowses = true;
          }
          in.mode = TMQ_MODE_STROKE;
          in.active = 1;
          // The drag begins at the pressed point, not where the stroke was recognised, so the
          // distance already covered is made up at the next move.
          DragMap(h, 1, p);
          break;
        default:
          break;
      }
      return;
    }
    case TMQ_EV_MOVE:
      // Moves count only once a press has been classified as a stroke.
      if (in.mode != TMQ_MODE_STROKE) return;
      if (in.flags & TMQ_IN_TRACK) tmq_sys_AddTrackPoint(h, p);
      DragMap(h, 2, p);
      tmq_sys_PageRedraw(0);
      return;
    case TMQ_EV_RELEASE:
      if (in.mode != TMQ_MODE_STROKE) return;
      if (in.flags & TMQ_IN_TRACK) {
        // The lift point goes into the track before the drag is closed, so the animation gets the
        // path up to its end.
        tmq_sys_AddTrackPoint(h, p);
        DragMap(h, 0, p);
        if (auto animate = Map3Word<TmqMapAnimateFn>(h, TMQ_MAP3_ANIMATE))
          animate(in.trackPoints, in.trackTimes, in.trackCount, &tmq_sys_PumpTrackAnimation,
                  tmq_hc_GetContext());
      } else {
        DragMap(h, 0, p);
      }
      // PumpTrackAnimation sets active to 0 when a press or key comes in; the end hook is then not
      // called here.
      if (in.active > 0) tmq_sys_EndMapInteraction(h);
      if (g_strokeBrowses) {
        // Cleared before the hook runs, so that one stroke reports the browse mode once.
        g_strokeBrowses = false;
        if (h->hooks.noScroll) h->hooks.noScroll();
      }
      tmq_sys_PageRedraw(0);
      return;
    default:
      return;
  }
}

}  // namespace

// Bit 0 stops a pointer scroll and bit 1 a key scroll; in other modes the bits are ignored.
int tmq_sys_IsInputStopped(const TmqInputState& in) {
  if (in.mode == TMQ_MODE_POINTER) return (in.stopBits & 0x1) != 0;
  if (in.mode == TMQ_MODE_KEY) return (in.stopBits & 0x2) != 0;
  return 0;
}

// Distances are measured from the first point, not between neighbours, so a slow drift adds up.
// With limit 20, (0,0) then (15,15) gives 0, and a further (20,15) gives 1. Fewer than two points
// have no spread.
int tmq_sys_PointsSpread(const TmqPoint16* points, int count, int limit) {
  if (!points || count < 2) return 0;
  for (int i = 1; i < count; ++i) {
    if (std::abs(points[i].x - points[0].x) >= limit) return 1;
    if (std::abs(points[i].y - points[0].y) >= limit) return 1;
  }
  return 0;
}

// Keys 2 and 3 lower and raise y, keys 4 and 5 lower and raise x; other keys return the point
// unchanged.
TmqPoint16 tmq_sys_KeyScrollDelta(TmqPoint16 p, int keyIndex, int step) {
  switch (keyIndex) {
    case 2: p.y = static_cast<int16_t>(p.y - step); break;
    case 3: p.y = static_cast<int16_t>(p.y + step); break;
    case 4: p.x = static_cast<int16_t>(p.x - step); break;
    case 5: p.x = static_cast<int16_t>(p.x + step); break;
    default: break;
  }
  return p;
}

// An axis is left out when the other distance is at least three times as long, which keeps a
// nearly straight scroll straight. From (100,100) to (160,120) with step 10 the distances are 60
// and 20, so only x moves, to (110,100); to (150,120) both move, giving (110,110). The step is not
// shortened near the target.
TmqPoint16 tmq_sys_PointerScrollDelta(TmqPoint16 cur, TmqPoint16 target, int step) {
  int dx = target.x - cur.x;
  int dy = target.y - cur.y;
  int ax = std::abs(dx), ay = std::abs(dy);
  bool useX = dx != 0 && !(ay >= 3 * ax);
  bool useY = dy != 0 && !(ax >= 3 * ay);
  TmqPoint16 p = cur;
  if (useX) p.x = static_cast<int16_t>(p.x + (dx > 0 ? step : -step));
  if (useY) p.y = static_cast<int16_t>(p.y + (dy > 0 ? step : -step));
  return p;
}

// Words 2 to 5 of the record are left, top, right and bottom. The comparison is made in 32 bits
// and narrowed only at the end.
TmqPoint16 tmq_sys_ClampToBounds(TmqPoint16 p, const int32_t* v) {
  if (!v) return p;
  int32_t left = v[2], top = v[3], right = v[4], bottom = v[5];
  int32_t x = p.x, y = p.y;
  if (x < left) x = left;
  if (x > right) x = right;
  if (y < top) y = top;
  if (y > bottom) y = bottom;
  return TmqPoint16{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

// Keeps the newest points: a full track drops its oldest, so with capacity 4 the points A B C D
// followed by E become B C D E. A repeat of the last point is skipped, so a resting finger does
// not push the path out. Points and times are shifted together because they share an index.
void tmq_sys_AddTrackPoint(TmqHostApp* h, TmqPoint16 p) {
  TmqInputState& in = h->input;
  if (!in.trackPoints || !in.trackTimes || in.trackCapacity <= 0) return;
  int capacity = in.trackCapacity > TMQ_TRACK_CAPACITY ? TMQ_TRACK_CAPACITY : in.trackCapacity;
  if (in.trackCount > 0) {
    const TmqPoint16& last = in.trackPoints[in.trackCount - 1];
    if (last.x == p.x && last.y == p.y) return;
  }
  if (in.trackCount >= capacity) {
    std::memmove(in.trackPoints, in.trackPoints + 1, sizeof(TmqPoint16) * (capacity - 1));
    std::memmove(in.trackTimes, in.trackTimes + 1, sizeof(uint32_t) * (capacity - 1));
    in.trackCount = static_cast<int16_t>(capacity - 1);
  }
  in.trackPoints[in.trackCount] = p;
  in.trackTimes[in.trackCount] = tmq_sys_PortTick();
  ++in.trackCount;
}

// Answers stroke only at the point that first passes the stroke distance. Once moved is set,
// distances are no longer tested and points are merely collected for the gesture.
int tmq_sys_CaptureStroke(TmqHostApp* h, const TmqUiEvent* ev, bool* moved) {
  TmqInputState& in = h->input;
  if (!(in.flags & (TMQ_IN_GESTURE | TMQ_IN_STROKE))) return 0;
  if (!IsPointer(ev) || !in.strokePoints) return 0;
  // A full list refuses later points, unlike the track, which drops early ones.
  if (in.strokeCount >= TMQ_STROKE_CAPACITY) return 0;
  TmqPoint16 p = PointOf(ev);
  if (in.strokeCount > 0) {
    const TmqPoint16& last = in.strokePoints[in.strokeCount - 1];
    if (last.x == p.x && last.y == p.y) return 0;
  }
  in.strokePoints[in.strokeCount++] = p;
  if (in.strokeCount >= 2 && !*moved) {
    // Tested before the gesture threshold, so a point that passes both counts as a stroke.
    if ((in.flags & TMQ_IN_STROKE) &&
        tmq_sys_PointsSpread(in.strokePoints, in.strokeCount, kStrokeMovePixels)) {
      *moved = true;
      return TMQ_PRESS_STROKE;
    }
    if ((in.flags & TMQ_IN_GESTURE) &&
        tmq_sys_PointsSpread(in.strokePoints, in.strokeCount, tmq_sys_GetStrokeThreshold()))
      *moved = true;
  }
  return 0;
}

// Hold and stroke are answered while the press still lasts; a tap is decided only after the loop
// ends. With longPressMs at 800, a release after 300 ms is a tap, and one after 900 ms without the
// long-press flag is none.
int tmq_sys_ClassifyPress(TmqHostApp* h, TmqUiEvent* ev) {
  TmqInputState& in = h->input;
  in.trackCount = 0;
  const uint32_t start = tmq_sys_PortTick();
  for (;;) {
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32.
    uint32_t elapsed = tmq_sys_PortTick() - start;
    if ((in.flags & TMQ_IN_LONG_PRESS) && elapsed > static_cast<uint32_t>(in.longPressMs))
      return TMQ_PRESS_HOLD;
    if (tmq_sys_IsInputStopped(in)) break;
    if ((in.flags & TMQ_IN_STROKE) && IsPointer(ev)) tmq_sys_AddTrackPoint(h, PointOf(ev));
    if (in.trackCount > 1 &&
        tmq_sys_PointsSpread(in.trackPoints, in.trackCount, kStrokeMovePixels))
      return TMQ_PRESS_STROKE;
    Pause(in);
    if (Poll(h, ev)) break;
    if (tmq_sys_PortTick() - start >= kClassifyLimitMs) break;
  }
  uint32_t elapsed = tmq_sys_PortTick() - start;
  return elapsed < static_cast<uint32_t>(in.longPressMs) ? TMQ_PRESS_TAP : TMQ_PRESS_NONE;
}

int tmq_sys_ClassifyGesture(TmqHostApp* h, TmqUiEvent* ev, int* gesture) {
  TmqInputState& in = h->input;
  in.strokeCount = 0;
  // The stroke list and the track share the point buffer: a stroke begun here
  // must not hand stale track points to the map.
  in.trackCount = 0;
  bool moved = false;
  const uint32_t start = tmq_sys_PortTick();
  while (tmq_sys_CaptureStroke(h, ev, &moved) != TMQ_PRESS_STROKE) {
    // Only a press that has not moved can become still; after movement, the general time limit
    // applies instead.
    if (!moved && tmq_sys_PortTick() - start > static_cast<uint32_t>(in.strokeWaitMs))
      return TMQ_PRESS_STILL;
    Pause(in);
    if (Poll(h, ev)) {
      // The ending event may carry a new point, and that last point can still make the press a
      // stroke.
      if (tmq_sys_CaptureStroke(h, ev, &moved) == TMQ_PRESS_STROKE) return TMQ_PRESS_STROKE;
      if (IsPointer(ev)) {
        if (!moved) return TMQ_PRESS_NONE;
        int g = 0;
        auto* api = static_cast<TmqGestureApi*>(tmq_hc_GetModule(tmq_hc_GetContext(), TMQ_ID_GESTURE));
        // Without a recogniser the press still counts as a gesture, with number 0.
        if (api && api->slot[0])
          g = reinterpret_cast<int (*)(const TmqPoint16*, int)>(reinterpret_cast<TmqFn>(api->slot[0]))(
              in.strokePoints, in.strokeCount);
        if (gesture) *gesture = g;
        return TMQ_PRESS_GESTURE;
      }
    }
    if (tmq_sys_PortTick() - start > kClassifyLimitMs) return TMQ_PRESS_NONE;
  }
  return TMQ_PRESS_STROKE;
}

void tmq_sys_EndMapInteraction(TmqHostApp* h) {
  // Called first, while mode and active still describe the interaction that is ending.
  if (h->hooks.end) h->hooks.end(0, 0, 0, 0);
  h->input.step = h->input.maxStep;
  h->input.active = 0;
  h->input.mode = TMQ_MODE_NONE;
  h->input.word = 0;
}

int tmq_sys_IsDragActive() {
  TmqHostApp* h = tmq_sys_HostApp();
  return h && h->input.active > 0 ? 1 : 0;
}

// Answers 1 once the context, page manager and map module are there, even if a hook or the current
// mode leaves the event without effect.
int tmq_sys_OnMapInput(const TmqUiEvent* event) {
  TmqContext* c = tmq_hc_GetContext();
  if (!c || !c->hostApp || !c->pageManager || !event) return 0;
  if (!tmq_hc_GetModule(c, TMQ_ID_MAP)) return 0;
  TmqHostApp* h = c->hostApp;
  if (event->kind == TMQ_EV_KEY)
    OnKey(h, event);
  else if (event->kind == TMQ_EV_POINTER)
    OnPointer(h, event);
  return 1;
}

int tmq_sys_PollMapInput(TmqUiEvent* ev) {
  // Cleared first, so a pass without a message does not show the caller the previous event again.
  ev->kind = TMQ_EV_NONE;
  TmqWnd main = tmq_sys_GetMainWindow();
  plat::MSG m;
  if (!tmq_sys_PortPeek(&m, main, plat::WM_KEYDOWN, plat::WM_MOUSEWHEEL, plat::PM_REMOVE)) return 0;
  switch (m.message) {
    // The event is filled but the answer is 0, so a classifier sees the new point and its loop
    // goes on.
    case plat::WM_MOUSEMOVE:
      tmq_sys_TranslateInput(m.message, m.wParam, m.lParam, ev);
      return 0;
    case plat::WM_LBUTTONDOWN:
      tmq_sys_TranslateInput(m.message, m.wParam, m.lParam, ev);
      return 1;
    case plat::WM_LBUTTONUP:
    case plat::WM_KEYUP: {
      tmq_sys_TranslateInput(m.message, m.wParam, m.lParam, ev);
      TmqHostApp* h = tmq_sys_HostApp();
      if (h && h->hooks.pointer) h->hooks.pointer(ev);
      // The peek took the message off the queue; posting it again lets the main window still
      // receive the release after the modal loop.
      tmq_sys_PortPost(main, m.message, m.wParam, m.lParam);
      return 1;
    }
    default:
      return 0;
  }
}

// Answers 1 when no message is waiting and 0 once a button or key message is taken. A new press or
// key is posted again, so it is handled after the animation.
int tmq_sys_PumpTrackAnimation(void*) {
  tmq_sys_PageRedraw(0);
  TmqWnd main = tmq_sys_GetMainWindow();
  plat::MSG m;
  if (!tmq_sys_PortPeek(&m, main, plat::WM_KEYFIRST, plat::WM_MOUSELAST, plat::PM_REMOVE)) return 1;
  switch (m.message) {
    case plat::WM_LBUTTONDOWN:
    case plat::WM_KEYDOWN:
      if (TmqHostApp* h = tmq_sys_HostApp()) h->input.active = 0;
      tmq_sys_PortPost(main, m.message, m.wParam, m.lParam);
      return 0;
    case plat::WM_LBUTTONUP:
    case plat::WM_KEYUP:
      return 0;
    default:
      return 1;
  }
}
