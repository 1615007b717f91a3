// The POI search files. Input: a bundle (fuzz_util.h) of "NAVIIDX.QVD",
// "NAVIIDX1.QVD", "NAVIIDX2.QVD", "NAVIPOI1.QVD" and a province file under
// its county name "POI110001.QVD" (opened without the map header's check),
// each of them either as it stands or in its sparse form (the character index
// is a fixed table of 65,536 keys, mostly zeros), and the POI update table
// "patches/_00U.CDX" / ".CDT" (the fuzzed set has no data version) whose rows
// replace the province file's classes.
// Every record of each file is read through the record readers of its
// format (of every format for a name the engine does not read), and each file
// is walked as POI records of a map cell. Then one part per input,
// picked by the input's size (and one text of it): the letter index opened and
// searched for a run of none to six letters; the character index for a text
// of one to five characters (the detail file's first name among them), with
// and without a district, and a few codes of the first detail file read back;
// or the province file opened as district data and keyword-searched with
// 8-bit and UTF-16 texts, growing texts and a small result array. Every
// result is handed out and the index results are read back as results.
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dal_engine.h"
#include "fuzz_util.h"
#include "poi/area_search.h"
#include "poi/detail_access.h"
#include "poi/district_data.h"
#include "poi/keyword_search.h"
#include "poi/poi_file_layout.h"
#include "poi/poi_index.h"

namespace {

namespace L = poi_layout;

// The formats a file is read as: that of its name, or every one for a name
// the engine does not read (its bytes are tried as each format still).
enum Format : unsigned { kDirectory = 1, kIndex = 2, kDetail = 4, kProvince = 8, kAnyFormat = 15 };

unsigned FormatsOf(const std::string& name) {
  auto starts = [&name](const char* prefix) { return strncasecmp(name.c_str(), prefix, std::strlen(prefix)) == 0; };
  if (starts("NAVIIDX.")) return kDirectory;
  if (starts("NAVIIDX")) return kIndex;
  if (starts("NAVIPOI")) return kDetail;
  if (starts("POI")) return kProvince;
  return kAnyFormat;
}

void ReadRecords(const fuzz::BundleFile& f) {
  const ByteSpan s(f.data, f.size);
  const unsigned formats = FormatsOf(f.name);
  int32_t count = 0;
  if ((formats & kDirectory) && tmq_poi_ReadDirCount(s, &count))
    for (int32_t i = 0; i < count && i < 64; ++i) {
      TmqPoiFileDirEntry e;
      if (!tmq_poi_ReadDirEntry(s, L::directory::kHeaderSize + int64_t{i} * L::directory::kEntrySize, &e)) break;
      tmq_poi_DirEntryCovers(e, 110001);
    }
  TmqPoiIndexHeader ih;
  if ((formats & kIndex) && tmq_poi_ReadIndexHeader(s, &ih)) {
    TmqPoiKeyEntry k;
    TmqPoiIndexNode n;
    TmqPoiPosting p;
    for (int64_t i = 0; i < 256; ++i) {
      tmq_poi_ReadKeyEntry(s, int64_t{ih.key_table} + i * L::index::kKeySize, &k);
      tmq_poi_ReadIndexNode(s, int64_t{ih.node_table} + i * L::index::kNodeSize, &n);
      tmq_poi_ReadPosting(s, int64_t{ih.postings} + i * L::posting::kSize, &p);
    }
  }
  TmqPoiDetailHeader dh;
  if ((formats & kDetail) && tmq_poi_ReadDetailHeader(s.sub(L::detail::kHeaderAt, L::detail::kHeaderSize), &dh))
    for (int32_t g = 0; g < dh.group_count && g < 64; ++g) {
      TmqPoiGroupEntry ge;
      if (!tmq_poi_ReadGroupEntry(s, int64_t{dh.group_table} + g * L::detail::kGroupSize, &ge)) break;
      for (int16_t b = 0; b < ge.blocks && b < 64; ++b) {
        TmqPoiBlockEntry be;
        if (!tmq_poi_ReadBlockEntry(s, int64_t{ge.entries} + b * L::detail::kBlockSize, &be)) break;
        // Plain blocks are walked in place.
        const ByteSpan block = s.sub(be.offset, be.stored);
        for (int r = 0; r < be.records && r < 256; ++r) {
          TmqPoiRecordDesc d;
          TmqPoiRecordData data;
          if (!tmq_poi_ReadRecordDesc(block, r, &d)) break;
          if (tmq_poi_ReadRecordData(block, d, &data)) {
            char16_t name[64];
            tmq_poi_CopyWide(data.name, name, 64);
          }
        }
      }
    }
  TmqPoiProvHeader ph;
  if ((formats & kProvince) && tmq_poi_ReadProvHeader(s, &ph)) {
    tmq_poi_ProvBufferSize(ph);
    TmqPoiClassEntry ce;
    TmqPoiProvBlock pb;
    for (int32_t i = 0; i < 64; ++i) {
      tmq_poi_ReadClassEntry(s, int64_t{ph.class_table} + i * L::province::kClassSize, &ce);
      tmq_poi_ReadProvBlock(s, int64_t{ph.block_table} + i * L::province::kBlockSize, &pb);
    }
  }
  // The whole input as a name part and a detail part.
  int64_t at = 0;
  TmqPoiNameRecord nr;
  for (int i = 0; i < 512 && tmq_poi_ReadNameRecord(s, at, &nr, &at); ++i) {
  }
  TmqPoiDetailRecord dr;
  for (int i = 0; i < 64 && tmq_poi_ReadDetailRecord(s, i, &dr); ++i) {
  }
  TmqPoiMapRecord mr;
  for (int64_t at = 0; at < static_cast<int64_t>(s.size) && at < 4096 && tmq_poi_ReadMapRecord(s, at, &mr);
       at += kTmqPoiMapRecName + s.i16(at + kTmqPoiMapRecNameBytes)) {
  }
}

void HandOut(int n) {
  TmqPoiResult r;
  for (int i = 0; i < n && i < 64; ++i) tmq_poi_GetResult(i, &r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  std::string dir;
  const std::vector<fuzz::BundleFile> files = fuzz::WriteBundleInPlace("poi", data, size, &dir);
  for (const auto& f : files) ReadRecords(f);
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  if (engine.work == nullptr) return 0;
  tmq_poi_EngineInit(dir.c_str());
  tmq_poi_ResetDataSet();
  // One search part per input, picked by its size, and one text of it: each
  // part opens and walks the index files anew, and mutations reach them all.
  const size_t part = size % 3, pick = size / 3 % 6;
  TmqPoiSearchParams p;
  p.max_results = 50;
  if (part == 0) {
    static const char* const kRuns[6] = {"", "A", "MC", "CDP", "MCHB", "ABCDEF"};
    if (tmq_poi_OpenIndex(&p) == 0) {
      const int n = tmq_poi_IndexSearch(kRuns[pick], 0, nullptr, 0, nullptr);
      TmqPoiResult r;
      for (int i = 0; i < n && i < 16; ++i) tmq_poi_GetPoiByCode(tmq_poi_GetIndexResultCode(i), &r);
    }
    tmq_poi_CloseIndex();
  } else if (part == 1) {
    p.index_kind = 1;
    if (tmq_poi_OpenIndex(&p) == 0) {
      std::u16string first;
      TmqPoiResult named;
      if (tmq_poi_GetPoiByCode(0x01000100u, &named) == 0) first = std::u16string(named.name).substr(0, 5);
      const int32_t district = 110001;
      const std::u16string texts[6] = {first,
                                       first.substr(0, 1),
                                       first.substr(0, 2),
                                       std::u16string(u"\u8def"),
                                       std::u16string(u"\u4e2d\u5c71\u8def\u53e3"),
                                       std::u16string()};
      for (int with_district : {0, 1}) {
        const int n = tmq_poi_IndexSearch(texts[pick].c_str(), with_district, &district, 0, nullptr);
        TmqPoiResult r;
        for (int i = 0; i < n && i < 16; ++i) tmq_poi_GetPoiByCode(tmq_poi_GetIndexResultCode(i), &r);
      }
    }
    TmqPoiResult r;
    for (uint32_t code : {0x01000100u, 0x01000101u, 0x01000200u, 0x0100FFFFu, 0x32000100u})
      tmq_poi_GetPoiByCode(code, &r);
    tmq_poi_CloseIndex();
  } else {
    p.district = 110001;
    p.max_results = 5;
    if (tmq_poi_OpenDistrictData(&p) == 0) {
      HandOut(tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr));
      HandOut(tmq_poi_KeywordSearch(u"a", 0, 0, nullptr, 0, nullptr));
      HandOut(tmq_poi_KeywordSearch(u"ar", 0, 0, nullptr, 0, nullptr));
      const int32_t district = 110001;
      HandOut(tmq_poi_KeywordSearch("e", 1, 1, &district, 0, nullptr));
      tmq_poi_State()->district->params.ranking = 1;
      tmq_poi_State()->district->params.ranked_scan = 1;
      HandOut(tmq_poi_KeywordSearch(u"o", 0, 0, nullptr, 0, nullptr));
    }
    tmq_poi_CloseDistrictData();
  }
  // What the searches keep for the next one goes with this input, so that
  // the input gives back what it took and libFuzzer runs no leak check.
  tmq_poi_ResetDataSet();
  return 0;
}
