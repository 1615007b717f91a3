// The label: a text with an optional framed background, drawn on one line
// (fitted, with a search keyword highlighted), wrapped over several lines, or
// scrolled sideways by its text scroller; its colour can follow the state of
// the button it is linked to.
#include <algorithm>

#include "ui/controls/class_support.h"
#include "ui/controls/control_factory.h"
#include "ui/controls/control_host.h"
#include "ui/controls/draw_helpers.h"
#include "ui/controls/text_layout.h"
#include "ui/model/ui_services.h"

using namespace tmq_ui_class;

namespace {

// Label record.
constexpr int32_t kBorderColour = 136;
constexpr int32_t kBorderWidth = 140;
constexpr int32_t kTextMode = 144;
constexpr int32_t kWrap = 145;
constexpr int32_t kLabelFlag = 146;
constexpr int32_t kRecordEnd = 148;
// Modes below this are drawn as still text and the others through tmq_ui_DrawLabelText, but just
// this exact mode gets a scroller at creation and drives it after a draw.
constexpr uint8_t kScrolling = 4;
constexpr int32_t kKeywordChars = 32;

TmqLabel* L(TmqUiHandle h) { return inst<TmqLabel>(h); }

int32_t length(const char16_t* t) {
  int32_t n = 0;
  if (t != nullptr)
    while (t[n] != 0) ++n;
  return n;
}

// Copies up to capacity - 1 characters; false when the buffer held them already.
bool store_text(char16_t* buffer, uint8_t capacity, const char16_t* text) {
  // A buffer of 32 holds 31 characters and the end mark. The comparison uses the shortened length,
  // so setting the same 40-character text twice reports a change only the first time.
  const int32_t k = std::min<int32_t>(length(text), capacity - 1);
  if (length(buffer) == k && std::equal(text, text + k, buffer)) return false;
  std::copy(text, text + k, buffer);
  buffer[k] = 0;
  return true;
}

char16_t* ask_buffer(TmqUiHandle h, uint8_t* capacity) {
  // The count is passed by pointer and read back after the call, as the size asked for need not be
  // the size given. The capacity fields are one byte wide, hence the cap at 255.
  int32_t count = kKeywordChars;
  char16_t* b = tmq_ui_AllocElementText(h, &count);
  if (b != nullptr) {
    *capacity = static_cast<uint8_t>(std::min(count, 255));
    // Ends the text at once, because store_text measures what the buffer holds before it writes.
    b[0] = 0;
  }
  return b;
}

int32_t lbl_SetTextMode(TmqUiHandle h, int32_t mode) {
  TmqLabel* l = L(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  // Keeps three bits, so 12 becomes 4. No scroller is made here; that happens at creation when the
  // record asks for mode 4.
  return set_marking(h, l->textMode, static_cast<uint8_t>(mode & 7));
}

int32_t lbl_SetTextWrap(TmqUiHandle h, int32_t flag) {
  TmqLabel* l = L(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, l->wrap, static_cast<uint8_t>(flag != 0));
}

int32_t lbl_SetLabelFlag(TmqUiHandle h, int32_t flag) {
  TmqLabel* l = L(h);
  if (l == nullptr) return TMQ_UI_BAD_STATE;
  return set_marking(h, l->labelFlag, static_cast<uint8_t>(flag != 0));
}

TmqMarqueeOps* scroller_ops(const TmqLabel* l) {
  return l != nullptr && l->scroller != nullptr ? ops<TmqMarqueeOps>(l->scroller) : nullptr;
}

int32_t lbl_StartScroll(TmqUiHandle h, int32_t window) {
  TmqMarqueeOps* s = scroller_ops(L(h));
  return s != nullptr ? s->ScrollerStart(L(h)->scroller, static_cast<uintptr_t>(window), h) : 0;
}

int32_t lbl_StopScroll(TmqUiHandle h) {
  TmqMarqueeOps* s = scroller_ops(L(h));
  if (s != nullptr) s->ScrollerStop(L(h)->scroller);
  return 0;
}

int32_t lbl_SetScrollPeriod(TmqUiHandle h, uint32_t period) {
  TmqMarqueeOps* s = scroller_ops(L(h));
  if (s != nullptr) s->ScrollerSetPeriod(L(h)->scroller, period);
  return 0;
}

int32_t lbl_SetHighlight(TmqUiHandle h, const char16_t* keyword, uint32_t colour) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  TmqLabel* l = L(h);
  if (l == nullptr) return 0;
  // A plain highlight also drops the second keyword, which is why lbl_SetHighlightEx stores its
  // second text after calling this.
  if (l->second != nullptr && l->secondCapacity > 0) l->second[0] = 0;
  if (keyword == nullptr || keyword[0] == 0) {
    if (l->highlight == nullptr) return 0;
    // The buffer is emptied but kept for the next keyword.
    std::fill(l->highlight, l->highlight + l->highlightCapacity, u'\0');
    tmq_ui_Ops(h)->SetDirty(h, 1);
    return 0;
  }
  if (l->highlight == nullptr) {
    l->highlight = ask_buffer(h, &l->highlightCapacity);
    if (l->highlight == nullptr) return 0;
  }
  const uint32_t before = l->highlightColour;
  l->highlightColour = colour;
  // store_text stands first in the condition so that the keyword is copied in any case; a new
  // colour alone is enough for a redraw.
  if (store_text(l->highlight, l->highlightCapacity, keyword) || before != colour) tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t lbl_SetHighlightEx(TmqUiHandle h, const char16_t* keyword, uint32_t colour, const char16_t* second,
                           int32_t skipFirst) {
  const int32_t r = lbl_SetHighlight(h, keyword, colour);
  TmqLabel* l = L(h);
  // Without a second text this is a plain highlight, and its result is passed on.
  if (second == nullptr || l == nullptr) return r;
  if (second[0] == 0) return 0;
  l->skipFirstMatch = skipFirst != 0 ? 1 : 0;
  if (l->second == nullptr) {
    l->second = ask_buffer(h, &l->secondCapacity);
    if (l->second == nullptr) return 0;
  }
  if (store_text(l->second, l->secondCapacity, second)) tmq_ui_Ops(h)->SetDirty(h, 1);
  return 0;
}

int32_t lbl_Draw(TmqUiHandle h) {
  TmqLabel* l = L(h);
  if (l == nullptr) return 0;
  TmqTextElement& t = l->text;
  TmqWidget& w = t.widget;
  if ((w.state & TMQ_UI_VISIBLE) == 0) return 0;
  // A draw hook answering 1 replaces the whole drawing, background included; any other answer lets
  // the label draw itself.
  if (w.draw != nullptr && w.draw(h) == 1) return 1;
  const TmqUiRect& r = w.item.bounds;
  // Fill, picture and text go in this order because each is painted over the one before.
  if ((w.image.flags & TMQ_UI_IMAGE_FILL) != 0) {
    const TmqUiArea a = tmq_ui_AreaOf(r);
    tmq_ui_FillRect(a.left, a.top, a.right, a.bottom, l->borderWidth, tmq_ui_ThemedColour(h, l->borderColour),
                    tmq_ui_ThemedColour(h, w.image.fill), w.windowId);
  }
  if ((w.image.flags & TMQ_UI_IMAGE_PICTURE) != 0) tmq_ui_DrawImage(h, r.x, r.y, w.image.picture, w.windowId);
  if (t.text == nullptr || t.text[0] == 0) return 1;
  // The colour is picked anew for each draw, since it depends on the present state of the linked
  // button.
  tmq_ui_DrawLabelBody(h, tmq_ui_PickLabelColor(h));
  if (l->textMode == kScrolling) tmq_ui_UpdateLabelScroll(h);
  return 1;
}

}  // namespace

void tmq_ui_DrawLabelBody(TmqUiHandle h, uint32_t colour) {
  TmqLabel* l = L(h);
  if (l == nullptr) return;
  const TmqTextElement& t = l->text;
  if (t.text == nullptr || t.text[0] == 0) return;
  TmqUiArea box{};
  tmq_ui_GetTextRect(&t, &box);
  const int32_t font = t.style[2];
  const int32_t window = t.widget.windowId;
  // Wrapping applies to still text alone, and the wrapped drawing is given no keywords, so it
  // shows no highlight.
  if (l->textMode < kScrolling && l->wrap != 0) {
    tmq_ui_DrawTextBox(t.align, l->textMode, box.left, box.top, box.right, box.bottom, t.text, colour, 0, font, window);
  } else if (l->textMode < kScrolling) {
    tmq_ui_DrawTextHighlighted(t.align, l->textMode, box.left, box.top, box.right, box.bottom, l->second, t.text,
                               l->highlight, l->highlightColour, colour, 0, font, window, l->skipFirstMatch);
  } else {
    tmq_ui_DrawLabelText(h, &box, colour);
  }
}

// A scrolling label's text: held at its start with no ellipsis while its
// scroller holds, shifted by the scroller's offset while it moves, and fitted
// with an ellipsis at the end when it fits or nothing scrolls it.
void tmq_ui_DrawLabelText(TmqUiHandle h, const TmqUiArea* box, uint32_t colour) {
  TmqLabel* l = L(h);
  if (l == nullptr || box == nullptr) return;
  const TmqTextElement& t = l->text;
  const int32_t font = t.style[2];
  const TmqMarquee* m = inst<TmqMarquee>(l->scroller);
  const bool wide = tmq_ui_TextWidth(t.text, font) >= t.widget.item.bounds.width;
  // The scroller may be attached to another label, so it counts as running here only when it names
  // this one.
  const bool running = m != nullptr && m->state == TMQ_UI_SCROLL_RUNNING && m->label == h;
  if (wide && running && m->phase >= TMQ_UI_SCROLL_FORWARD) {
    tmq_ui_DrawTextClipped(t.align, m->offset, box->left, box->top, box->right, box->bottom, t.text, colour, 0, font,
                           t.widget.windowId);
    return;
  }
  // Mode 0 leaves the ellipsis out while the scroller holds, so the text does not change its look
  // when it starts to move.
  const int32_t mode = wide && running ? 0 : 3;
  tmq_ui_DrawTextHighlighted(t.align, mode, box->left, box->top, box->right, box->bottom, l->second, t.text,
                             l->highlight, l->highlightColour, colour, 0, font, t.widget.windowId, l->skipFirstMatch);
}

// After a draw: a wide text resumes a scroller paused on the label, and a
// label linked to a button scrolls while the button is pressed, focused or
// checked and stops when it is not.
void tmq_ui_UpdateLabelScroll(TmqUiHandle h) {
  TmqLabel* l = L(h);
  if (l == nullptr || l->scroller == nullptr) return;
  const TmqTextElement& t = l->text;
  if (tmq_ui_TextWidth(t.text, t.style[2]) <= t.widget.item.bounds.width) return;
  TmqMarquee* m = inst<TmqMarquee>(l->scroller);
  if (m == nullptr) return;
  if (m->state == TMQ_UI_SCROLL_PAUSED && m->label == h) tmq_ui_MarqueeCommand(l->scroller, 1);
  TmqUiHandle linked = tmq_ui_LinkedWidget(h);
  if (linked == nullptr) return;
  // A linked widget that is not a button counts as state 0, which is not lit and so stops the
  // label's scroller.
  const int32_t state = tmq_ui_IsButtonType(tmq_ui_TypeOf(linked)) ? tmq_ui_GetButtonState(linked) : 0;
  tmq_ui_FollowScrollState(h, state == 1 || state == 2 || state == 4 || state == 5);
}

void tmq_ui_FollowScrollState(TmqUiHandle h, bool lit) {
  TmqLabel* l = L(h);
  TmqMarquee* m = l != nullptr ? inst<TmqMarquee>(l->scroller) : nullptr;
  if (m == nullptr) return;
  // A disabled label counts as not lit: it goes to the branch below, which stops a scroller that
  // is on this label and leaves one attached to another label running.
  if ((l->text.widget.state & TMQ_UI_ENABLED) != 0 && lit) {
    const TmqUiServices* services = tmq_ui_Services();
    // A window already set on the scroller is kept.
    if (m->window == 0 && services->hostWindow != nullptr) m->window = services->hostWindow();
    tmq_ui_AttachMarquee(l->scroller, h);
  } else if (m->label == h && m->state != TMQ_UI_SCROLL_STOPPED) {
    tmq_ui_MarqueeCommand(l->scroller, 2);
  }
}

uint32_t tmq_ui_PickLabelColor(TmqUiHandle h) {
  TmqLabel* l = L(h);
  if (l == nullptr) return 0;
  const TmqTextElement& t = l->text;
  // Starts from colour 0 and lets the tests below override it: button state 1 takes colour 1,
  // state 3 colour 3, state 2 colour 2 when focus highlighting is on, and states 4 and 5 colour 2
  // when checked or focus highlighting is on. With both settings off, state 2 keeps colour 0.
  uint32_t colour = t.colours[0];
  TmqUiHandle linked = tmq_ui_LinkedWidget(h);
  if (linked != nullptr && tmq_ui_IsButtonType(tmq_ui_TypeOf(linked))) {
    const int32_t state = tmq_ui_GetButtonState(linked);
    const bool focusLit = tmq_ui_GetFocusHighlight() != 0;
    if (state == 1) colour = t.colours[1];
    if (state == 3) colour = t.colours[3];
    if (state == 2 && focusLit) colour = t.colours[2];
    if ((state == 4 || state == 5) && (tmq_ui_GetCheckedHighlight() != 0 || focusLit)) colour = t.colours[2];
  }
  // The label's own disabled state comes last and wins over the button's.
  if ((t.widget.state & TMQ_UI_ENABLED) == 0) colour = t.colours[3];
  return tmq_ui_ThemedColour(h, colour);
}

// The control's class is not checked, so a caller has to know that the handle is a label before
// using the result.
int32_t tmq_ui_GetLabelData(TmqUiHandle h, TmqLabel** out) {
  if (h == nullptr) return TMQ_UI_NULL_ARGUMENT;
  if (h->instance == nullptr) return TMQ_UI_BAD_STATE;
  if (out != nullptr) *out = L(h);
  return 0;
}

void tmq_ui_LabelScrollerCommand(TmqUiHandle h, int32_t command) {
  const int32_t type = tmq_ui_TypeOf(h);
  // A list box runs the scroller of its rows' labels.
  if (type == TMQ_CTL_LIST_BOX) tmq_ui_ListMarqueeCommand(h, command);
  // A list box leaves here too, after its rows have had the command.
  if (type != TMQ_CTL_LABEL && type != TMQ_CTL_LABEL25 && type != TMQ_CTL_IMAGE_LABEL) return;
  TmqLabel* l = L(h);
  if (l != nullptr && l->textMode == kScrolling && l->scroller != nullptr) tmq_ui_MarqueeCommand(l->scroller, command);
}

// Forgets the scroller without stopping or freeing it. tmq_ui_CloneLayer uses this so that a
// copied label does not command the scroller of the label it was copied from.
int32_t tmq_ui_ClearLabelScroller(TmqUiHandle h) {
  TmqLabel* l = L(h);
  if (l == nullptr || l->text.widget.owner == nullptr) return TMQ_UI_BAD_STATE;
  l->scroller = nullptr;
  return 0;
}

// The table size comes from the caller, so that a class with a longer table can be built on the
// label; tmq_ui_CreateLabel passes the label's own.
int32_t tmq_ui_CreateLabelAs(const TmqUiCreateRecord* rec, uint32_t tableSize) {
  const int32_t r = tmq_ui_CreateTextElementAs(rec, tableSize);
  if (r != 0) return r;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  TmqLabelOps* t = ops<TmqLabelOps>(h);
  t->text.widget.Draw = lbl_Draw;
  t->GetLabelBorder = get_border<L, false>;
  t->SetLabelBorder = set_border<L, false>;
  t->GetTextMode = field_of<int32_t, &TmqLabel::textMode>;
  t->SetTextMode = lbl_SetTextMode;
  t->GetTextWrap = field_of<int32_t, &TmqLabel::wrap>;
  t->SetTextWrap = lbl_SetTextWrap;
  t->StartScroll = lbl_StartScroll;
  t->StopScroll = lbl_StopScroll;
  t->SetScrollPeriod = lbl_SetScrollPeriod;
  t->SetHighlight = lbl_SetHighlight;
  t->SetHighlightEx = lbl_SetHighlightEx;
  t->GetLabelFlag = field_of<int32_t, &TmqLabel::labelFlag>;
  t->SetLabelFlag = lbl_SetLabelFlag;
  TmqLabel* l = L(h);
  l->text.widget.item.size = size_fn<TmqLabelOps, TmqLabel>;
  if (rec->record == nullptr) return 0;
  const ByteSpan s(rec->record, kRecordEnd);
  l->borderColour = s.u32(kBorderColour);
  l->borderWidth = s.i32(kBorderWidth);
  // Masked to the ranges the setters keep: 0 to 7 for the mode, 0 or 1 for the two flags.
  l->textMode = s.u8(kTextMode) & 7;
  l->wrap = s.u8(kWrap) & 1;
  l->labelFlag = s.u8(kLabelFlag) & 1;
  // The scroller is made through the owner, so a scrolling label without one gets none and its
  // text is fitted with an ellipsis.
  if (l->textMode == kScrolling && rec->owner != nullptr)
    l->scroller = tmq_ui_CreateControl(rec->owner, TMQ_CTL_MARQUEE, nullptr, rec->windowId, 0);
  return 0;
}

int32_t tmq_ui_CreateLabel(const TmqUiCreateRecord* rec) { return tmq_ui_CreateLabelAs(rec, sizeof(TmqLabelOps)); }
