// The extra POI index. Input: the file in its sparse form (fuzz_util.h: the
// index's tables are mostly zeros), written as "extrapoi.qvd" of the data
// folder. It is opened as the extra index, searched by class range
// around a point (two radii) and inside a polygon, with and without a
// text, and by keyword with UTF-16 and 8-bit texts, growing texts included;
// every keyword result is handed out; then it is closed, reopened by name
// and searched by keyword again.
#include <cstdint>
#include <string>

#include "dal_engine.h"
#include "fuzz_util.h"
#include "poi/district_data.h"
#include "poi/extra_index.h"
#include "poi/keyword_search.h"
#include "poi/poi_index.h"
#include "poi/search_engine.h"
#include "util/geo_types.h"

namespace {

void HandOut(int n) {
  TmqPoiResult r;
  for (int i = 0; i < n && i < 64; ++i) tmq_poi_GetExtraResult(i, &r);
}

void Search() {
  TmqPoiResult out[16];
  const TmqMapPoint at{0, 0};
  // A classes range over everything and one of the compiled extra classes.
  // Each search walks every block until its output is full: a radius of 0
  // takes only the places at the point, the whole world every place (any
  // other radius takes the same branches), the text a filter of its own.
  tmq_poi_ExtraFindInArea(0, 0x7FFFFFFF, &at, 0, nullptr, 0, nullptr, out, 16);
  tmq_poi_ExtraFindInArea(0, 0x7FFFFFFF, &at, 2000000000, nullptr, 0, nullptr, out, 16);
  tmq_poi_ExtraFindInArea(2201, 2299, &at, 2000000000, nullptr, 0, u"a", out, 16);
  const TmqMapPoint square[4] = {
      {-100000000, -100000000}, {100000000, -100000000}, {100000000, 100000000}, {-100000000, 100000000}};
  tmq_poi_ExtraFindInArea(0, 0x7FFFFFFF, &at, 0, square, 4, nullptr, out, 16);
  HandOut(tmq_poi_ExtraKeywordSearch(u"a", 0, 0, nullptr, 0, nullptr));
  HandOut(tmq_poi_ExtraKeywordSearch(u"ar", 0, 0, nullptr, 0, nullptr));
  HandOut(tmq_poi_ExtraKeywordSearch(u"\u516c", 0, 0, nullptr, 0, nullptr));
  const int32_t district = 110001;
  HandOut(tmq_poi_ExtraKeywordSearch("e", 1, 1, &district, 0, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  static const std::string dir = fuzz::FreshDir("extra_index");
  static fuzz::SparseFile sparse(4u << 20);
  const fuzz::SparseFile::View file = sparse.Expand(data, size);
  if (!fuzz::WriteFile(dir + "/extrapoi.qvd", file.data, file.size)) return 0;
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  if (engine.work == nullptr) return 0;
  tmq_poi_EngineInit(dir.c_str());
  tmq_poi_ResetDataSet();
  if (tmq_poi_OpenExtraIndex("extrapoi.qvd") == 0) {
    Search();
    tmq_poi_OpenExtraIndex("extrapoi.qvd");  // already open: refused, the open one stays
    tmq_poi_CloseExtraIndex();
    if (tmq_poi_OpenExtraIndex("extrapoi.qvd") == 0)
      HandOut(tmq_poi_ExtraKeywordSearch(u"a", 0, 0, nullptr, 0, nullptr));
  }
  tmq_poi_CloseExtraIndex();
  return 0;
}
