// Coded-picture files and "codeid.qvd" of the picture service. Input: a bundle
// of "coded.qvd" and "codeid.qvd" (either may be missing) and an optional
// "main.pkg". The coded file is opened (which reads the code-id file beside
// it); every entry of every table is looked up twice (from the file, then from
// the slot cache), by type and code and through the descriptor requests, and
// codes are mapped.
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "hml_quiet.h"
#include "picture_service.h"

namespace {

// Picture types served by each coded table (table_of_type's inverse; tables 6
// and 11 serve two types, their second halves).
constexpr int32_t kTypes[kPicCodedTables][2] = {{16, -1}, {10, -1}, {11, -1}, {12, -1}, {13, -1}, {1, -1}, {14, 15},
                                               {6, -1},  {7, -1},  {8, -1},  {9, -1},  {4, 5},   {2, -1},  {3, -1},
                                               {17, -1}};

// Entries looked up per table: more than the slot cache holds across the
// tables (so slots are reused), few enough that one input stays cheap; the
// entries behind them read as the ones before.
constexpr int32_t kLookedUp = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  fuzz::FreshHmlLayer();
  std::string dir;
  fuzz::WriteBundleInPlace("coded", data, size, &dir);
  {
    fuzz::PictureService service;
    service.Start(dir + "/main.pkg", 0);
    TmqPictureApi* s = tmq_pic_GetService();
    if (s != nullptr && tmq_pic_OpenCodedPackage((dir + "/coded.qvd").c_str()) == 0) {
      TmqPicCodedState* st = &s->coded;
      for (int32_t t = 0; t < kPicCodedTables; ++t) {
        const int32_t count = st->counts[t] < kLookedUp ? st->counts[t] : kLookedUp;
        for (int32_t i = 0; st->tables[t] != nullptr && i < count; ++i) {
          const int32_t code = int32_t(rd_u32(st->tables[t] + size_t(i) * 16));
          for (int32_t type : kTypes[t]) {
            if (type < 0) continue;
            for (int round = 0; round < 2; ++round) {
              int16_t w = 0, h = 0;
              uint32_t n = 0;
              const uint8_t* p = tmq_pic_FindCoded(st, type, code, &w, &h, &n);
              if (p != nullptr && n > 0) {
                volatile uint8_t last = p[n - 1];
                (void)last;
              }
            }
          }
          TmqPicDescriptor d{};
          for (int32_t category : {1, 2, 4, 6, 7})
            tmq_pic_LookupCoded(st, code, category, i % 5, i % 3, 1, &d);
          tmq_pic_MapId(code);
        }
      }
      for (int32_t code : {12345678, 23450000, 99999999, 10000000}) tmq_pic_MapId(code);
    }
    tmq_pic_FreeCodeIds();
  }
  fuzz::FreshHmlLayer();
  return 0;
}
