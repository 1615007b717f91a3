// The history positions store's file "HisPositionParams.qvd", or the older
// "OldDest.qvd" it takes over. Input: a selector byte (bits 0-4 the capacity
// - 1; bit 5 the catalogue mode; bit 6 the input is "OldDest.qvd"; bit 7 the
// target sets the block and header digests of a store file over what its
// descriptors name, keeping the stated version), then the file.
//
// Loaded into a store of that capacity; every place read; the same bytes
// merged as a compact image and as an image from the service; one place
// added, the oldest deleted, the file written. Whatever was found, the file the store
// leaves must load back as it stands, with no more places than the capacity.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "ud_fuzz.h"
#include "userdata/history/his_position_store.h"
#include "userdata/userdata.h"
#include "util/byte_io.h"
#include "util/md5.h"

namespace {

void Repair(std::vector<uint8_t>& file) {
  if (file.size() < kHisPosHeaderLength) return;
  const uint32_t versionB = ByteSpan(file.data(), file.size()).u32(kUdHeaderVersionB);
  const size_t unit = versionB == 0 ? his_pos_item_v0::kSize : his_pos_item::kSize;
  udfuzz::RepairSections(file, kHisPosHeaderLength, "ZCloud HisPosition",
                         {{kHisPosDeletionBlock, 4}, {kHisPosEntryBlock, unit}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const std::string dir = udfuzz::UserFolder("hispos");  // makes the core on first use
  const int capacity = (data[0] & 0x1F) + 1;
  TmqCore* core = tmq_hc_GetCore();
  if (data[0] & 0x20)
    core->flags |= TMQ_CORE_CATALOG_MODE;
  else
    core->flags &= ~TMQ_CORE_CATALOG_MODE;
  std::vector<uint8_t> file(data + 1, data + size);
  const bool oldDest = data[0] & 0x40;
  if (!oldDest && (data[0] & 0x80)) Repair(file);
  std::remove((dir + "/" + kHisPosFileName).c_str());
  std::remove((dir + "/" + kHisPosOldDestFileName).c_str());
  if (!fuzz::WriteFile(dir + "/" + (oldDest ? kHisPosOldDestFileName : kHisPosFileName), file)) return 0;

  TmqCreateParams params{};
  params.hisPosCapacity = static_cast<int16_t>(capacity);
  TmqHisPosState* s = tmq_ud_hispos_GetState();
  const uint32_t need = tmq_ud_hispos_SetupList(s, nullptr, &params);
  std::vector<uint64_t> block(need / 8 + 1, 0);
  tmq_ud_hispos_SetupList(s, block.data(), &params);
  tmq_ud_hispos_Load();
  if (s->count < 0 || s->count > capacity || s->deletions.count > capacity) std::abort();

  TmqHisPosItem item{};
  for (int16_t b = 0; b < s->count; ++b)
    if (tmq_ud_hispos_GetItem(b, &item) != 0 || item.name[kHisPosNameUnits - 1] != 0) std::abort();
  // The same bytes as a compact image and as an image from the service.
  if (!oldDest) {
    tmq_ud_hispos_LoadFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
    tmq_ud_hispos_ImportMerge(file.data(), static_cast<int32_t>(file.size()));
    if (s->count < 0 || s->count > capacity || s->deletions.count > capacity) std::abort();
  }
  const TmqHisPosPoint p{400000000, 150000000};
  tmq_ud_hispos_AddDestination(kHisPosDestination, u"Fuzz", 0, &p);
  tmq_ud_hispos_Delete(static_cast<int16_t>(s->count - 1));
  tmq_ud_hispos_Save();
  const int16_t kept = s->count;
  // Loading drops at most two start points standing first; a third stays
  // first, and the next load drops it.
  const bool startFirst = s->count > 0 && tmq_ud_hispos_Kind(s->entries[0].flags) == kHisPosStart;

  tmq_ud_hispos_Release(s);
  std::fill(block.begin(), block.end(), 0);
  tmq_ud_hispos_SetupList(s, block.data(), &params);
  const TmqHisPosLoad again = tmq_ud_hispos_Load();
  if (!startFirst && (again != kHisPosLoaded || s->count != kept)) std::abort();  // the store left a sound file
  tmq_ud_hispos_Release(s);
  return 0;
}
