// A POI file searched in the caller's buffer. Input: the file (a POI file of
// the province form, stored plain) in its sparse form (fuzz_util.h). It is sized, its title read,
// opened into a buffer of the work size, searched by UTF-16 and 8-bit
// keywords (a growing text and with district and class codes too), and every
// result handed out with its detail texts; then closed.
#include <cstdint>
#include <string>
#include <vector>

#include "dal_engine.h"
#include "fuzz_util.h"
#include "poi/caller_file.h"
#include "poi/search_engine.h"

namespace {

void HandOut(void* context, int32_t n) {
  for (int32_t i = 0; i < n && i < 64; ++i) {
    TmqPoiResult r;
    tmq_poi_FileGetResult(context, i, &r);
    const int32_t size = tmq_poi_FileGetDetailSize(context, i);
    if (size <= 0 || size > (1 << 20)) continue;
    std::vector<uint8_t> texts(static_cast<size_t>(size));
    TmqPoiDetailEntry e;
    tmq_poi_FileGetDetailTexts(context, i, &e, texts.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  static const std::string dir = fuzz::FreshDir("poi_caller_file");
  static const std::string path = dir + "/file.qvd";
  static fuzz::SparseFile sparse(4u << 20);
  const fuzz::SparseFile::View file = sparse.Expand(data, size);
  if (!fuzz::WriteFile(path, file.data, file.size)) return 0;
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  if (engine.work == nullptr) return 0;
  tmq_poi_EngineInit(dir.c_str());
  char title[40];
  tmq_poi_FileReadTitle(path.c_str(), title, sizeof title);
  const int32_t work = tmq_poi_FileWorkSize(path.c_str());
  if (work <= 0 || work > (64 << 20)) return 0;
  // The caller's buffer is kept between inputs (the open clears it): a fresh
  // one of up to 64 MB per input cost its pages' faults every time.
  static std::vector<uint8_t> buffer;
  if (buffer.size() < static_cast<size_t>(work)) buffer.resize(static_cast<size_t>(work));
  if (tmq_poi_FileOpen(path.c_str(), buffer.data(), work) != 0 && tmq_poi_FileClose(buffer.data()) != 0) return 0;
  void* c = buffer.data();
  HandOut(c, tmq_poi_FileKeywordSearch(c, 0, u"a", 0, nullptr, 0, nullptr));
  HandOut(c, tmq_poi_FileKeywordSearch(c, 0, u"ar", 0, nullptr, 0, nullptr));
  HandOut(c, tmq_poi_FileKeywordSearch(c, 0, u"\u516c", 0, nullptr, 0, nullptr));
  const int32_t district = 110001, cls = 2001;
  HandOut(c, tmq_poi_FileKeywordSearch(c, 1, "e", 1, &district, 1, &cls));
  HandOut(c, tmq_poi_FileKeywordSearch(c, 1, "el", 0, nullptr, 0, nullptr));
  tmq_poi_FileClose(c);
  return 0;
}
