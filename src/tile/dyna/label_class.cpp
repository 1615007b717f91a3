// The label class of a feature kind: the last two decimal digits of a feature's
// kind code are looked up in a sorted (kind, default class) table, the
// renderer's configured one or the built-in one, and the label engine's class
// lookup answers the class with the table's default for kinds it does not know.
#include "tile/dyna/dyna.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_geometry.h"

namespace {

constexpr int kKindEntryBytes = 8;  // kind, default class
constexpr uint32_t kKindCountMask = 0x1FFu;
constexpr int32_t kDefaultLabelClass = 1;

constexpr int32_t kBuiltInKinds[][2] = {
    {49, 28466}, {53, 29766}, {55, 29766}, {56, 29766}, {57, 29766}, {58, 28866}, {59, 28361},  {60, 27951},
    {61, 29766}, {62, 29702}, {63, 29701}, {64, 28366}, {65, 27956}, {66, 27946}, {360, 27946},
};

}  // namespace

int tmq_tile_CompareKindEntry(void*, const void* key, const void* entry) {
  const int64_t k = *static_cast<const int32_t*>(key), e = *static_cast<const int32_t*>(entry);
  return k < e ? -1 : k > e ? 1 : 0;
}

int32_t tmq_tile_LabelClassOfKind(const TmqTileRenderer* r, const TmqLabelEngine* engine, const int32_t* feature,
                                  const int32_t* point) {
  const int32_t* record = feature != nullptr ? feature : point;
  if (record == nullptr) return kDefaultLabelClass;
  const int32_t key = record[0] % 100;
  const void* table = kBuiltInKinds;
  int count = static_cast<int>(sizeof kBuiltInKinds / sizeof kBuiltInKinds[0]);
  if (r != nullptr) {
    const TmqDynaTextSettings& s = r->dynaText.settings;
    const int configured = static_cast<int>(s.kindClassWord & kKindCountMask);
    if (s.kindClasses != nullptr && configured != 0) {
      table = s.kindClasses;
      count = configured;
    }
  }
  const auto* found = static_cast<const int32_t*>(
      tmq_tile_BinarySearch(&key, table, count, kKindEntryBytes, tmq_tile_CompareKindEntry, nullptr));
  const int32_t fallback = found != nullptr ? found[1] : kDefaultLabelClass;
  return tmq_tile_LabelPriority(engine, key, fallback);
}
