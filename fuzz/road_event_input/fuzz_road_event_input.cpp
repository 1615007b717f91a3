// Road-event input files, built into the road-event table "DEVEVADE". Input:
// a bundle of "events.bin" (the input file) and, optionally, the files of the
// data set it is built over. The build runs as the list-file loader drives it:
// open, count, collect every record, list the coarse units, build each one,
// then the table is read back through the engine.
#include <memory>
#include <string>
#include <vector>

#include "dal/road_events/road_event_table.h"
#include "dal/road_events/road_event_table_build.h"
#include "dal_engine.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  std::string dir;
  // The table the build makes stays for the next input, which opens it and
  // empties it before its first record (as a rebuild over an earlier table
  // does) instead of laying out a new one on every input; a bundle that
  // carries the table's files replaces it.
  static const std::vector<std::string> kTableFiles = {"DEVEVADE.CDX", "DEVEVADE.CDT"};
  fuzz::WriteBundleInPlace("road_events", data, size, &dir, kTableFiles);
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  if (engine.work == nullptr) return 0;
  tmq_dal_open_data_set(engine.work);
  // The build's work area (tens of megabytes, cleared by every open) is made once.
  static const int32_t work_size = tmq_dal_trex_work_size();
  static const std::unique_ptr<uint64_t[]> work(new uint64_t[size_t(work_size) / 8 + 1]);
  if (tmq_dal_trex_open(work.get(), work_size, (dir + "/events.bin").c_str()) == 1) {
    const int32_t count = tmq_dal_trex_count(work.get());
    for (int32_t i = 0; i < count && i < 100000; ++i) {
      int32_t unit = 0;
      if (tmq_dal_trex_collect(work.get(), &unit) < 0) break;
    }
    const int32_t cap = tmq_dal_trex_list_units(work.get(), 0, nullptr);
    std::vector<int32_t> units;
    if (cap > 0 && cap < 100000) {
      units.assign(size_t(cap), 0);
      units.resize(size_t(tmq_dal_trex_list_units(work.get(), cap, units.data())));
      tmq_dal_open_trex();
      for (int32_t c : units) tmq_dal_trex_build_unit(work.get(), c);
      tmq_dal_close_trex();
    }
    tmq_dal_trex_close(work.get());
    // The built units read back through the engine (layer 42).
    if (tmq_dal_open_trex() == 0) {
      for (int32_t c : units) {
        TmqDalBlock* b = nullptr;
        if (tmq_dal_load_unit(engine.work, c, 42, &b) == 0) tmq_dal_give_back(engine.work, c, 42);
      }
      tmq_dal_close_trex();
    }
  }
  return 0;
}
