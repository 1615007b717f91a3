// Key focus navigation of a page: the page's key handling (direction keys move
// the focus, Return activates the focused widget, Escape clears the focus or
// returns it to the map viewport), the first focus, and the two ways of moving
// it: in focus-index order with wrap-around, or spatially by the widgets'
// focus links and then by geometry. A focus scope keeps moves inside a popup
// layer while that layer is shown.
#include "ui/pages/page_focus.h"

#include <climits>
#include <vector>

#include "ui/controls/control_classes.h"
#include "ui/model/ui_model.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"

namespace {

constexpr int32_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
constexpr int32_t kKeyReturn = 0, kKeyEscape = 1;

using Planes = std::vector<const TmqPageLayer*>;

bool visible(TmqUiHandle h) { return h != nullptr && tmq_ui_Ops(h)->IsVisible(h) == 1; }
bool is_blank(TmqUiHandle h) { return tmq_ui_TypeOf(h) == TMQ_CTL_BLANK_AREA; }
bool lower(int32_t direction) { return direction == kUp || direction == kLeft; }

// The page's planes: its shown layers that no other control owns, in layer order.
Planes page_planes(const TmqPageData* d) {
  Planes planes;
  const uint32_t count = (d->flags & TMQ_PAGE_LAYER_MASK) >> TMQ_PAGE_LAYER_SHIFT;
  for (uint32_t i = 0; i < count; ++i) {
    const TmqPageLayer& l = d->layers[i];
    if (l.owned == 0 && visible(l.layer)) planes.push_back(&l);
  }
  return planes;
}

const TmqPageLayer* scope_layer(const TmqPageData* d) {
  if (d->focusScope == nullptr || !visible(d->focusScope)) return nullptr;
  const uint32_t count = (d->flags & TMQ_PAGE_LAYER_MASK) >> TMQ_PAGE_LAYER_SHIFT;
  for (uint32_t i = 0; i < count; ++i)
    if (d->layers[i].layer == d->focusScope) return &d->layers[i];
  return nullptr;
}

// The widget with the index when it can take focus, else its own link in the
// same direction, followed until a widget takes it or a link is -1. Each layer
// follows the links inside itself; when a layer changes the wanted index the
// scan starts again from the first plane. Links that run in a circle across
// the planes end after every widget could have been passed once.
TmqUiHandle by_index_exact(const Planes& planes, int16_t index, int32_t direction, TmqUiHandle from) {
  size_t steps = 1;
  for (const TmqPageLayer* l : planes) steps += l->count;
  int32_t wanted = index;
  while (wanted != -1 && steps-- > 0) {
    bool changed = false;
    for (const TmqPageLayer* l : planes) {
      const int32_t before = wanted;
      TmqUiHandle found = nullptr;
      if (tmq_ui_LayerFindFocusByIndex(l->layer, from, &wanted, direction, &found, 1, nullptr, nullptr, nullptr,
                                       nullptr) == 0)
        return found;
      if (wanted != before) {
        changed = true;
        break;
      }
    }
    if (!changed) return nullptr;
  }
  return nullptr;
}

// The nearest index in the direction across the planes, with the lowest and
// highest indexes seen for wrap-around.
struct Nearest {
  TmqUiHandle hit = nullptr;
  int32_t hitIndex = 0;
  TmqUiHandle lowest = nullptr, highest = nullptr;
  int32_t lowIndex = INT32_MAX, highIndex = -1;
  bool exact = false;
  bool seen = false;  // a widget with a focus index was seen

  // Takes a candidate at an index: an equal index wins at once, else the
  // nearer one in the direction.
  void Keep(TmqUiHandle w, int32_t index, int32_t wanted, int32_t direction) {
    if (index == wanted) {
      hit = w, hitIndex = index, exact = true;
      return;
    }
    const bool qualifies = lower(direction) ? index < wanted : index > wanted;
    const bool nearer = hit == nullptr || (lower(direction) ? index > hitIndex : index < hitIndex);
    if (qualifies && nearer) hit = w, hitIndex = index;
  }
  void Offer(TmqUiHandle w, int32_t wanted, int32_t direction) {
    const int32_t index = tmq_ui_Widget(w)->focusIndex;
    if (index < 0 || exact) return;
    if (index < lowIndex) lowest = w, lowIndex = index;
    if (index > highIndex) highest = w, highIndex = index;
    seen = true;
    Keep(w, index, wanted, direction);
  }
  // Lets the layer search its widgets.
  void Search(TmqUiHandle layer, TmqUiHandle from, int32_t wanted, int32_t direction) {
    if (exact) return;
    int32_t index = wanted;
    TmqUiHandle found = nullptr;
    const int32_t r = tmq_ui_LayerFindFocusByIndex(layer, from, &index, direction, &found, 0, &lowIndex, &lowest,
                                                   &highIndex, &highest);
    seen = lowest != nullptr;
    if (r == 0 && found != nullptr) Keep(found, index, wanted, direction);
  }
};

Nearest by_index_nearest(const Planes& planes, int32_t wanted, int32_t direction, TmqUiHandle from) {
  Nearest n;
  for (const TmqPageLayer* l : planes) n.Search(l->layer, from, wanted, direction);
  return n;
}

TmqUiHandle by_geometry(const Planes& planes, TmqUiHandle from, int32_t direction, TmqUiHandle anchor) {
  TmqUiHandle best = nullptr, second = nullptr;
  double bestDistance = TMQ_UI_NO_FOCUS_DISTANCE, secondDistance = TMQ_UI_NO_FOCUS_DISTANCE;
  if (anchor != nullptr)
    tmq_ui_CompareFocusCandidate(from, anchor, direction, &best, &bestDistance, &second, &secondDistance);
  for (const TmqPageLayer* l : planes)
    tmq_ui_LayerFindFocusByDirection(l->layer, from, direction, &best, &bestDistance, &second, &secondDistance);
  return best != nullptr ? best : second;
}

// The last step of every move: the target may take the move itself (a
// container placing the focus inside), else the page focuses it.
int32_t focus_target(TmqUiHandle page, TmqUiHandle from, TmqUiHandle target, int32_t direction, int32_t handled) {
  if (target == nullptr) return 0;
  if (tmq_ui_Ops(target)->StepInnerFocus(target, from, direction) != 0) return handled;
  return tmq_ui_PageOps(page)->SetFocus(page, target);
}

TmqUiHandle wrapped(const Nearest& n, int32_t wanted) {
  if (!n.seen) return nullptr;
  if (wanted < n.lowIndex) return n.highest;
  if (wanted > n.highIndex) return n.lowest;
  return nullptr;
}

bool key_focus_mode(const TmqPageData* d) { return tmq_ui_IsKeyFocusMode(d->manager) != 0; }

// The index an ordered move looks for, from the focused widget's index or its
// container's; false when neither has one.
bool ordered_wanted(TmqUiHandle from, int32_t direction, int32_t* wanted) {
  TmqUiHandle indexed = tmq_ui_Widget(from)->focusIndex >= 0 ? from : tmq_ui_RootBelowLayer(from);
  if (indexed == nullptr || tmq_ui_Widget(indexed)->focusIndex < 0) return false;
  *wanted = tmq_ui_FocusTarget(indexed, direction, 0);
  return true;
}

// The common start of the moves inside the focus scope: false when the move
// ends with result (no focus or scope: 0; the container moved it: 1).
struct ScopeMove {
  TmqUiHandle from = nullptr;
  const TmqPageLayer* scope = nullptr;
  TmqUiHandle anchor = nullptr;  // the scope's anchor when it is another widget that can take the focus
  int32_t result = 0;
};
bool start_scope_move(TmqUiHandle page, int32_t direction, ScopeMove* m) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return false;
  m->from = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  m->scope = scope_layer(d);
  if (m->from == nullptr || m->scope == nullptr) return false;
  if (tmq_ui_AskRootToMoveFocus(m->from, direction) != 0) {
    m->result = 1;
    return false;
  }
  if (d->focusAnchor != m->from && tmq_ui_IsFocusable(d->focusAnchor) == 1) m->anchor = d->focusAnchor;
  return true;
}

}  // namespace

int32_t tmq_ui_AskRootToMoveFocus(TmqUiHandle widget, int32_t direction) {
  TmqUiHandle root = tmq_ui_RootBelowLayer(widget);
  if (root == nullptr) return 0;
  return tmq_ui_Ops(root)->StepInnerFocus(root, widget, direction);
}

TmqUiHandle tmq_ui_GetFocusedBlankArea(TmqUiHandle page) {
  TmqUiHandle f = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  return is_blank(f) ? f : nullptr;
}

TmqUiHandle tmq_ui_GetFocusedRoot(TmqUiHandle page) {
  TmqUiHandle f = tmq_ui_PageOps(page)->GetFocusedWidget(page);
  return f != nullptr && !is_blank(f) ? tmq_ui_RootBelowLayer(f) : nullptr;
}

int32_t tmq_ui_MoveFocusByLink(TmqUiHandle page, TmqUiHandle from, int32_t direction, int32_t spatial) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr || from == nullptr) return 0;
  if (tmq_ui_AskRootToMoveFocus(from, direction) != 0) return 1;
  const Planes planes = page_planes(d);
  TmqUiHandle target = nullptr;
  if (spatial != 0) {
    const int16_t wanted = tmq_ui_FocusTarget(from, direction, 1);
    if (wanted != -1) target = by_index_exact(planes, wanted, direction, from);
    if (target == nullptr) target = by_geometry(planes, from, direction, nullptr);
  } else {
    const int16_t wanted = tmq_ui_FocusTarget(from, direction, 0);
    if (wanted >= 0) target = by_index_nearest(planes, wanted, direction, from).hit;
  }
  return focus_target(page, from, target, direction, 0);
}

int32_t tmq_ui_MoveFocusByIndex(TmqUiHandle page, TmqUiHandle from, int32_t direction) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr || from == nullptr) return 0;
  if (tmq_ui_AskRootToMoveFocus(from, direction) != 0) return 1;
  int32_t wanted = 0;
  if (!ordered_wanted(from, direction, &wanted)) return 0;
  const Nearest n = by_index_nearest(page_planes(d), wanted, direction, from);
  TmqUiHandle target = n.hit;
  if (target == nullptr) target = wrapped(n, wanted);
  if (target == nullptr && n.seen) target = tmq_ui_RootBelowLayer(from) != from ? tmq_ui_RootBelowLayer(from) : nullptr;
  if (target == nullptr) return 0;
  if (tmq_ui_TypeOf(target) == TMQ_CTL_DIALOG_BOX) tmq_ui_SetFocusWraps(target, n.seen ? 0 : 1);
  return focus_target(page, from, target, direction, 0);
}

int32_t tmq_ui_MoveFocusInScope(TmqUiHandle page, int32_t direction) {
  ScopeMove m;
  if (!start_scope_move(page, direction, &m)) return m.result;
  TmqUiHandle target = by_geometry(Planes{m.scope}, m.from, direction, m.anchor);
  if (target == m.from) return 1;
  return focus_target(page, m.from, target, direction, 1);
}

int32_t tmq_ui_MoveFocusInScopeOrdered(TmqUiHandle page, int32_t direction) {
  ScopeMove m;
  if (!start_scope_move(page, direction, &m)) return m.result;
  TmqUiHandle from = m.from;
  const TmqPageLayer* scope = m.scope;
  int32_t wanted = 0;
  if (!ordered_wanted(from, direction, &wanted)) return 0;
  Nearest n;
  if (m.anchor != nullptr) n.Offer(m.anchor, wanted, direction);
  n.Search(scope->layer, from, wanted, direction);
  TmqUiHandle target = n.hit != nullptr ? n.hit : wrapped(n, wanted);
  if (target == nullptr) return 0;
  if (target == from) return 1;
  return focus_target(page, from, target, direction, 1);
}

int32_t tmq_ui_MoveFocusSpatial(TmqUiHandle page, int32_t direction) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return 0;
  if (scope_layer(d) != nullptr) return tmq_ui_MoveFocusInScope(page, direction);
  return tmq_ui_MoveFocusByLink(page, tmq_ui_PageOps(page)->GetFocusedWidget(page), direction, 1);
}

int32_t tmq_ui_MoveFocusOrdered(TmqUiHandle page, int32_t direction) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return 0;
  if (scope_layer(d) != nullptr) return tmq_ui_MoveFocusInScopeOrdered(page, direction);
  return tmq_ui_MoveFocusByIndex(page, tmq_ui_PageOps(page)->GetFocusedWidget(page), direction);
}

int32_t tmq_ui_PageMoveFocus(TmqUiHandle page, int32_t, int32_t direction) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return 0;
  return key_focus_mode(d) ? tmq_ui_MoveFocusOrdered(page, direction) : tmq_ui_MoveFocusSpatial(page, direction);
}

TmqUiHandle tmq_ui_FindFirstFocus(TmqUiHandle page, int32_t wantBlank) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr) return nullptr;
  const bool blank = wantBlank != 0 && tmq_ui_PageOps(page)->HasBlankArea(page) != 0;
  if (!blank && d->initialFocus != nullptr) {
    if (tmq_ui_IsFocusable(d->initialFocus) == 1) return d->initialFocus;
    TmqUiHandle before = tmq_ui_PageOps(page)->GetFocusedWidget(page);
    tmq_ui_MoveFocusByLink(page, d->initialFocus, kDown, key_focus_mode(d) ? 0 : 1);
    if (tmq_ui_PageOps(page)->GetFocusedWidget(page) != before) return nullptr;
  }
  for (const TmqPageLayer* l : page_planes(d))
    if (TmqUiHandle w = tmq_ui_LayerFirstFocusable(l->layer, blank ? 1 : 0)) return w;
  return nullptr;
}

int32_t tmq_ui_PageHandleKey(TmqUiHandle page, int32_t state, const TmqUiEvent* event) {
  TmqPageData* d = tmq_ui_Page(page);
  if (d == nullptr || event == nullptr) return 0;
  if (state == TMQ_UI_KEY_UP) return 0;
  TmqPageOps* ops = tmq_ui_PageOps(page);
  const int32_t key = tmq_ui_MapFocusKey(d->manager, static_cast<int32_t>(event->key));
  const int32_t direction = tmq_ui_KeyToDirection(key);
  const bool focusKey = tmq_ui_WasFocusKey(d->manager) != 0;
  const bool optionMode = d->manager != nullptr && (d->manager->state.options & TMQ_PM_OPT_KEY_FOCUS) != 0;
  const bool wantBlank = !key_focus_mode(d) || focusKey;
  auto focus_first = [&](int32_t want) {
    TmqUiHandle first = tmq_ui_FindFirstFocus(page, want);
    if (first != nullptr) ops->SetFocus(page, first);
    return first;
  };
  // The map viewport takes direction keys while it has the focus, unless key
  // focus mode is on by option for a key that is not a focus key.
  auto blank_takes_key = [&](TmqUiHandle blank) {
    if (optionMode && !focusKey) {
      focus_first(0);
      return 1;
    }
    return tmq_ui_Ops(blank)->HandleInput(blank, event);
  };
  TmqUiHandle focused = ops->GetFocusedWidget(page);
  if (direction != 0) {
    if (ops->HasBlankArea(page) != 0) {
      if (focused != nullptr && is_blank(focused)) return blank_takes_key(focused);
      if (focused != nullptr) return tmq_ui_PageMoveFocus(page, key, direction);
      TmqUiHandle first = focus_first(wantBlank ? 1 : 0);
      return first != nullptr && is_blank(first) ? blank_takes_key(first) : 1;
    }
    if (focused != nullptr) return tmq_ui_PageMoveFocus(page, key, direction);
    focus_first(0);
    return 1;
  }
  if (key == kKeyReturn) {
    if (focused == nullptr || is_blank(focused)) {
      focus_first(0);
      return 1;
    }
    TmqUiHandle root = tmq_ui_RootBelowLayer(focused);
    tmq_ui_ToggleEngaged(root);
    TmqUiEvent release = *event;
    release.state = TMQ_UI_KEY_UP;
    return tmq_ui_Ops(root)->HandleInput(root, &release);
  }
  if (key == kKeyEscape) {
    if (ops->HasBlankArea(page) == 0) {
      ops->ClearFocus(page, nullptr);
    } else if (focused == nullptr || !is_blank(focused)) {
      focus_first(wantBlank ? 1 : 0);
    }
    return 1;
  }
  return 1;
}
