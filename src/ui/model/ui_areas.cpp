// Operations on inclusive areas (left, top, right, bottom).
#include <algorithm>

#include "ui/model/ui_model.h"

namespace {

// Works out area edges and narrows them to 16 bits with this helper. The functions keep no state:
// they read through their pointers and write one result area. Edges are inclusive, so a right edge
// is x + width - 1 and two areas sharing a single pixel overlap. tmq_ui_RectToInsets answers 0 on
// success, while the others answer 1 for yes and 0 for no or a null argument.
int16_t i16(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

int32_t tmq_ui_RectToInsets(const TmqUiRect* b, TmqUiArea* a) {
  if (b == nullptr || a == nullptr) return -1;
  const int32_t right = b->x + b->width - 1, bottom = b->y + b->height - 1;
  // A width of 0 puts right at x - 1; std::max keeps the upper limit from falling below the lower
  // one, which std::clamp requires. Example: x 10 and width 100 give right 109, so an area from 20
  // to 99 becomes insets 10 and 10.
  const int32_t l = std::clamp<int32_t>(a->left, b->x, std::max<int32_t>(b->x, right));
  const int32_t t = std::clamp<int32_t>(a->top, b->y, std::max<int32_t>(b->y, bottom));
  const int32_t r = std::clamp<int32_t>(a->right, b->x, std::max<int32_t>(b->x, right));
  const int32_t btm = std::clamp<int32_t>(a->bottom, b->y, std::max<int32_t>(b->y, bottom));
  *a = TmqUiArea{i16(std::max(0, l - b->x)), i16(std::max(0, t - b->y)), i16(std::max(0, right - r)),
                 i16(std::max(0, bottom - btm))};
  return 0;
}

int32_t tmq_ui_IntersectAreas(const TmqUiArea* a, const TmqUiArea* b, TmqUiArea* out) {
  if (a == nullptr || b == nullptr || out == nullptr) return 0;
  const int16_t top = std::max(a->top, b->top), bottom = std::min(a->bottom, b->bottom);
  if (top > bottom) return 0;
  const int16_t left = std::max(a->left, b->left), right = std::min(a->right, b->right);
  if (left > right) return 0;
  *out = TmqUiArea{left, top, right, bottom};
  return 1;
}

int32_t tmq_ui_AreaContains(const TmqUiArea* outer, const TmqUiArea* inner) {
  if (outer == nullptr || inner == nullptr) return 0;
  if (inner->left > inner->right || inner->top > inner->bottom) return 0;
  return inner->left >= outer->left && inner->right <= outer->right && inner->top >= outer->top &&
                 inner->bottom <= outer->bottom
             ? 1
             : 0;
}

int32_t tmq_ui_SpanAreas(const TmqUiArea* a, const TmqUiArea* b, TmqUiArea* out) {
  if (a == nullptr || b == nullptr || out == nullptr) return 0;
  TmqUiArea scratch;
  if (tmq_ui_IntersectAreas(a, b, &scratch) != 0) return 0;
  bool have_columns = false;
  const TmqUiArea* L = a->left <= b->left ? a : b;
  const TmqUiArea* R = L == a ? b : a;
  // Example: (0, 0, 9, 9) and (5, 20, 14, 29) share columns 5 to 9, so the result is (5, 0, 9,
  // 29), covering the gap between them.
  if (R->left >= L->left && R->left <= L->right) {
    *out = TmqUiArea{R->left, std::min(a->top, b->top), std::min(L->right, R->right), std::max(a->bottom, b->bottom)};
    have_columns = true;
  }
  const TmqUiArea* T = a->top <= b->top ? a : b;
  const TmqUiArea* B = T == a ? b : a;
  const bool have_rows = B->top >= T->top && B->top <= T->bottom;
  if (have_rows && !have_columns)
    *out = TmqUiArea{std::min(a->left, b->left), B->top, std::max(a->right, b->right), std::min(a->bottom, b->bottom)};
  return have_columns || have_rows ? 1 : 0;
}
