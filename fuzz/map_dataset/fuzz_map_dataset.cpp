// A map data set folder: main header and map files, or partition form with
// its package list, partition files and level index; update tables in
// "PATCHES"; extra data sets in "nvdd_NN" update folders. Input: a bundle of
// the folder's files plus "FUZZCELLS.BIN", which names what to read: a box
// (x0, y0, x1, y1) then (cell, layer) pairs. The start-up's check of the set
// runs over the folder first. The engine opens the folder with
// every update letter switched on, registers the update folders, loads each
// named unit, fetches it in every request kind that reads its layer, looks up
// the junction views of the items of kind-9 cells with their pictures, and
// lists the cells of the box at the coarser levels; the links of the side-table
// cells are read through their readers, and the road-policy table is looked up.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dal/aux_db/junction_views.h"
#include "dal/aux_db/picture_files.h"
#include "dal/dal.h"
#include "dal/data_path/map_headers.h"
#include "dal/data_path/map_set_check.h"
#include "dal/road_network/junction_items.h"
#include "dal/road_network/link_expansion.h"
#include "dal/road_events/road_event_table.h"
#include "dal/road_network/link_records.h"
#include "dal/road_network/link_side_tables.h"
#include "dal_engine.h"
#include "fuzz_util.h"

namespace {

constexpr size_t kMaxUnits = 64;
constexpr int32_t kMaxBoxSide = 400000;

struct Plan {
  int32_t box[4] = {0, 0, 0, 0};
  std::vector<std::pair<int32_t, int32_t>> units;
};

Plan ReadPlan(const std::vector<fuzz::BundleFile>& files) {
  Plan plan;
  for (const auto& f : files) {
    if (f.name != "FUZZCELLS.BIN") continue;
    ByteReader r(f.data, f.size);
    for (int32_t& v : plan.box) v = r.i32();
    while (r.ok() && plan.units.size() < kMaxUnits) {
      const int32_t cell = r.i32(), layer = r.i32();
      if (r.ok()) plan.units.emplace_back(cell, layer);
    }
  }
  return plan;
}

// Every exit of the first items of a kind-9 cell as a junction view, with its
// background and arrow pictures of each kind and its name.
void ReadJunctionViews(int32_t cell, int items) {
  static std::vector<uint8_t> buffer(256 * 1024);  // made once: zeroing it per call cost more than the reads
  for (int32_t item = 1; item <= items && item <= 64; ++item) {
    int32_t codes[16];
    int32_t count = 16;
    if (tmq_dal_get_junction_picture_ids(cell, item, &count, codes) != 0) continue;
    for (int32_t i = 0; i < count; ++i) {
      TmqJunctionView v;
      if (tmq_dal_get_junction_picture(cell, item, codes[i], &v) != 0) continue;
      for (int k = 0; k < v.kind_count && k < kTmqJunctionViewKinds; ++k)
        for (int type : {1, 2}) {
          TmqPictureInfo info{};
          info.buffer = buffer.data();
          info.capacity = static_cast<int32_t>(buffer.size());
          tmq_dal_get_view_picture(&v, v.kind_ids[k], type, &info);
        }
      TmqPictureName name;
      tmq_dal_get_picture_by_record(&v, &name);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  std::string dir;
  // A folder per set of names: the corpus holds several forms of the set.
  static fuzz::BundleFolders bundles("map", 64, 64u << 20);
  const Plan plan = ReadPlan(bundles.Write(data, size, &dir));
  // The start-up's check of the set, before the engine opens it.
  TmqDalSetFault fault;
  tmq_dal_check_map_set(dir.c_str(), "NAVIMAP.QVD", &fault);
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  TmqDalWork* w = engine.work;
  if (w == nullptr) return 0;
  for (auto& s : w->update_switch) s = 1;
  tmq_dal_open_data_set(w);
  int folders = 0;
  tmq_dal_register_update_folders(dir.c_str(), &folders);
  tmq_dal_init_picture_reader(0, 0);
  tmq_dal_junction_cache_clear();
  for (const auto& [cell, layer] : plan.units) {
    TmqDalBlock* b = nullptr;
    if (tmq_dal_load_unit(w, cell, layer, &b) == 0 && b != nullptr) {
      if (b->length > 0) {
        volatile uint8_t last = b->data[b->length - 1];
        (void)last;
      }
      tmq_dal_give_back(w, cell, layer);
    }
    tmq_dal_find_cell_unit(w, cell, layer);
  }
  // Each named unit through the cell fetch of every request kind that reads its layer.
  for (const auto& [cell, layer] : plan.units) {
    for (int kind = 0; kind <= 48; ++kind) {
      if (kind > 30 && kind < 47) continue;
      int shifted = 0;
      if (tmq_dal_kind_layer(kind, &shifted) != layer) continue;
      TmqDalCell c{};
      if (tmq_dal_get_cell(cell, kind, &c) != 0) continue;
      for (int g = 0; g < c.group_count && g < 8; ++g) {
        if (tmq_dal_select_group(g, &c) != 0) continue;
        for (int r = 0; r < 256 && tmq_dal_next_record(&c) != nullptr; ++r) {
        }
      }
      // Road cells: every node's turn pairs.
      TmqRoadCell rc;
      if ((kind == 4 || kind == 6) && tmq_dal_road_cell(&c, &rc)) {
        for (int32_t n = 1; n <= rc.node_count && n <= 1024; ++n) {
          TmqNodeRec rec;
          if (tmq_dal_node_rec(&rc, n, &rec)) tmq_dal_turn_forbidden(&rc, rec, n - 1, n + 1);
        }
      }
      const int links = kind == 7 ? c.item_count : 0;
      const int side_links = kind == 28 || kind == 47 || kind == 48 ? c.item_count : 0;
      const int items = kind == 9 ? c.kind9_count : 0;
      tmq_dal_release_cell(&c);
      ReadJunctionViews(cell, items);
      // Side tables: every link's road-event text and record, chain and toll ids.
      for (int link = 0; link <= side_links + 1 && link <= 256; ++link) {
        if (kind == 28) {
          uint8_t text[64];
          int32_t room = sizeof text;
          tmq_dal_get_tr_data(cell, link, text, &room);
          static TmqTrRecord record;
          if (tmq_dal_get_tr_record(cell, link, &record) == 0) {
            TmqTrItem item;
            for (int i = 0; i < record.item_count && i < 16; ++i) tmq_dal_get_tr_item(&record, i, &item);
          }
        } else if (kind == 47) {
          int32_t x, y;
          const int32_t n = tmq_dal_get_kind47_value(cell, link);
          for (int32_t e = 0; e <= n && e < 64; ++e) tmq_dal_get_kind47_entry(cell, link, e, &x, &y);
        } else if (kind == 48) {
          int32_t second, third;
          tmq_dal_get_kind48_entry(cell, link, &second, &third);
        }
      }
      // Coarse cells: every link's expansion, whose positions and counts come from the block.
      for (int link = 1; link <= links && link <= 256; ++link) {
        TmqLinkRef refs[64];
        int32_t n = 0;
        tmq_dal_get_expansion_refs(cell, link, refs, 64, &n);
        tmq_dal_get_base_links(cell, link, refs, 64, &n);
      }
    }
    int flag = 0;
    tmq_dal_cell_has_data(cell, &flag);
  }
  // The road-policy table of the folder.
  for (int32_t id = 0; id <= 8; ++id) {
    uint8_t blob[256];
    int32_t room = sizeof blob;
    tmq_dal_lookup_trpolicy(id, blob, &room);
  }
  tmq_dal_close_trpolicy();
  const int32_t x0 = plan.box[0], y0 = plan.box[1];
  const int32_t x1 = std::min<int64_t>(plan.box[2], int64_t(x0) + kMaxBoxSide);
  const int32_t y1 = std::min<int64_t>(plan.box[3], int64_t(y0) + kMaxBoxSide);
  for (int level = 1; level <= 4; ++level) {
    for (int kind : {0, 2, 3, 5}) {
      int32_t ids[256];
      int count = 256;
      tmq_dal_list_cells(kind, level, x0, y0, x1, y1, &count, ids, 1);
    }
  }
  tmq_dal_junction_cache_clear();
  tmq_dal_close_picture_reader(w);
  return 0;
}
