// The control factory: looks the type id up, takes the class's block from the
// host's arena or the engine heap, runs the class's create function and stamps
// the type id.
#include "ui/controls/control_factory.h"

#include "ui/controls/class_support.h"

using namespace tmq_ui_class;

namespace {

struct ClassEntry {
  int32_t type;
  CreateFn create;
  uint32_t blockSize;
  uint32_t hostFlag;  // set in the host when a control of this type is made
};

const ClassEntry kClasses[] = {
    {TMQ_CTL_BUTTON, tmq_ui_CreateButton, block_size<TmqButtonOps, TmqButton>(), 0},
    {TMQ_CTL_RADIO_BUTTON, tmq_ui_CreateRadioButton, block_size<TmqRadioButtonOps, TmqRadioButton>(), 0},
    {TMQ_CTL_CHECK_BOX, tmq_ui_CreateCheckBox, block_size<TmqToggleButtonOps, TmqToggleButton>(), 0},
    {TMQ_CTL_LABEL, tmq_ui_CreateLabel, block_size<TmqLabelOps, TmqLabel>(), 0},
    {TMQ_CTL_EDIT_BOX, tmq_ui_CreateEditBox, block_size<TmqEditBoxOps, TmqEditBox>(), 0},
    {TMQ_CTL_IMAGE_BOX, tmq_ui_CreateImageBox, block_size<TmqImageBoxOps, TmqImageBox>(), 0},
    {TMQ_CTL_LIST_BOX, tmq_ui_CreateListBox, block_size<TmqListBoxOps, TmqListBox>(), 0},
    {TMQ_CTL_PROGRESS_BAR, tmq_ui_CreateProgressBar, block_size<TmqProgressBarOps, TmqProgressBar>(), 0},
    {TMQ_CTL_ITEM_VIEW, tmq_ui_CreateItemView, block_size<TmqItemViewOps, TmqItemView>(), 0},
    {TMQ_CTL_LAYER, tmq_ui_CreateLayer, block_size<TmqLayerOps, TmqLayer>(), 0},
    {TMQ_CTL_DIALOG_BOX, tmq_ui_CreateDialogBox, block_size<TmqDialogBoxOps, TmqDialogBox>(), 0},
    {TMQ_CTL_BLANK_AREA, tmq_ui_CreateBlankArea, block_size<TmqWidgetOps, TmqWidget>(), TMQ_UI_HOST_BLANK_AREA},
    {TMQ_CTL_CUSTOM_AREA, tmq_ui_CreateCustomArea, block_size<TmqCustomAreaOps, TmqCustomArea>(), 0},
    {TMQ_CTL_SLIDER, tmq_ui_CreateSlider, block_size<TmqSliderOps, TmqSlider>(), 0},
    {TMQ_CTL_LABEL25, tmq_ui_CreateLabel25, block_size<TmqLabel25Ops, TmqLabel25>(), TMQ_UI_HOST_LABEL25},
    {TMQ_CTL_ITEM_STRIP, tmq_ui_CreateItemStrip, 0, 0},
    {TMQ_CTL_STATE_BUTTON, tmq_ui_CreateStateButton, block_size<TmqStateButtonOps, TmqStateButton>(), 0},
    {TMQ_CTL_MARQUEE, tmq_ui_CreateMarquee, block_size<TmqMarqueeOps, TmqMarquee>(), TMQ_UI_HOST_MARQUEE},
    {TMQ_CTL_IMAGE_LABEL, tmq_ui_CreateImageLabel, block_size<TmqImageLabelOps, TmqImageLabel>(), 0},
    {TMQ_CTL_RUN_LIST, tmq_ui_CreateRunList, block_size<TmqListBoxOps, TmqListBox>(), 0},
};

const ClassEntry* find_class(int32_t type) {
  for (const ClassEntry& c : kClasses)
    if (c.type == type) return &c;
  return nullptr;
}

// The factory's steps with the item strip's item count given.
TmqUiHandle create(TmqControlHost* host, int32_t type, const uint8_t* record, int32_t windowId, int32_t atRunTime,
                   uint32_t stripItems) {
  if (host == nullptr) return nullptr;
  const ClassEntry* c = find_class(type);
  void* memory = nullptr;
  if (c != nullptr) {
    host->data.flags |= c->hostFlag;
    const uint32_t size = type == TMQ_CTL_ITEM_STRIP ? tmq_ui_ItemStripBlockSize(stripItems) : c->blockSize;
    memory = atRunTime != 0 ? tmq_ui_HeapAllocZeroed(size) : tmq_ui_HostAlloc(host, size);
    // A class that fails to initialise still yields its handle.
    TmqUiCreateRecord rec{host, nullptr, memory, record, nullptr, windowId};
    if (memory != nullptr) c->create(&rec);
  }
  if (atRunTime != 0) host->data.flags |= TMQ_UI_HOST_RUN_TIME;
  if (memory == nullptr) return nullptr;
  auto* h = static_cast<TmqUiHandle>(memory);
  tmq_ui_SetItemType(h, type);
  return h;
}

}  // namespace

uint32_t tmq_ui_ClassBlockSize(int32_t type, const uint8_t* record) {
  const ClassEntry* c = find_class(type);
  if (c == nullptr) return 0;
  return type == TMQ_CTL_ITEM_STRIP ? tmq_ui_ItemStripBlockSize(tmq_ui_ItemStripRecordCount(record)) : c->blockSize;
}

TmqUiHandle tmq_ui_CreateControl(TmqControlHost* host, int32_t type, const uint8_t* record, int32_t windowId,
                                 int32_t atRunTime) {
  // Only an item strip's record carries an item count.
  const uint32_t items = type == TMQ_CTL_ITEM_STRIP ? tmq_ui_ItemStripRecordCount(record) : 0;
  return create(host, type, record, windowId, atRunTime, items);
}

TmqUiHandle tmq_ui_CreateControlAtRunTime(TmqControlHost* host, int32_t type, int32_t windowId) {
  return tmq_ui_CreateControl(host, type, nullptr, windowId, 1);
}

TmqUiHandle tmq_ui_CreateFromLayout(TmqControlHost* host, int32_t type, const uint8_t* record, int32_t windowId) {
  TmqUiHandle made = nullptr;
  if (tmq_ui_CallCreateHook(host, record, windowId, &made) != 0 && made != nullptr) return made;
  return tmq_ui_CreateControl(host, type, record, windowId, 0);
}

TmqUiHandle tmq_ui_CreateLayerFromLayout(TmqControlHost* host, int32_t type, const uint8_t* record) {
  return tmq_ui_CreateFromLayout(host, type, record, 0);
}

TmqUiHandle tmq_ui_CreateItemStripInArena(TmqControlHost* host, uint32_t itemCount, int32_t windowId) {
  TmqUiHandle h = create(host, TMQ_CTL_ITEM_STRIP, nullptr, windowId, 0, itemCount);
  if (h != nullptr) inst<TmqItemStrip>(h)->itemCount = itemCount;
  return h;
}

int32_t tmq_ui_FreeRunTimeControl(TmqControlHost*, TmqUiHandle handle) {
  tmq_ui_HeapFree(handle);
  return 0;
}
