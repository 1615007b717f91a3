// The kept route read back from its file, the reference-route file: its
// sections' digests and the header's are set by the target (and the map name
// cleared to the map in use) so that the fuzzer reaches the record's counts,
// plan points and route import behind them.
#include <cstring>
#include <string>
#include <vector>

#include "core/engine_creation.h"
#include "rp/module/module_state.h"
#include "rp/module/previous_route.h"
#include "ud_fuzz.h"
#include "userdata/route/reference_route.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = reference_route_file;
  // libFuzzer's first, empty input is run uncounted: the state is made by the
  // first input whose coverage counts.
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  if (size >= kReferenceRouteHeaderLength + f::kSectionSize) {
    std::memset(bytes.data() + f::kDataSet, 0, f::kDataSetSize);
    const size_t records[] = {f::kSections,
                              f::kSections + f::kSectionSize,
                              f::kSections + 2 * f::kSectionSize,
                              f::kSections + 3 * f::kSectionSize,
                              f::kSections + 4 * f::kSectionSize,
                              f::kRouteSection,
                              f::kEndsSection};
    for (size_t at : records) {
      uint8_t* r = bytes.data() + at;
      const uint64_t offset = rd_u32(r + f::kSectionOffset), length = rd_u32(r + f::kSectionBytes);
      if (offset + length <= bytes.size())
        tmq_util_Md5(bytes.data() + offset, static_cast<int32_t>(length), r + f::kSectionDigest);
    }
    tmq_ud_BuildHeader(bytes.data(), "ORoute Rp", kReferenceRouteHeaderLength, 1, 0);
  }
  const std::string dir = udfuzz::KeptUserFolder("rpprevious", {kReferenceRouteFileName});
  if (!fuzz::WriteFile(dir + "/" + kReferenceRouteFileName, bytes.data(), bytes.size())) return 0;
  // The load only reads the module's state, so one state serves every input.
  static TmqHcRpState* const state = [] {
    TmqCreateParams params;
    tmq_hc_InitCreateParams(&params);
    params.countG = 20;
    params.countH = 20;
    params.countI = 74;
    auto* s = new TmqHcRpState();
    tmq_hc_rp_InitState(s, &params);
    return s;
  }();
  tmq_hc_rp_SetState(state);
  tmq_hc_rp_GetPrevious()->saved = false;
  tmq_hc_rp_LoadPreviousRoute();
  *tmq_hc_rp_GetPrevious() = TmqPreviousRoute{};
  tmq_hc_rp_SetState(nullptr);
  return 0;
}
