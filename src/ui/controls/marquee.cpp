// The text scroller: a named item with a timer that moves the text of one label
// sideways while the text is wider than the label. It holds, moves the text
// left until its end is four steps inside the label, moves it back to two steps
// right of its start and begins again.
#include "ui/controls/class_support.h"
#include "ui/controls/text_layout.h"
#include "ui/model/ui_services.h"

using namespace tmq_ui_class;

namespace {

constexpr uint32_t kDefaultPeriod = 500;
constexpr uint32_t kDefaultHold = 200;

TmqMarquee* M(TmqUiHandle h) { return inst<TmqMarquee>(h); }

void kill_timer(TmqMarquee* m) {
  const TmqUiServices* s = tmq_ui_Services();
  if (m->timer != 0 && s->killTimer != nullptr) s->killTimer(m->window, m->timer);
  m->timer = 0;
}

void start_timer(TmqMarquee* m) {
  const TmqUiServices* s = tmq_ui_Services();
  m->timer = s->setTimer != nullptr
                 ? s->setTimer(m->window, reinterpret_cast<uintptr_t>(m->self), m->period, tmq_ui_MarqueeTick)
                 : 0;
}

void set_label_scroller(TmqUiHandle label, TmqUiHandle scroller) {
  TmqLabel* l = inst<TmqLabel>(label);
  if (l != nullptr) l->scroller = scroller;
}

void mq_Stop(TmqUiHandle h) {
  TmqMarquee* m = M(h);
  if (m == nullptr || m->state == TMQ_UI_SCROLL_STOPPED) return;
  kill_timer(m);
  m->state = TMQ_UI_SCROLL_STOPPED;
  m->phase = TMQ_UI_SCROLL_IDLE;
  m->offset = 0;
}

void mq_Pause(TmqUiHandle h) {
  TmqMarquee* m = M(h);
  if (m == nullptr || m->state != TMQ_UI_SCROLL_RUNNING) return;
  kill_timer(m);
  m->state = TMQ_UI_SCROLL_PAUSED;
}

void mq_Resume(TmqUiHandle h) {
  TmqMarquee* m = M(h);
  if (m == nullptr || m->state != TMQ_UI_SCROLL_PAUSED) return;
  m->state = TMQ_UI_SCROLL_RUNNING;
  start_timer(m);
}

int32_t mq_Start(TmqUiHandle h, uintptr_t window, TmqUiHandle label) {
  TmqMarquee* m = M(h);
  if (m == nullptr || label == nullptr) return 0;
  if (m->state != TMQ_UI_SCROLL_STOPPED) mq_Stop(h);
  m->window = window;
  m->label = label;
  set_label_scroller(label, h);
  m->state = TMQ_UI_SCROLL_RUNNING;
  // The text rests at its start for the hold time before it moves.
  m->phase = TMQ_UI_SCROLL_HOLDING;
  m->phaseStart = tmq_ui_GetTickCount();
  start_timer(m);
  return m->timer != 0 ? 1 : 0;
}

void mq_SetPeriod(TmqUiHandle h, uint32_t ms) {
  TmqMarquee* m = M(h);
  if (m != nullptr) m->period = ms;
}

}  // namespace

int32_t tmq_ui_CreateMarquee(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const TmqUiCreateRecord r = placed<TmqMarqueeOps>(rec);
  const int32_t status = tmq_ui_CreateItem(&r);
  if (status != 0) return status;
  auto* h = static_cast<TmqUiHandle>(rec->table);
  tmq_ui_Item(h)->size = size_fn<TmqMarqueeOps, TmqMarquee>;
  TmqMarqueeOps* t = ops<TmqMarqueeOps>(h);
  t->ScrollerStart = mq_Start;
  t->ScrollerStop = mq_Stop;
  t->ScrollerPause = mq_Pause;
  t->ScrollerResume = mq_Resume;
  t->ScrollerGetState = field_of<int32_t, &TmqMarquee::state>;
  t->ScrollerSetPeriod = mq_SetPeriod;
  TmqMarquee* m = M(h);
  m->label = nullptr;
  m->offset = 0;
  m->period = kDefaultPeriod;
  m->hold = kDefaultHold;
  m->phaseStart = 0;
  m->self = h;
  m->timer = 0;
  m->window = 0;
  m->phase = TMQ_UI_SCROLL_IDLE;
  m->state = TMQ_UI_SCROLL_STOPPED;
  return 0;
}

void tmq_ui_MarqueeCommand(TmqUiHandle scroller, int32_t command) {
  if (command == 0) mq_Pause(scroller);
  if (command == 1) mq_Resume(scroller);
  if (command == 2) mq_Stop(scroller);
}

void tmq_ui_ConfigureMarquee(TmqUiHandle scroller, uintptr_t window, uint32_t period, uint32_t hold) {
  TmqMarquee* m = M(scroller);
  if (m == nullptr) return;
  m->window = window;
  m->period = period;
  m->hold = hold;
}

void tmq_ui_AttachMarquee(TmqUiHandle scroller, TmqUiHandle label) {
  TmqMarquee* m = M(scroller);
  if (m == nullptr) return;
  if (label != nullptr && label == m->label) {
    if (m->state == TMQ_UI_SCROLL_STOPPED) mq_Start(scroller, m->window, label);
    if (m->state == TMQ_UI_SCROLL_PAUSED) mq_Resume(scroller);
    return;
  }
  set_label_scroller(m->label, nullptr);
  mq_Stop(scroller);
  m->label = nullptr;
  set_label_scroller(label, scroller);
  mq_Start(scroller, m->window, label);
}

void tmq_ui_MarqueeTick(uintptr_t id) {
  auto h = reinterpret_cast<TmqUiHandle>(id);
  TmqMarquee* m = M(h);
  if (m == nullptr) return;
  if (m->state != TMQ_UI_SCROLL_RUNNING) return;
  TmqLabel* l = inst<TmqLabel>(m->label);
  const TmqTextElement* t = l != nullptr ? &l->text : nullptr;
  const int32_t chars = t != nullptr ? tmq_ui_ElementTextLength(t) : 0;
  const int32_t textWidth = chars > 0 ? tmq_ui_TextWidth(t->text, t->style[2]) : 0;
  const int32_t width = t != nullptr ? t->widget.item.bounds.width : 0;
  if (chars == 0 || textWidth < width) {
    mq_Pause(h);
    return;
  }
  const int32_t step = textWidth / (4 * chars);
  const int32_t before = m->offset;
  const uint32_t now = tmq_ui_GetTickCount();
  if (m->phase == TMQ_UI_SCROLL_IDLE) {
    m->offset = 0;
    m->phase = TMQ_UI_SCROLL_HOLDING;
    m->phaseStart = now;
  } else if (m->phase == TMQ_UI_SCROLL_HOLDING && now - m->phaseStart >= m->hold) {
    m->offset = 0;
    m->phase = TMQ_UI_SCROLL_FORWARD;
  }
  if (m->phase == TMQ_UI_SCROLL_FORWARD) {
    m->offset += step;
    if (textWidth - m->offset <= width - 4 * step) m->phase = TMQ_UI_SCROLL_BACK;
  } else if (m->phase == TMQ_UI_SCROLL_BACK) {
    m->offset -= step;
    if (m->offset <= -2 * step) {
      m->phase = TMQ_UI_SCROLL_FORWARD;
      m->offset = 0;
    }
  }
  if (m->offset == before) return;
  tmq_ui_Ops(m->label)->SetDirty(m->label, 1);
  if (m->state == TMQ_UI_SCROLL_RUNNING) tmq_ui_Repaint(m->label);
}
