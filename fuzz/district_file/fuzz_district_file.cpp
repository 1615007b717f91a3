// The district file. Input: the file, attached as a file and as an in-memory
// image. Every record of the code index is looked up (record, info, pair,
// parents), searches by code, name and children run, and every box of the box
// table is tried by point, rectangle and range queries.
#include <string>
#include <vector>

#include "dal/aux_db/district_db.h"
#include "dal/aux_db/district_queries.h"
#include "dal/base/file_access.h"
#include "fuzz_util.h"

namespace {

// `codes` and `boxes`: how many of the first codes and boxes are asked for
// (and a quarter as many of the last ones).
void Query(TmqDistrictDb* db, size_t codes_first, int32_t boxes_first) {
  std::vector<int32_t> codes;
  const int32_t records = db->file.record_count() < 256 ? db->file.record_count() : 256;
  for (int32_t i = 0; i < records; ++i) {
    uint8_t record[kTmqDistrictRecordSize];
    if (tmq_district_record_at(&db->file, i, record) == 0) codes.push_back(rd_i32(record));
  }
  static TmqDistrictInfo infos[16];
  // Each code's queries scan the file: only the first and the last codes are
  // asked for (every record is read above).
  const size_t codes_last = codes_first / 4 + 1;
  if (codes.size() > codes_first + codes_last)
    codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(codes_first), codes.end() - static_cast<std::ptrdiff_t>(codes_last));
  for (int32_t code : codes) {
    TmqDistrictInfo info{};
    tmq_district_get(db, code, &info);
    tmq_district_get_info(db, code, &info);
    int32_t x = 0, y = 0, out = 0;
    tmq_district_get_pair(db, code, &x, &y);
    for (int32_t level = 0; level < 4; ++level) {
      tmq_district_at_level(db, code, level, &out);
      tmq_district_parent(db, code, level, &out);
    }
    int32_t n = 16;
    tmq_district_find(db, code, "", 1, 0, &n, infos);
    n = 16;
    tmq_district_find(db, code, "qu", 1, 100, &n, infos);
    n = 16;
    tmq_district_list_children(db, code, "", 1, 0, &n, infos);
    tmq_district_in_parts(db, code);
  }
  for (int32_t level = 0; level < 4; ++level) {
    int32_t n = 16;
    tmq_district_find_by_name(db, level, u"\u6C99\u7530", 2, &n, infos);
    n = 16;
    tmq_district_find_by_name(db, level, "st", 0, &n, infos);
  }
  int32_t n = 16;
  tmq_district_find(db, kTmqDistrictAll, "", 1, 1, &n, infos);
  n = 16;
  tmq_district_find(db, kTmqDistrictLeaves, "tian", 1, 0, &n, infos);
  const int32_t boxes = tmq_district_box_count(db) < 64 ? tmq_district_box_count(db) : 64;
  // Each box's queries scan the boxes: the first and the last boxes only.
  const int32_t boxes_last = boxes_first / 4 + 1;
  for (int32_t i = 0; i < boxes; i = (i == boxes_first - 1 && boxes > boxes_first + boxes_last) ? boxes - boxes_last : i + 1) {
    TmqDistrictBox box{};
    if (!tmq_district_box(db, i, &box)) continue;
    const int32_t x = int32_t((int64_t(box.min_x) + box.max_x) / 2), y = int32_t((int64_t(box.min_y) + box.max_y) / 2);
    int32_t code = 0;
    tmq_district_at_point(db, x, y, &code);
    int32_t found[32];
    int32_t count = 32;
    tmq_district_in_rect(db, box.min_x, box.min_y, box.max_x, box.max_y, 3, &count, found);
    TmqDistrictNear near[4];
    count = 4;
    tmq_district_near(db, x, y, 300, near, &count);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  // One folder for the run: the file is written over in place.
  static const std::string path = fuzz::FreshDir("district") + "/NaviDistr3.QVD";
  if (!fuzz::WriteFile(path, data, size)) return 0;
  {
    TmqDistrictDb db;
    if (tmq_district_db_attach(&db, tmq_file_open(path.c_str(), "rb"), true) == 0) Query(&db, 4, 2);
    tmq_district_db_reset(&db);
  }
  {
    TmqDistrictDb db;
    if (tmq_district_db_attach(&db, tmq_file_open(path.c_str(), "rb"), true) == 0 &&
        tmq_district_db_attach_image(&db, std::vector<uint8_t>(data, data + size)) == 0)
      Query(&db, 12, 6);
    tmq_district_db_reset(&db);
  }
  return 0;
}
