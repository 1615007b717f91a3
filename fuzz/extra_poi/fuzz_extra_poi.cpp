// Extra-POI tables: the main table "extrapoi" and its name table
// "extrapoiNM" (each a ".CDX"/".CDT" pair). Input: a bundle of those files.
// The tables are opened read-only as the search does, searched by GBK name and
// by UTF-16 text with and without district and category filters, and every
// result is read with its names.
#include <memory>
#include <string>

#include "dal/aux_db/extra_poi.h"
#include "fuzz_util.h"

namespace {

void ReadResults(TmqExtraPoiSearch* s, int32_t found) {
  for (int32_t i = 0; i < found && i < 64; ++i) {
    int32_t x = 0, y = 0, score = 0, category = 0, district = 0;
    const char *name = nullptr, *text5 = nullptr, *text6 = nullptr;
    tmq_dal_extra_poi_get_result(s, i, &x, &y, &name, &score);
    tmq_dal_extra_poi_get_value(s, i);
    tmq_dal_extra_poi_get_names(s, i, &category, &district, &text6, &text5);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzz::FreshDir("extra_poi");
  fuzz::WriteBundle(dir, data, size);
  TmqExtraPoiTableDesc desc{};
  std::snprintf(desc.folder, sizeof desc.folder, "%s", dir.c_str());
  std::snprintf(desc.name, sizeof desc.name, "extrapoi");
  desc.flags = 7;
  desc.read_only = 1;
  desc.capacity = 1000;
  const int32_t work = tmq_dal_extra_poi_work_size(&desc);
  if (work <= 0) return 0;
  std::unique_ptr<uint64_t[]> buffer(new uint64_t[size_t(work) / 8 + 1]);
  if (tmq_dal_extra_poi_open(&desc, buffer.get(), work) != 0) return 0;
  auto* s = reinterpret_cast<TmqExtraPoiSearch*>(buffer.get());
  const int32_t codes[] = {440304, 440300};
  const int32_t ids[] = {5001, 6002};
  ReadResults(s, tmq_dal_extra_poi_search_name(s, "", 0, nullptr, 0, nullptr));
  ReadResults(s, tmq_dal_extra_poi_search_name(s, "\xC9\xEE\xDB\xDA", 2, codes, 2, ids));
  ReadResults(s, tmq_dal_extra_poi_search_name(s, "a", 1, codes, 0, nullptr));
  ReadResults(s, tmq_dal_extra_poi_search_text(s, u"\u6DF1\u5733", 0, nullptr, 1, ids));
  ReadResults(s, tmq_dal_extra_poi_search_text(s, u"sz", 2, codes, 0, nullptr));
  tmq_dal_close_extra_poi(s);
  return 0;
}
