// A page built from one layout blob, as the page manager builds it: the blob
// checked, the page, its layers and every widget made in the manager's arena,
// then every widget looked up, a touch pressed and released at each widget,
// the page drawn, the blob re-applied to it, every layer's own blob walks
// (building, re-applying, the redraw walks) run, a run-time widget added and
// the page released.
#include <cstring>
#include <vector>

#include "core/context.h"
#include "core/engine_creation.h"
#include "ui/controls/control_classes.h"
#include "ui/model/ui_model.h"
#include "ui/package/layout_blob.h"
#include "ui/pages/page.h"
#include "ui/pages/page_manager.h"
#include "util/byte_io.h"

namespace {

// The manager is built on the first call and the same one is returned for every later input;
// nothing here frees it. State left in it therefore carries into the next input, which is why the
// target ends by releasing the page's widgets.
TmqPageManager* manager() {
  static TmqPageManager* m = [] {
    TmqHostServices hs{};
    tmq_hc_InitCore(tmq_hc_GetContext(), 1, &hs);
    // Raw storage of the size the module reports; no constructor runs, so the init call below must
    // come before any other use.
    auto* made = static_cast<TmqPageManager*>(::operator new(tmq_ui_PageManagerSize()));
    tmq_ui_InitPageManager(made);
    tmq_ui_SetStickyPress(made, 1);
    return made;
  }();
  return m;
}

void touch(TmqUiHandle page, uint16_t state, int16_t x, int16_t y) {
  TmqUiEvent e{};
  e.kind = TMQ_UI_EV_TOUCH;
  e.state = state;
  e.x = x;
  e.y = y;
  tmq_ui_PageHandleInput(page, &e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TmqPageManager* m = manager();
  // An exact-size heap copy, so that a read past the blob's end leaves the allocation and a memory
  // checker can see it.
  const std::vector<uint8_t> blob(data, data + size);
  TmqUiHandle page = tmq_ui_BuildPageFromLayout(m, blob.data(), static_cast<uint32_t>(blob.size()), nullptr,
                                                TMQ_UI_MAIN_WINDOW, m->arena, TMQ_PM_ARENA_SIZE);
  if (page == nullptr) return 0;
  TmqPageOps* ops = tmq_ui_PageOps(page);
  for (uint32_t i = 0; i < ops->GetWidgetCount(page); ++i) {
    TmqUiHandle w = ops->GetWidgetByIndex(page, i);
    if (w == nullptr) break;
    // Zeroed, so the lookup below still gets a terminated string if no name is written.
    char name[33] = {};
    w->GetName(w, name, sizeof(name));
    ops->FindWidgetByName(page, name);
    ops->FindWidgetById(page, w->GetUserValue(w));
    TmqUiRect b{};
    w->GetBounds(w, &b);
    touch(page, TMQ_UI_TOUCH_PRESS, b.x, b.y);
    // The sum is made as int, so x = 32767 gives 32768 without signed overflow before the cast
    // narrows it to -32768.
    touch(page, TMQ_UI_TOUCH_MOVE, static_cast<int16_t>(b.x + 1), b.y);
    touch(page, TMQ_UI_TOUCH_RELEASE, b.x, b.y);
  }
  tmq_ui_DrawPage(page, 0);
  tmq_ui_ReapplyPageLayout(page, 2, 1, blob.data(), static_cast<uint32_t>(blob.size()));
  const ByteSpan span(blob.data(), blob.size());
  for (uint32_t i = 0; i < tmq_ui_LayoutLayerCount(blob.data(), blob.size()); ++i) {
    TmqUiHandle layer = ops->GetLayer(page, i);
    const int64_t at = tmq_ui_LayoutLayerAt(blob.data(), blob.size(), i);
    // The offset must be tested before the two reads below, which use it as their base.
    if (layer == nullptr || at < 0) continue;
    const size_t first = span.u32(at + tmq_blob::kLayerFirstRecord);
    const uint32_t count = span.u32(at + tmq_blob::kLayerRecordCount);
    const TmqUiRect moved{1, 2, 3, 4};
    tmq_ui_LayerNoteBoundsChange(layer, &moved);
    tmq_ui_LayerApplyRecords(layer, blob.data(), blob.size(), first, static_cast<int32_t>(count));
    // The layer already holds widgets from the page build, so the same records are built into it a
    // second time.
    tmq_ui_LayerBuildWidgets(layer, page, blob.data(), blob.size(), first, count, nullptr);
    TmqLayerDirtyScan scan{};
    TmqUiArea area{};
    tmq_ui_LayerDirtyBounds(layer, &area, &scan);
    TmqUiHandle chain = nullptr;
    tmq_ui_LayerCollectDirty(layer, &chain, &scan);
    if (chain != nullptr) {
      uintptr_t redraw[9] = {};
      tmq_ui_SetRedrawList(chain, redraw);
      tmq_ui_SetChainLength(chain, 8);
      tmq_ui_Ops(chain)->GetRect(chain, &area);
      int32_t stop = 0, found = 0;
      tmq_ui_LayerCollectOverlaps(layer, chain, &area, 0, &stop, &found);
      // The list is a local array, so the chain must let go of it before this block ends, or it
      // would keep a dangling pointer.
      tmq_ui_SetRedrawList(chain, nullptr);
      tmq_ui_SetChainLength(chain, 0);
    }
    tmq_ui_LayerTakeRecordBounds(layer, &moved);
  }
  int32_t error = 0;
  if (TmqUiHandle extra = ops->CreateWidget(page, TMQ_CTL_BUTTON, "btnFuzzExtra", &error)) {
    TmqUiHandle first = ops->GetLayer(page, 0);
    char layer[33] = {};
    if (first != nullptr) first->GetName(first, layer, sizeof(layer));
    // Without a first layer the add is skipped by the short circuit. In that case, or when the add
    // fails, the widget has no owner and is freed here; after a successful add it is left to the
    // page.
    if (first == nullptr || ops->AddWidgetToLayer(page, extra, layer) != 0) tmq_ui_HeapFree(extra);
  }
  // The exit call comes first, while the page's widgets still exist.
  tmq_ui_CallPageOnExit(page);
  tmq_ui_ReleasePageWidgets(page);
  return 0;
}
