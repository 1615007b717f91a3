// Toll table blocks (feature kind 17) of a map data set. Input: one block, put
// into the engine's block cache under its toll id the way a fetch from the
// data set leaves it. Every class entry is asked for its entry and rule and
// priced at several distances and weights; vehicles are matched to classes.
#include <cstring>
#include <string>

#include "dal/aux_db/tolls.h"
#include "dal/base/records.h"
#include "dal/data_path/block_cache.h"
#include "dal/data_path/data_service.h"
#include "dal_engine.h"
#include "fuzz_util.h"

namespace {

constexpr int32_t kTollId = 4711;
constexpr int kClassCount = 8;  // class count field of the table head

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static const std::string dir = fuzz::FreshDir("toll");
  fuzz::DalEngine engine(dir, fuzz::DalEngine::kSmallHeapBytes);
  if (engine.work == nullptr) return 0;
  tmq_dal_open_data_set(engine.work);
  TmqFeatureKey key{};
  tmq_dal_make_toll_key(kTollId, &key);
  int32_t id = 0;
  uint32_t code = 0;
  tmq_dal_split_feature_key(&key, &id, &code);
  TmqDalBlockCache* cache = &engine.work->cache;
  TmqDalBlock* b = tmq_dal_alloc_block(cache, id, int32_t(code), int32_t(size));
  if (b == nullptr) return 0;
  if (size > 0) std::memcpy(b->data, data, size);
  b->length = int32_t(size);
  b->flags = 0;
  tmq_dal_commit_block(cache, b, tmq_dal_next_stamp(cache));
  b->ref_count = 0;

  const ByteSpan span(data, size);
  const int32_t classes = span.i16(kClassCount) < 32 ? span.i16(kClassCount) : 32;
  for (int32_t i = 0; i < classes; ++i) {
    const int32_t class_id = span.i32(kTmqTollTableHead + int64_t(i) * kTmqTollClassSize, -1);
    int32_t standard = 0, discount = 0, amount = 0, base = 0, overload = 0;
    tmq_dal_get_toll_entry(kTollId, class_id, &standard, &discount);
    TmqTollRuleInfo info{};
    tmq_dal_get_toll_rule(kTollId, class_id, &info);
    for (int32_t distance : {0, 1500, 123456})
      for (int32_t weight : {0, 12000, 49000}) {
        tmq_dal_calc_toll(kTollId, class_id, distance, weight, kTmqDefaultWeightLimit, nullptr, &amount, &base,
                          &overload);
        tmq_dal_calc_toll_simple(kTollId, class_id, distance, weight, 30000, &amount);
      }
  }
  for (int8_t truck : {0, 1})
    for (int8_t axles : {2, 6}) {
      TmqTollVehicle v{truck, int8_t(truck ? 2 : 7), axles, 0, truck ? 31000 : 1500};
      int32_t limit = 0;
      tmq_dal_find_vehicle_class(&v, kTollId, &limit);
    }
  return 0;
}
