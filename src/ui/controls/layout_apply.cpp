// Applying a layout control record again to an existing control: colours, text
// styles, bounds, text areas and images through the classes' slots.
#include "ui/controls/class_support.h"
#include "ui/controls/control_factory.h"

using namespace tmq_ui_class;

namespace {

using namespace tmq_layout;

// Element records inside composite records.
constexpr int32_t kToggleCheckRect = 224;
constexpr int32_t kLabelImage = kImage;
// The image records lie 28 bytes apart (96, 124, 152, 180), but the table keeps slot order: index
// 1 reads 152 and index 2 reads 124. Sorting it would swap two pictures.
constexpr int32_t kBarImages[4] = {96, 152, 124, 180};  // into slots 43, 45, 47, 49
constexpr int32_t kBarRect = 216;
// The list offsets count from the start of the list record, not from the item view record at 96,
// so apply_list adds them to r directly.
constexpr int32_t kListView = 96;
constexpr int32_t kListViewUp = 192;
constexpr int32_t kListViewDown = 416;
constexpr int32_t kListViewThumb = 788;
constexpr int32_t kListViewTrack = 640;
constexpr int32_t kDlgTitle = 96;
constexpr int32_t kDlgImage = 244;
constexpr int32_t kDlgSecond = 372;
constexpr int32_t kDlgThird = 520;
constexpr int32_t kDlgButtons[4] = {668, 892, 1116, 1340};

// A null handle is skipped, so callers can pass the result of a part getter straight in. The
// record pointer is not checked.
void apply_bounds(TmqUiHandle h, const uint8_t* sub) {
  if (h == nullptr) return;
  const TmqUiRect b = read_rect(sub + kBounds);
  tmq_ui_Ops(h)->item.SetBounds(h, &b);
}

// The handle must belong to a control whose operations start with TmqTextElementOps, because the
// table is cast without a check of the type.
void apply_text_area(TmqUiHandle h, const uint8_t* sub) {
  if (h == nullptr) return;
  const TmqUiArea a = read_area(sub + kTextBlock + kTbArea);
  ops<TmqTextElementOps>(h)->SetTextRect(h, &a);
}

// Colours 1-4 and the style of the text block of the record at sub.
void apply_colours_and_style(TmqUiHandle h, const uint8_t* sub) {
  if (h == nullptr) return;
  TmqTextElementOps* t = ops<TmqTextElementOps>(h);
  const ByteSpan block(sub + kTextBlock, kTbSize);
  // The four colours are consecutive 32-bit values: k = 2 reads 8 bytes past the first one and
  // goes through the third setter.
  for (int k = 0; k < 4; ++k) t->colours[k].set(h, block.u32(kTbColour1 + 4 * k));
  t->SetTextStyle(h, sub + kTextBlock + kTbStyle);
}

// The whole text block of the record at sub, in its fixed order.
void apply_text_element(TmqUiHandle h, const uint8_t* sub) {
  apply_colours_and_style(h, sub);
  apply_bounds(h, sub);
  apply_text_area(h, sub);
}

void apply_dialog(TmqUiHandle h, const uint8_t* r) {
  TmqDialogBoxOps* d = ops<TmqDialogBoxOps>(h);
  apply_bounds(h, r);
  apply_text_element(d->GetTitleLabel(h), r + kDlgTitle);
  apply_text_element(d->GetSecondLabel(h), r + kDlgSecond);
  apply_text_element(d->GetThirdLabel(h), r + kDlgThird);
  // GetButton numbers the buttons from 1 and the offset table from 0, so button 3 takes its record
  // at kDlgButtons[2], which is 1116.
  for (int32_t k = 1; k <= 4; ++k) apply_text_element(d->GetButton(h, k), r + kDlgButtons[k - 1]);
  // The image box takes the bounds of its own record.
  apply_bounds(d->GetImageBox(h), r + kDlgImage);
}

int32_t apply_list(TmqUiHandle h, const uint8_t* r) {
  apply_bounds(h, r);
  TmqUiHandle view = ops<TmqListBoxOps>(h)->GetItemView(h);
  if (view != nullptr) {
    apply_bounds(view, r + kListView);
    TmqItemViewOps* v = ops<TmqItemViewOps>(view);
    // The track has no slot in the view's operations here; it comes from a free function and is
    // placed together with the three slot-found parts.
    const std::pair<TmqUiHandle, int32_t> elements[] = {{v->GetPageUpButton(view), kListViewUp},
                                                        {v->GetPageDownButton(view), kListViewDown},
                                                        {v->GetThumb(view), kListViewThumb},
                                                        {tmq_ui_ItemViewTrack(view), kListViewTrack}};
    for (const auto& [element, at] : elements) {
      // The paging parts get geometry only. Their colours and text styles stay as they are, unlike
      // the elements of a dialog.
      apply_bounds(element, r + at);
      apply_text_area(element, r + at);
    }
  }
  return tmq_ui_ListReapplyRows(h, r);
}

void apply_bar(TmqUiHandle h, const uint8_t* r) {
  TmqProgressBarOps* p = ops<TmqProgressBarOps>(h);
  for (int k = 0; k < 4; ++k) {
    const TmqImageRef image = read_image(r + kBarImages[k]);
    p->images[k].set(h, &image);
  }
  apply_bounds(h, r);
  // The bar has a rectangle of its own, separate from the control's bounds, so both have to be
  // applied.
  const TmqUiRect bar = read_rect(r + kBarRect);
  p->SetBarRect(h, &bar);
}

}  // namespace

// Picks the steps by the control's actual type, so r must be a record of that same type: the
// offsets read from it differ by type and its length is not checked.
int32_t tmq_ui_ApplyLayoutRecord(TmqControlHost* host, TmqUiHandle h, const uint8_t* r) {
  if (host == nullptr || h == nullptr || r == nullptr) return TMQ_UI_NULL_ARGUMENT;
  switch (tmq_ui_TypeOf(h)) {
    case TMQ_CTL_BUTTON:
    case TMQ_CTL_EDIT_BOX:
    case TMQ_CTL_STATE_BUTTON:
      apply_text_element(h, r);
      break;
    case TMQ_CTL_RADIO_BUTTON:
    case TMQ_CTL_CHECK_BOX: {
      apply_text_element(h, r);
      // The check rectangle lies outside the common text element record, so toggles need this step
      // after the shared ones.
      const TmqUiRect check = read_rect(r + kToggleCheckRect);
      ops<TmqToggleButtonOps>(h)->SetCheckRect(h, &check);
      break;
    }
    case TMQ_CTL_LABEL:
      // The label's picture is taken as it stands, without marking it dirty.
      tmq_ui_LoadImageRef(r + kLabelImage, &tmq_ui_Widget(h)->image);
      apply_text_element(h, r);
      break;
    case TMQ_CTL_IMAGE_BOX: {
      const TmqImageRef image = read_image(r + kImage);
      tmq_ui_Ops(h)->SetImageRef(h, &image);
      apply_bounds(h, r);
      break;
    }
    case TMQ_CTL_LIST_BOX:
      return apply_list(h, r);
    case TMQ_CTL_PROGRESS_BAR:
      apply_bar(h, r);
      break;
    case TMQ_CTL_LAYER:
      tmq_ui_LayerReapplyLayout(h, r);
      break;
    case TMQ_CTL_DIALOG_BOX:
      apply_dialog(h, r);
      break;
    case TMQ_CTL_BLANK_AREA:
    case TMQ_CTL_CUSTOM_AREA:
    case TMQ_CTL_ITEM_STRIP:
      apply_bounds(h, r);
      break;
    case TMQ_CTL_SLIDER:
      tmq_ui_SliderReapplyLayout(h, r);
      break;
    // This type takes colours and style alone; its bounds and text area are left as they were.
    case TMQ_CTL_LABEL25:
      apply_colours_and_style(h, r);
      break;
    // A type without a case is left untouched and still reports 0, so a caller cannot tell it from
    // an applied record.
    default:
      break;
  }
  return 0;
}

// A nonzero answer from the hook replaces the standard steps and is reported as 0. The hook runs
// first and receives the arguments before the null checks.
int32_t tmq_ui_ApplyLayoutRecordHooked(TmqControlHost* host, TmqUiHandle h, const uint8_t* r) {
  if (tmq_ui_CallApplyHook(host, h, r) != 0) return 0;
  return tmq_ui_ApplyLayoutRecord(host, h, r);
}
