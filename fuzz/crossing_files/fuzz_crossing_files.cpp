// The road-crossing file. Input: the file itself, written as the county file
// "RDCRS110001.QVD" (opened without the map header's check). Every record is
// read through the record readers over the whole input; the file is opened
// as crossing data with a small result array and searched for road names
// with UTF-16 and 8-bit texts, growing texts included; every road found is
// handed out and its crossings listed, with and without a second name, and
// handed out.
#include <cstdint>
#include <string>

#include "dal_engine.h"
#include "fuzz_util.h"
#include "poi/crossing_data.h"
#include "poi/poi_index.h"

namespace {

void ReadRecords(ByteSpan s) {
  TmqPoiCrossingHeader h;
  if (tmq_poi_ReadCrossingHeader(s, &h)) {
    tmq_poi_CrossingBufferSize(h);
    const ByteSpan districts = s.sub(h.district_table, s.size - (h.district_table < s.size ? h.district_table : 0));
    const ByteSpan blocks = s.sub(h.block_table, s.size - (h.block_table < s.size ? h.block_table : 0));
    TmqPoiCrossingDistrict d;
    TmqPoiRoadBlock b;
    for (int32_t i = 0; i < 64; ++i) {
      tmq_poi_ReadCrossingDistrict(districts, i, &d);
      tmq_poi_ReadRoadBlock(blocks, i, &b);
    }
  }
  int64_t at = 0;
  TmqPoiRoadName n;
  for (int i = 0; i < 512 && tmq_poi_ReadRoadName(s, at, &n, &at); ++i) {
  }
  TmqPoiRoadRecord r;
  TmqPoiCrossingRecord c;
  char16_t wide[64];
  char narrow[128];
  for (int32_t i = 0; i < 64; ++i) {
    tmq_poi_ReadRoadRecord(s, i, &r);
    if (tmq_poi_ReadCrossingRecord(s, i, &c)) {
      tmq_poi_CrossingWideName(s, c.wide, wide, 64);
      tmq_poi_CrossingNarrowName(s, c.narrow, narrow, 128);
    }
  }
}

void HandOut(int roads) {
  TmqPoiResult r;
  for (int i = 0; i < roads && i < 16; ++i) {
    tmq_poi_GetRoadResult(i, &r);
    for (const char16_t* text : {static_cast<const char16_t*>(nullptr), u"R", u"\u8def"}) {
      const int n = tmq_poi_ListCrossings(i, text, 0);
      for (int j = 0; j < n && j < 16; ++j) tmq_poi_GetCrossingResult(j, &r);
    }
    const int n = tmq_poi_ListCrossings(i, "S", 1);
    for (int j = 0; j < n && j < 16; ++j) tmq_poi_GetCrossingResult(j, &r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  ReadRecords(ByteSpan(data, size));
  const std::string dir = fuzz::FreshDir("crossing");
  if (!fuzz::WriteFile(dir + "/RDCRS110001.QVD", data, size)) return 0;
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  if (engine.work == nullptr) return 0;
  tmq_poi_EngineInit(dir.c_str());
  tmq_poi_ResetDataSet();
  TmqPoiSearchParams p;
  p.district = 110001;
  p.max_results = 8;
  if (tmq_poi_OpenCrossingData(&p) == 0) {
    const int32_t district = 110001;
    HandOut(tmq_poi_RoadNameSearch(u"", 0, 0, nullptr));
    HandOut(tmq_poi_RoadNameSearch(u"R", 0, 0, nullptr));
    HandOut(tmq_poi_RoadNameSearch(u"Ro", 0, 0, nullptr));
    HandOut(tmq_poi_RoadNameSearch(u"Ro", 0, 1, &district));
    HandOut(tmq_poi_RoadNameSearch("Y", 1, 0, nullptr));
    HandOut(tmq_poi_RoadNameSearch("YW", 1, 0, nullptr));
  }
  tmq_poi_CloseDistrictData();
  return 0;
}
