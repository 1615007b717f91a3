// The location parameter file "LocParams.qvd": decoded from memory, then loaded
// from a file (a damaged file is moved aside) and saved back.
#include <string>

#include "fuzz_util.h"
#include "loc/module/loc_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  TmqLocParams params = {};
  char created[kLocParamsTimeTextSize];
  tmq_hc_loc_DecodeParams(ByteSpan(data, size), &params, created);
  const std::string dir = fuzz::FreshDir("locparams");
  const std::string path = dir + "/" + kLocParamsFileName;
  if (!fuzz::WriteFile(path, data, size)) return 0;
  if (tmq_hc_loc_LoadParamsFile(path, &params) == kLocParamsOk) tmq_hc_loc_SaveParamsFile(path, params);
  return 0;
}
