// Route snapshots: a snapshot loaded into the module and asked for its box.
// Both checksums are set by the target (over the data size the head states,
// as far as the input reaches) so that the fuzzer reaches the section checks.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "core/engine_creation.h"
#include "route_store.h"
#include "rp/module/snapshot.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace snapshot_form;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> buffer(data, data + size);
  if (size >= static_cast<size_t>(kHeadSize)) {
    uint8_t* b = buffer.data();
    const uint32_t stated = rd_u32(b + kDataSize);
    const uint32_t data_size = std::min<uint32_t>(stated, static_cast<uint32_t>(size - kHeadSize));
    wr_u32(b + kDataCrc, static_cast<uint32_t>(::crc32(0L, b + kHeadSize, data_size)));
    wr_u32(b + kHeadCrc, static_cast<uint32_t>(::crc32(0L, b + 4, kHeadSize - 4)));
  }
  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  params.countG = 20;
  params.countI = 74;
  TmqHcRpState& state = fuzz::FreshRpState(params);
  if (size >= static_cast<size_t>(kHeadSize))
    state.dataSetName.assign(reinterpret_cast<const char*>(buffer.data()) + kDataSet,
                             strnlen(reinterpret_cast<const char*>(buffer.data()) + kDataSet, 127));
  tmq_hc_rp_SetState(&state);
  TmqMapRect box;
  tmq_hc_rp_GetSnapshotBox(buffer.data(), static_cast<int32_t>(buffer.size()), &box);
  tmq_hc_rp_LoadSnapshot(buffer.data(), static_cast<int32_t>(buffer.size()));
  tmq_hc_rp_SetState(nullptr);
  return 0;
}
