// The text element: a widget with a UTF-16 text, its text area, style, four
// colours and alignment. Labels, buttons and edit boxes build on it.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/control_host.h"

using namespace tmq_ui_class;

namespace {

constexpr int32_t kAlignField = tmq_layout::kTextBlock + tmq_layout::kTbAlign;  // alignment flags of the record
constexpr int32_t kTextRefField = 96;                                           // the layout text in the layout, 0 none
constexpr int32_t kTextSizeField = 100;                                         // bytes of the layout's text

TmqTextElement* T(TmqUiHandle h) { return inst<TmqTextElement>(h); }

int32_t text_length(const TmqTextElement* t) { return tmq_ui_ElementTextLength(t); }

int32_t te_GetText(TmqUiHandle h, char16_t* buffer, uint32_t bytes) {
  if (h == nullptr || buffer == nullptr || bytes == 0) return TMQ_UI_NULL_ARGUMENT;
  TmqTextElement* t = T(h);
  if (t == nullptr || t->text == nullptr) return TMQ_UI_BAD_STATE;
  const int32_t k = text_length(t);
  if (k <= 0) return 0;
  if (bytes < 2) return TMQ_UI_BAD_STATE;
  const int32_t m = std::min<int32_t>(k, static_cast<int32_t>(bytes / 2) - 1);
  std::memcpy(buffer, t->text, sizeof(char16_t) * m);
  buffer[m] = 0;
  return m < k ? TMQ_UI_BAD_STATE : 0;
}

// A new text: a buffer is taken when there is none, or when the text outgrows
// a buffer smaller than the page's default; a buffer of the default size or
// more is kept and longer texts are cut.
int32_t te_SetText(TmqUiHandle h, const char16_t* text) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqTextElement* t = T(h);
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (text == nullptr) return TMQ_UI_NULL_ARGUMENT;
  int32_t k = 0;
  while (text[k] != 0 && k < 0xFFFE) ++k;
  const int32_t d = tmq_ui_GetDefaultTextCapacity(t->widget.owner);
  int32_t capacity = -1;
  if (t->text == nullptr || t->capacity < 1)
    capacity = k < d ? d : k + 1;
  else if (k >= t->capacity && t->capacity < d)
    capacity = d;
  if (capacity > 0) {
    t->capacity = static_cast<uint16_t>(capacity);
    int32_t granted = capacity;
    t->text = tmq_ui_AllocElementText(h, &granted);
    if (t->text != nullptr) t->capacity = static_cast<uint16_t>(granted);
  }
  if (t->text == nullptr || t->capacity == 0) return TMQ_UI_NULL_ARGUMENT;
  const int32_t m = std::min<int32_t>(k, t->capacity - 1);
  if (m > 0) {
    if (text_length(t) == m && std::memcmp(t->text, text, sizeof(char16_t) * m) == 0) return 0;
    std::memcpy(t->text, text, sizeof(char16_t) * m);
    t->text[m] = 0;
    tmq_ui_Ops(h)->SetDirty(h, 1);
  } else if (t->text[0] != 0) {
    t->text[0] = 0;
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  return 0;
}

// New bounds move the text area with the widget (its insets stay).
int32_t te_SetBounds(TmqUiHandle h, const TmqUiRect* b) {
  TmqTextElement* t = T(h);
  if (b == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (std::memcmp(&t->widget.item.bounds, b, sizeof(TmqUiRect)) == 0) return 0;
  t->widget.item.bounds = *b;
  t->widget.state |= TMQ_UI_DIRTY;
  return 0;
}

int32_t te_SetTextRect(TmqUiHandle h, const TmqUiArea* rect) {
  TmqTextElement* t = T(h);
  if (rect == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (std::memcmp(rect, &t->insets, sizeof(TmqUiArea)) == 0) return 0;
  TmqUiArea insets = *rect;
  tmq_ui_RectToInsets(&t->widget.item.bounds, &insets);
  t->insets = insets;
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t te_GetTextStyle(TmqUiHandle h, uint8_t* out) {
  TmqTextElement* t = T(h);
  if (out == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  std::memcpy(out, t->style, sizeof(t->style));
  return 0;
}

int32_t te_SetTextStyle(TmqUiHandle h, const uint8_t* style) {
  TmqTextElement* t = T(h);
  if (style == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (std::memcmp(t->style, style, sizeof(t->style)) != 0) {
    std::memcpy(t->style, style, sizeof(t->style));
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  return 0;
}

template <int K>
uint32_t te_GetColour(TmqUiHandle h) {
  TmqTextElement* t = T(h);
  if (t == nullptr) return 0;
  uint32_t c = t->colours[K];
  if ((t->widget.item.typeBits & TMQ_UI_THEMED_BIT) != 0) tmq_ui_ResolveThemedValue(h, &c);
  return c;
}

template <int K>
int32_t te_SetColour(TmqUiHandle h, uint32_t colour) {
  TmqTextElement* t = T(h);
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (t->colours[K] != colour) {
    t->colours[K] = colour;
    tmq_ui_Ops(h)->SetDirty(h, 1);
    // An explicitly set colour is a plain colour.
    tmq_ui_SetThemedColours(h, 0);
  }
  return 0;
}

int32_t te_GetTextLength(TmqUiHandle h) {
  TmqTextElement* t = T(h);
  if (t == nullptr || t->text == nullptr || t->capacity == 0) return 0;
  return text_length(t);
}

int32_t te_ClearText(TmqUiHandle h) {
  TmqTextElement* t = T(h);
  if (t == nullptr) return TMQ_UI_BAD_STATE;
  if (t->text == nullptr) return 0;
  std::memset(t->text, 0, static_cast<size_t>(t->capacity) * sizeof(char16_t));
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

}  // namespace

int32_t tmq_ui_InitTextElementOps(TmqTextElementOps* t) {
  if (t == nullptr) return TMQ_UI_NULL_ARGUMENT;
  t->widget.item.SetBounds = te_SetBounds;
  t->GetText = te_GetText;
  t->SetText = te_SetText;
  t->GetTextInsets = copy_out<T, &TmqTextElement::insets>;
  t->SetTextRect = te_SetTextRect;
  t->GetTextStyle = te_GetTextStyle;
  t->SetTextStyle = te_SetTextStyle;
  t->colours[0] = {te_GetColour<0>, te_SetColour<0>};
  t->colours[1] = {te_GetColour<1>, te_SetColour<1>};
  t->colours[2] = {te_GetColour<2>, te_SetColour<2>};
  t->colours[3] = {te_GetColour<3>, te_SetColour<3>};
  t->GetTextAlign = field_of<uint32_t, &TmqTextElement::align>;
  t->SetTextAlign = set_marked<T, &TmqTextElement::align>;
  t->GetTextLength = te_GetTextLength;
  t->ClearText = te_ClearText;
  return 0;
}

namespace {

// The layout's own text of the record, when it has one, into the element's
// buffer: the reference is checked against the page's copy of the layout's
// data section; the text ends at its first 0 or fills the buffer.
void copy_layout_text(const TmqUiCreateRecord* rec, TmqTextElement* t) {
  const TmqControlHostData& host = rec->owner->data;
  const uint32_t ref = ByteSpan(rec->record, kTextSizeField).u32(kTextRefField);
  if (ref == 0 || host.layoutData == nullptr || t->text == nullptr || ref < host.layoutDataAt) return;
  const ByteSpan section(host.layoutData, host.layoutDataLength);
  const int64_t at = int64_t{ref} - host.layoutDataAt;
  int32_t n = 0;
  for (; n < t->capacity && section.has(at + 2 * n, 2); ++n) {
    const char16_t c = section.u16(at + 2 * n);
    if (c == 0) break;
    t->text[n] = c;
  }
  if (n < t->capacity) t->text[n] = 0;
}

}  // namespace

// Creates the text element part of a class whose table has tableSize bytes;
// its instance is placed behind that table when the record gives none.
int32_t tmq_ui_CreateTextElementAs(const TmqUiCreateRecord* rec, uint32_t tableSize) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqUiCreateRecord r = *rec;
  if (r.instance == nullptr) r.instance = static_cast<uint8_t*>(r.table) + tableSize;
  if (tmq_ui_CreateWidgetBase(&r) != 0) return TMQ_UI_BASE_FAILED;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  tmq_ui_InitTextElementOps(ops<TmqTextElementOps>(h));
  TmqTextElement* t = T(h);
  t->widget.item.size = size_fn<TmqTextElementOps, TmqTextElement>;
  if (rec->record == nullptr) return 0;
  using namespace tmq_layout;
  const uint8_t* block = rec->record + kTextBlock;
  TmqUiArea area = read_area(block + kTbArea);
  tmq_ui_RectToInsets(&t->widget.item.bounds, &area);
  t->insets = area;
  std::memcpy(t->style, block + kTbStyle, sizeof(t->style));
  const ByteSpan s(block, kTbSize + 4);
  for (int k = 0; k < 4; ++k) t->colours[k] = s.u32(kTbColour1 + 4 * k);
  t->align = ByteSpan(rec->record, kAlignField + 2).u16(kAlignField);
  // The layout's text size gives the capacity. The buffer stands for the
  // page's copy of the layout text: it lies in the page arena, outside the
  // budget of texts set at run time.
  const int32_t bytes = ByteSpan(rec->record, kTextSizeField + 4).i32(kTextSizeField);
  if (bytes > 0 && rec->owner != nullptr) {
    const int32_t count = std::min(bytes / 2, 0xFFFF);
    t->text = static_cast<char16_t*>(tmq_ui_HostAlloc(rec->owner, static_cast<uint32_t>(count) * 2));
    t->capacity = t->text != nullptr ? static_cast<uint16_t>(count) : 0;
    copy_layout_text(rec, t);
  }
  return 0;
}

int32_t tmq_ui_ElementTextLength(const TmqTextElement* t) {
  int32_t n = 0;
  if (t != nullptr && t->text != nullptr)
    while (n < t->capacity && t->text[n] != 0) ++n;
  return n;
}

char16_t* tmq_ui_AllocElementText(TmqUiHandle h, int32_t* count) {
  TmqTextElement* t = T(h);
  if (t == nullptr || t->widget.owner == nullptr || count == nullptr) return nullptr;
  uint16_t n = static_cast<uint16_t>(std::clamp<int32_t>(*count, 0, 0xFFFF));
  auto* buffer = static_cast<char16_t*>(tmq_ui_HostOps(t->widget.owner)->AllocText(t->widget.owner, &n));
  if (buffer != nullptr) *count = n;
  return buffer;
}

int32_t tmq_ui_GetTextElementData(TmqUiHandle h, TmqTextElement** out) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (h->instance == nullptr) return TMQ_UI_BAD_STATE;
  if (out != nullptr) *out = T(h);
  return 0;
}

int32_t tmq_ui_GetTextRect(const TmqTextElement* t, TmqUiArea* out) {
  if (t == nullptr || out == nullptr) return -1;
  const TmqUiRect& b = t->widget.item.bounds;
  *out = TmqUiArea{static_cast<int16_t>(b.x + t->insets.left), static_cast<int16_t>(b.y + t->insets.top),
                   static_cast<int16_t>(b.x + b.width - 1 - t->insets.right),
                   static_cast<int16_t>(b.y + b.height - 1 - t->insets.bottom)};
  return 0;
}

int32_t tmq_ui_CreateTextElement(const TmqUiCreateRecord* rec) {
  return tmq_ui_CreateTextElementAs(rec, sizeof(TmqTextElementOps));
}
