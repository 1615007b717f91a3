// Picture files "NAVIIMG%s.QVD" with the picture directory of the data set.
// Input: a bundle of a data set folder's picture files, normally "NAVIMAP.QVD"
// (the main package file holding the directory) and "NAVIIMG07S.QVD". The
// picture reader is started for the first set and for a set by screen size;
// every picture entry is read by index (unpacked and raw) and pictures are
// loaded by view id, kind and selector. An optional "FUZZJV.BIN" is served as
// the junction-view items (layer 7) of one level-2 cell: every exit of its
// first items is looked up as a junction view, plainly and by its alternate,
// with the view's pictures, name and keys.
#include <string>
#include <vector>

#include "dal/aux_db/junction_views.h"
#include "dal/aux_db/picture_files.h"
#include "dal/aux_db/pictures.h"
#include "dal/base/grid.h"
#include "dal/road_network/junction_items.h"
#include "dal_engine.h"
#include "fuzz_util.h"

namespace {

constexpr int32_t kMaxIndex = 64;
constexpr int32_t kMaxItems = 8;

std::vector<uint8_t> g_items;

int32_t JunctionCell() { return tmq_dal_point_to_cell(2, 407700000, 83100000); }

void ProvideItems(int32_t cell, int32_t layer, const uint8_t** block, int32_t* size) {
  const bool served = !g_items.empty() && layer == 7 && cell == JunctionCell();
  *block = served ? g_items.data() : nullptr;
  *size = served ? static_cast<int32_t>(g_items.size()) : 0;
}

void ReadJunctionViews(TmqDalWork* w) {
  if (g_items.empty()) return;
  w->state.cell_provider = ProvideItems;
  tmq_dal_junction_cache_clear();
  std::vector<uint8_t> buffer(64 * 1024);
  const int32_t cell = JunctionCell();
  for (int32_t item = 0; item <= kMaxItems; ++item) {
    int32_t codes[16], n = 16;
    tmq_dal_get_junction_picture_ids(cell, item, &n, codes);
    for (int32_t e = 0; e < n; ++e)
      for (int alternate = 0; alternate < 2; ++alternate) {
        TmqJunctionView v;
        if (tmq_dal_get_junction_view(cell, item, codes[e], alternate, &v) != 0) continue;
        for (int k = 0; k < v.kind_count && k < kTmqJunctionViewKinds; ++k)
          for (int type = 1; type <= 2; ++type) {
            TmqPictureInfo info{};
            info.buffer = buffer.data();
            info.capacity = int32_t(buffer.size());
            tmq_dal_get_view_picture(&v, v.kind_ids[k], type, &info);
          }
        TmqPictureName name;
        tmq_dal_get_picture_by_record(&v, &name);
        TmqFeatureKey bg, arrow;
        tmq_dal_get_junction_picture_keys(cell, item, codes[e], v.kind_ids[0], &bg, &arrow);
      }
  }
  for (int32_t index = -1; index <= kMaxIndex; ++index) {
    TmqPictureName name;
    tmq_dal_get_picture_name(index, nullptr, 0, &name);
  }
  tmq_dal_junction_cache_clear();
  w->state.cell_provider = nullptr;
}

void ReadPictures(TmqDalWork* w) {
  std::vector<uint8_t> buffer(64 * 1024);
  uint8_t head[64];
  tmq_dal_read_picture_head(w, head, sizeof head);
  for (int32_t index = 0; index <= kMaxIndex; ++index) {
    uint8_t entry[kTmqPictureEntrySize];
    if (tmq_dal_get_picture_entry(index, entry) != 0 && index > 8) break;
    TmqPictureInfo info{};
    info.buffer = buffer.data();
    info.capacity = int32_t(buffer.size());
    tmq_dal_read_picture_data(w, index, &info);
    info.buffer = buffer.data();
    info.capacity = 100;
    tmq_dal_read_picture_data(w, index, &info);
    info.buffer = buffer.data();
    info.capacity = int32_t(buffer.size());
    tmq_dal_read_picture_raw(index, &info);
  }
  for (int32_t id : {1001, 1002, 1003, 1004, 0, -1})
    for (int kind : {10, 20, 0})
      for (int selector : {0, 2, 16}) {
        TmqPictureInfo info{};
        info.buffer = buffer.data();
        info.capacity = int32_t(buffer.size());
        tmq_dal_load_picture(id, kind, selector, &info);
        info.buffer = buffer.data();
        info.capacity = int32_t(buffer.size());
        tmq_dal_load_picture_record(id, kind, selector, &info);
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const std::string dir = fuzz::FreshDir("picture_file");
  g_items.clear();
  for (const auto& f : fuzz::WriteBundle(dir, data, size))
    if (f.name == "FUZZJV.BIN") g_items.assign(f.data, f.data + f.size);
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  TmqDalWork* w = engine.work;
  if (w == nullptr) return 0;
  tmq_dal_open_data_set(w);
  if (tmq_dal_init_picture_reader(0, 0) == 0) ReadPictures(w), ReadJunctionViews(w);
  if (tmq_dal_init_picture_reader(200, 150) == 0) ReadPictures(w);
  tmq_dal_close_picture_reader(w);
  return 0;
}
