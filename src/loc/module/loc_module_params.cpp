// "LocParams.qvd" of the running module: the matched output copy and the positioning
// core's location record.
#include <cstring>

#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/module/loc_module.h"
#include "loc/module/loc_params.h"

static_assert(sizeof(TmqLocOutput) == kLocParamsOutputSize);
static_assert(sizeof(TmqLocInfo) <= kLocParamsLocateSize, "the location record fits its block");

int tmq_hc_loc_SaveParams() {
  TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || L->positioning == nullptr) return kLocResultNoHmiState;
  if (L->paramsPath.empty()) return kLocParamsOpenFailed;
  TmqLocParams p = {};
  std::memcpy(p.output, &L->matched.output, kLocParamsOutputSize);
  // The record is cleared whole first, so its padding is stored as zeros.
  TmqLocInfo info;
  std::memset(&info, 0, sizeof info);
  tmq_loc_GetLocateInfo(L->positioning, &info);
  std::memcpy(p.locate, &info, sizeof info);
  return tmq_hc_loc_SaveParamsFile(L->paramsPath, p);
}

void tmq_hc_loc_LoadParams(TmqHcLocState* L) {
  if (L == nullptr || L->positioning == nullptr || L->paramsPath.empty()) return;
  TmqLocParams p = {};
  const int r = tmq_hc_loc_LoadParamsFile(L->paramsPath, &p);
  if (r == kLocParamsOk) {
    std::memcpy(&L->matched.output, p.output, kLocParamsOutputSize);
    TmqLocInfo info;
    std::memcpy(&info, p.locate, sizeof info);
    // A record written before dead reckoning ever fused a position carries none; the
    // matched position stands for it, so a GPS-only run starts where it ended.
    if (info.fused_x == 0 && info.fused_y == 0) {
      info.fused_x = info.x;
      info.fused_y = info.y;
    }
    L->startRegionStatus = tmq_loc_SetStartPosition(L->positioning, &info) == kLocStartOutsideRegion
                               ? kLocRegionStartOutside
                               : kLocRegionStartOk;
    if (L->startRegionStatus != kLocRegionStartOk) {
      tmq_loc_LogNull("[tmq_hc_loc_LoadParams] stored start X=%d,Y=%d outside the positioning region", info.x, info.y);
    }
  } else if (r != kLocParamsNoFile) {
    tmq_loc_LogNull("[tmq_hc_loc_LoadParams] %s refused (%d), defaults kept", L->paramsPath.c_str(), r);
  }
  L->matched.output.roadClass = -1;
  L->matched.guideSelector = 0;
}
