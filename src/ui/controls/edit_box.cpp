// The edit box: a one-line text that the keyboards of the search and input
// pages fill by appending and deleting characters, drawn on an inset framed
// background, optionally masked, with a change handler.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/draw_helpers.h"

using namespace tmq_ui_class;

namespace {

// Edit box record.
constexpr int32_t kBorderColour = 136;
constexpr int32_t kBorderWidth = 140;
constexpr int32_t kEditFlags = 144;
constexpr int32_t kRecordEnd = 148;
constexpr int16_t kBackgroundInset = 3;
constexpr char16_t kMask[] = u"*";

TmqEditBox* E(TmqUiHandle h) { return inst<TmqEditBox>(h); }

int32_t edt_SetEditFlags(TmqUiHandle h, uint16_t flags) {
  TmqEditBox* e = E(h);
  if (e == nullptr) return TMQ_UI_BAD_STATE;
  if (e->flags == flags) return 0;
  e->flags = static_cast<uint8_t>(flags & 0xFF);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t edt_AppendText(TmqUiHandle h, const char16_t* text) {
  if (h == nullptr || text == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqEditBox* e = E(h);
  if (e == nullptr) return TMQ_UI_BAD_STATE;
  int32_t k = 0;
  while (text[k] != 0) ++k;
  if (k <= 0) return 0;
  TmqTextElement& t = e->text;
  int32_t result = 0;
  if (t.text != nullptr && t.capacity > 0) {
    const int32_t n = tmq_ui_ElementTextLength(&t);
    const int32_t m = std::max(0, std::min<int32_t>(k, t.capacity - n - 1));
    std::copy(text, text + m, t.text + n);
    t.text[n + m] = 0;
  } else {
    result = ops<TmqTextElementOps>(h)->SetText(h, text);
  }
  if ((t.widget.state & TMQ_UI_VISIBLE) == 0) return result;
  if (result == 0 && e->onChange != nullptr) e->onChange(h);
  tmq_ui_Ops(h)->SetDirty(h, 1);
  return result;
}

int32_t edt_DeleteChars(TmqUiHandle h, uint16_t count) {
  TmqEditBox* e = E(h);
  if (e == nullptr) return TMQ_UI_BAD_STATE;
  TmqTextElement& t = e->text;
  if (t.text == nullptr || t.capacity < 1) return TMQ_UI_NULL_ARGUMENT;
  int32_t n = tmq_ui_ElementTextLength(&t), removed = 0;
  while (removed < count && n > 0) t.text[--n] = 0, ++removed;
  if (removed > 0) {
    if (e->onChange != nullptr) e->onChange(h);
    tmq_ui_Ops(h)->SetDirty(h, 1);
  }
  return 0;
}

int32_t edt_Draw(TmqUiHandle h) {
  TmqEditBox* e = E(h);
  if (e == nullptr) return 0;
  TmqTextElement& t = e->text;
  TmqWidget& w = t.widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  const TmqUiRect& r = w.item.bounds;
  if ((w.image.flags & TMQ_UI_IMAGE_FILL) != 0 && e->borderWidth > 0)
    tmq_ui_FillRect(r.x + kBackgroundInset, r.y + kBackgroundInset, r.x + r.width - 1 - kBackgroundInset,
                    r.y + r.height - 1 - kBackgroundInset, e->borderWidth, tmq_ui_ThemedColour(h, e->borderColour),
                    tmq_ui_ThemedColour(h, w.image.fill), w.windowId);
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0) tmq_ui_DrawImage(h, r.x, r.y, w.image.picture, w.windowId);
  if (t.text != nullptr && t.text[0] != 0) {
    TmqUiArea box{};
    tmq_ui_GetTextRect(&t, &box);
    tmq_ui_DrawPlainText(t.align, box.left, box.top, box.right, box.bottom, t.text,
                         (e->flags & TMQ_UI_EDIT_MASKED) != 0 ? kMask : nullptr, tmq_ui_ThemedColour(h, t.colours[0]),
                         t.style[2], w.windowId);
  }
  return 1;
}

}  // namespace

int32_t tmq_ui_GetEditBoxData(TmqUiHandle h, TmqEditBox** out) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (h->instance == nullptr) return TMQ_UI_BAD_STATE;
  if (out != nullptr) *out = E(h);
  return 0;
}

int32_t tmq_ui_CreateEditBox(const TmqUiCreateRecord* rec) {
  const int32_t r = tmq_ui_CreateTextElementAs(rec, sizeof(TmqEditBoxOps));
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqEditBoxOps* t = ops<TmqEditBoxOps>(h);
  t->text.widget.Draw = edt_Draw;
  t->GetEditBorder = get_border<E, true>;
  t->SetEditBorder = set_border<E, true>;
  t->GetEditFlags = field_of<int32_t, &TmqEditBox::flags>;
  t->SetEditFlags = edt_SetEditFlags;
  t->GetChangeHandler = field_of<TmqEditChangeFn, &TmqEditBox::onChange>;
  t->SetChangeHandler = set_field<E, &TmqEditBox::onChange>;
  t->AppendText = edt_AppendText;
  t->DeleteChars = edt_DeleteChars;
  TmqEditBox* e = E(h);
  e->text.widget.item.size = size_fn<TmqEditBoxOps, TmqEditBox>;
  if (rec->record == nullptr) return 0;
  const ByteSpan s(rec->record, kRecordEnd);
  e->borderColour = s.u32(kBorderColour);
  e->borderWidth = s.i32(kBorderWidth);
  e->flags = s.u8(kEditFlags);
  return 0;
}
