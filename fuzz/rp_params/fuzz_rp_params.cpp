// The route parameters file "RpParams.qvd": decoded from memory, then loaded
// into a module state from a file (a damaged file is moved aside) and saved
// back, in both forms (a file in catalogue form asks the module's data
// catalogue for its route, which has no entries here). The header digest and the digests of the sections that lie
// inside the input are set by the target so that the fuzzer reaches what they guard.
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "fuzz_util.h"
#include "route_store.h"
#include "rp/module/params_file.h"
#include "util/md5.h"

namespace {

void set_digests(std::vector<uint8_t>* f) {
  using namespace rp_params;
  if (f->size() < static_cast<size_t>(kHeaderSize)) return;
  uint8_t* h = f->data();
  const ByteSpan all(f->data(), f->size());
  const int sections[] = {kWaypoints, kAvoidPoints, kAvoidItems, kRoutePoints, kPenalties};
  const int records[] = {48, 48, 68, 8, 28};
  for (int i = 0; i < 5; ++i) {
    const int at = sections[i];
    const int64_t used = int64_t{rd_i16(h + at + kEntryCount)} * records[i];
    const uint32_t offset = rd_u32(h + at + kEntryOffset);
    if (used >= 0 && all.has(offset, used))
      tmq_util_Md5(h + offset, static_cast<int32_t>(used), h + at + kEntryDigest);
  }
  const uint32_t route_at = rd_u32(h + kRouteOffset), route_size = rd_u32(h + kRouteSize);
  if (route_size != 0 && all.has(route_at, route_size))
    tmq_util_Md5(h + route_at, static_cast<int32_t>(route_size), h + kRouteDigest);
  tmq_util_Md5(h + 16, kHeaderSize - 16, h + kDigest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  set_digests(&file);
  TmqRpParamsLimits limits;
  TmqRpParamsImage image;
  tmq_hc_rp_DecodeParams(ByteSpan(file.data(), file.size()), limits, &image);

  TmqCreateParams params;
  tmq_hc_InitCreateParams(&params);
  params.countG = 20;
  params.countH = 20;
  params.countI = 74;
  TmqHcRpState& state = fuzz::FreshRpState(params);
  const std::string dir = fuzz::FreshDir("rpparams");
  state.paramsPath = dir + "/" + kRpParamsFileName;
  // The data set the module runs on is the one the file names, so that the
  // load reaches what follows the data set check (none for a short input).
  if (file.size() >= static_cast<size_t>(rp_params::kPlanWord)) {
    const char* name = reinterpret_cast<const char*>(file.data()) + rp_params::kDataSet;
    state.dataSetName.assign(name, strnlen(name, rp_params::kPlanWord - rp_params::kDataSet - 1));
  }
  if (!fuzz::WriteFile(state.paramsPath, file.data(), file.size())) return 0;
  if (tmq_hc_rp_LoadParamsFile(&state, 0) == 0) {
    state.flags |= kRpfRouteChanged | kRpfPointsChanged;
    tmq_hc_rp_SaveParamsFile(&state);
  }
  return 0;
}
