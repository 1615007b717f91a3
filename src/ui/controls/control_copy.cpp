// Copies of controls for list rows: the block is copied whole, then what the
// block holds of itself is made the copy's own: an item strip's items, the
// elements embedded in a composite control (their instances, and their parent
// where it is the control) and the text buffers of the text elements.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

// A text element of the copy writes its own text, not the source's.
bool own_text(TmqUiHandle w) {
  TmqTextElement* text = nullptr;
  if (!tmq_ui_IsTextElement(w) || tmq_ui_GetTextElementData(w, &text) != 0 || text == nullptr || text->text == nullptr)
    return true;
  const char16_t* source = text->text;
  int32_t capacity = text->capacity;
  char16_t* own = tmq_ui_AllocElementText(w, &capacity);
  if (own == nullptr) return false;
  std::memcpy(own, source, sizeof(char16_t) * static_cast<size_t>(std::min<int32_t>(capacity, text->capacity)));
  text->text = own;
  text->capacity = static_cast<uint16_t>(capacity);
  return true;
}

// The element blocks a composite control embeds.
std::vector<uint8_t*> elements_of(TmqUiHandle h) {
  switch (tmq_ui_TypeOf(h)) {
    case TMQ_CTL_SLIDER:
      return {inst<TmqSlider>(h)->thumb};
    case TMQ_CTL_ITEM_VIEW: {
      TmqItemView* v = inst<TmqItemView>(h);
      return {v->upButton, v->downButton, v->track, v->thumb};
    }
    case TMQ_CTL_DIALOG_BOX: {
      TmqDialogBox* d = inst<TmqDialogBox>(h);
      return {d->title, d->image, d->second, d->third, d->buttons[0], d->buttons[1], d->buttons[2], d->buttons[3]};
    }
    default:
      return {};
  }
}

}  // namespace

bool tmq_ui_IsTextElement(TmqUiHandle h) {
  switch (tmq_ui_TypeOf(h)) {
    case TMQ_CTL_BUTTON:
    case TMQ_CTL_RADIO_BUTTON:
    case TMQ_CTL_CHECK_BOX:
    case TMQ_CTL_LABEL:
    case TMQ_CTL_EDIT_BOX:
    case TMQ_CTL_LABEL25:
    case TMQ_CTL_STATE_BUTTON:
    case TMQ_CTL_IMAGE_LABEL:
      return true;
    default:
      return false;
  }
}

TmqUiHandle tmq_ui_CloneControl(TmqUiHandle source) {
  if (tmq_ui_TypeOf(source) == TMQ_CTL_ITEM_STRIP) return tmq_ui_CloneItemStrip(source);
  TmqUiHandle copy = tmq_ui_CloneWidget(source);
  if (copy == nullptr) return nullptr;
  const auto* from = reinterpret_cast<const uint8_t*>(source);
  const uint32_t size = tmq_ui_Item(source)->size(source, source->instance);
  const ptrdiff_t shift = reinterpret_cast<uint8_t*>(copy) - from;
  auto inside = [&](const void* p) {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= from && b < from + size;
  };
  for (uint8_t* block : elements_of(copy)) {
    auto* element = reinterpret_cast<TmqUiHandle>(block);
    if (inside(element->instance)) element->instance = static_cast<uint8_t*>(element->instance) + shift;
    TmqWidget* w = tmq_ui_Widget(element);
    if (w != nullptr && inside(w->parent))
      w->parent = reinterpret_cast<TmqUiHandle>(reinterpret_cast<uint8_t*>(w->parent) + shift);
    if (!own_text(element)) return nullptr;
  }
  return own_text(copy) ? copy : nullptr;
}
