// The label variants and the text scroller.
#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

template <typename Ops, typename Inst>
int32_t create_text_class(const TmqUiCreateRecord* rec) {
  const int32_t r = tmq_ui_CreateTextElementAs(rec, sizeof(Ops));
  if (r != 0) return r;
  tmq_ui_Item(static_cast<TmqUiHandle>(rec->table))->size = size_fn<Ops, Inst>;
  return 0;
}

}  // namespace

int32_t tmq_ui_CreateLabel25(const TmqUiCreateRecord* rec) { return create_text_class<TmqLabelOps, TmqLabel>(rec); }

int32_t tmq_ui_CreateImageLabel(const TmqUiCreateRecord* rec) { return create_text_class<TmqLabelOps, TmqLabel>(rec); }

int32_t tmq_ui_CreateMarquee(const TmqUiCreateRecord* rec) {
  if (rec == nullptr) return TMQ_UI_NULL_RECORD;
  if (rec->table == nullptr) return TMQ_UI_NULL_ARGUMENT;
  const TmqUiCreateRecord r = placed<TmqMarqueeOps>(rec);
  const int32_t status = tmq_ui_CreateItem(&r);
  if (status != 0) return status;
  tmq_ui_Item(static_cast<TmqUiHandle>(rec->table))->size = size_fn<TmqMarqueeOps, TmqMarquee>;
  return 0;
}
