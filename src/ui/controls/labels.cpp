// The label variants.
#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

// Builds a text element with a table as large as Ops, then replaces its size function with the one
// for Ops and Inst; after a failed creation the table is not touched.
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
